// "並び替え" (sorting an array or table held by a variable, in place) and "交換".
// The order of equal keys is visible to scripts, so each order keeps its own algorithm:
// selection sorts for dates and numbers, a Shell sort for texts.
#include <cmath>
#include <random>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/variables.h"
#include "library/arguments.h"
#include "library/arrays.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/dates.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/readings.h"
#include "util/serialize.h"

namespace orv {
namespace {

// One element being sorted: the text written back and the key it is ordered by.
struct SortItem {
  Text line;
  Text key;
  double number = 0;
};

// A selection sort: picks the earliest element of the rest (the first of equal ones) and
// swaps it into place; `before(a, b)` says a belongs strictly before b.
template <typename Before>
void selectionSortByScan(std::vector<SortItem>& items, Before before) {
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < items.size(); ++j)
      if (before(items[j], items[best])) best = j;
    if (best != i) std::swap(items[i], items[best]);
  }
}

// The same order as selectionSortByScan. Equal elements end in the order its swaps leave
// them, which is not their first order, so the swaps are replayed; a tree over the
// positions finds each step's earliest smallest element in logarithmic time instead of a
// scan of the rest.
template <typename Before>
void selectionSort(std::vector<SortItem>& items, Before before) {
  const size_t n = items.size();
  if (n < 2) return;
  // A key that is not a number orders nothing, and the scan's answer then depends on
  // every comparison it makes: only the scan itself gives it.
  for (const SortItem& it : items)
    if (std::isnan(it.number)) return selectionSortByScan(items, before);
  size_t leaves = 1;
  while (leaves < n) leaves *= 2;
  // Each node holds the position of the earliest smallest element below it, or kNone when
  // every position below it is already placed.
  constexpr size_t kNone = SIZE_MAX;
  std::vector<size_t> tree(2 * leaves, kNone);
  auto better = [&](size_t a, size_t b) {  // the earlier of a and b unless b is smaller
    if (a == kNone) return b;
    if (b == kNone) return a;
    if (a < b) return before(items[b], items[a]) ? b : a;
    return before(items[a], items[b]) ? a : b;
  };
  auto update = [&](size_t position, size_t value) {
    size_t node = leaves + position;
    tree[node] = value;
    for (node /= 2; node >= 1; node /= 2) tree[node] = better(tree[2 * node], tree[2 * node + 1]);
  };
  for (size_t i = 0; i < n; ++i) tree[leaves + i] = i;
  for (size_t node = leaves - 1; node >= 1; --node)
    tree[node] = better(tree[2 * node], tree[2 * node + 1]);
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t best = tree[1];
    update(i, kNone);  // position i is placed
    if (best != i) {
      std::swap(items[i], items[best]);
      update(best, best);  // the element that was at i now waits at best
    }
  }
}

// Shell sort over the gaps 1, 4, 13, 40, ..., from the largest not above the number of
// elements down to 1.
template <typename Before>
void shellSort(std::vector<SortItem>& items, Before before) {
  const size_t n = items.size();
  size_t gap = 1;
  while (gap * 3 + 1 <= n) gap = gap * 3 + 1;
  for (; gap > 0; gap /= 3) {
    for (size_t i = gap; i < n; ++i) {
      SortItem moving = std::move(items[i]);
      size_t j = i;
      while (j >= gap && before(moving, items[j - gap])) {
        items[j] = std::move(items[j - gap]);
        j -= gap;
      }
      items[j] = std::move(moving);
    }
  }
}

// Each position from the last down to the second is swapped with a position drawn
// evenly from the first up to itself (so every order is equally likely).
void shuffle(std::vector<SortItem>& items, std::mt19937& random) {
  for (size_t n = items.size(); n > 1; --n) {
    std::uniform_int_distribution<size_t> draw(0, n - 1);
    std::swap(items[n - 1], items[draw(random)]);
  }
}

// The date value of a text: days since 30 December 1899 with the time of day as the
// fraction, as dates count in the language; a plain number is such a count already.
// Texts that are no date have the value 0.
double dateValue(TextView raw) {
  Text t = trim(asciiWidthFold(raw));
  if (auto v = parseStrictNumber(t)) return *v;
  if (auto serial = ParseDateText(t)) return *serial;
  return 0;
}

// The reading of a text for "漢字順"; the text itself where no reading is available.
Text readingKey(const Text& text) {
  if (auto reading = Reading(text)) return *reading;
  return text;
}

// Reads a variable given by name, with an index in parentheses when it has one.
Text readNamed(Orv& engine, const Text& name) {
  size_t open = name.find_first_of(u"（(");
  size_t close = name.find_last_of(u"）)");
  if (open != Text::npos && close != Text::npos && close > open)
    return GetVariable(engine, name.substr(0, open), name.substr(open + 1, close - open - 1));
  return GetVariable(engine, name, {});
}

}  // namespace

void CommandSort(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  Text name = trim(record.object);
  if (name.empty()) {
    MissingArgument(engine);
    return;
  }
  // "変数の n列目" sorts the rows of a table by column n, unless the whole text is the
  // name of a variable.
  long column = 0;
  if (!findVariable(engine, foldKey(name)) && endsWith(name, u"列目")) {
    size_t no = FindLastOutside(name, u"の");
    if (no > 1) {
      Text number = name.substr(no, name.size() - no - 2);
      auto n = PositionNumber(engine, number);
      if (!n) {
        ReportError(engine, ErrorCode::NotSpecifiedCorrectly, MsgIcon::Information,
                    ErrorDetailText(ErrorDetail::PlaceInTheTable));
        return;
      }
      if (*n < 1) {
        ReportError(engine, ErrorCode::NoSuchColumn, MsgIcon::Information, intText(*n));
        return;
      }
      column = *n;
      name = trim(TextView(name).substr(0, no - 1));
    }
  }
  bool found = false;
  Text value = GetVariable(engine, name, {}, &found);
  if (!found) return;
  if (endsWith(value, kCrLf)) value.resize(value.size() - kCrLf.size());
  const Text order = trim(Evaluate(engine, record.target));

  const bool table = column != 0 || value.find(kCrLf) != Text::npos;
  std::vector<SortItem> items;
  if (table) {
    const size_t keyAt = static_cast<size_t>(column == 0 ? 1 : column);
    for (Text& row : split(value, kCrLf)) {
      TextList cells = RowCells(row);
      Text key;
      if (keyAt <= cells.size()) {
        key = Unescape(cells[keyAt - 1]);
      } else if (column != 0) {
        ReportError(engine, ErrorCode::NoSuchColumn, MsgIcon::Information, intText(column));
        return;
      }
      items.push_back({std::move(row), std::move(key)});
    }
  } else {
    for (Text& cell : SplitArrayText(value)) items.push_back({cell, cell});
  }

  auto byNumber = [](const SortItem& a, const SortItem& b) { return a.number < b.number; };
  auto byText = [](const SortItem& a, const SortItem& b) { return a.key < b.key; };
  if (order == u"ランダム" || order == u"適当") {
    shuffle(items, engine.random);
  } else if (order == u"日付順") {
    for (SortItem& it : items) it.number = dateValue(it.key);
    selectionSort(items, byNumber);
  } else if (order == u"小さい順" || order == u"大きい順") {
    for (SortItem& it : items) it.number = ToNumber(it.key);
    if (order == u"小さい順")
      selectionSort(items, byNumber);
    else
      selectionSort(items,
                    [](const SortItem& a, const SortItem& b) { return a.number > b.number; });
  } else if (order == u"逆" || order == u"降順") {
    std::reverse(items.begin(), items.end());
  } else if (order == u"名前順") {
    shellSort(items, byText);
  } else if (order == u"漢字順") {
    for (SortItem& it : items) it.key = readingKey(it.key);
    shellSort(items, byText);
  }

  TextList lines;
  lines.reserve(items.size());
  for (SortItem& it : items) lines.push_back(std::move(it.line));
  SetVariable(engine, name, table ? join(lines, kCrLf) : JoinArrayText(lines));
}

void CommandExchange(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // Binding "と" re-cuts the statement, so the を-argument is read after it.
  Text second = trim(BindExtra(record, {u"と"})[0]);
  Text first = trim(record.object);
  if (first.empty() || second.empty()) {
    MissingArgument(engine);
    return;
  }
  Text firstValue = readNamed(engine, first);
  Text secondValue = readNamed(engine, second);
  SetVariable(engine, first, std::move(secondValue));
  SetVariable(engine, second, std::move(firstValue));
}

void RegisterArraySort(Orv& engine) {
  BindCommands(engine, {{u"並び替え", CommandSort}, {u"交換", CommandExchange}});
}

}  // namespace orv
