// Functions on arrays and tables kept in the array text form: counting, column
// selection, search, filter, delete, insert, per-cell transformation and statistics.
#include "library/arrays.h"

#include <cmath>

#include "core/conditions.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

Text withoutTrailingCrLf(TextView text) {
  if (endsWith(text, kCrLf)) text.remove_suffix(kCrLf.size());
  return Text(text);
}

// A whole number written as digits (half- or full-width); nullopt for any other text.
std::optional<long> wholeOf(TextView text) {
  auto v = parseStrictNumber(text);
  if (!v) return std::nullopt;
  auto n = toInt32(*v);
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

// Where an insertion, deletion or transformation applies: "n列目", "n行目" or cell n.
struct Place {
  enum Kind { kCell, kRow, kColumn } kind = kCell;
  std::optional<long> number;
};

// Reads a place. A text ending in "列目" or "行目" names a column or a row by the
// number before it; any other text is a cell number. With `evaluateWhole` the text is
// as the script wrote it, and is evaluated when it carries neither ending, so a place
// held in a variable or a literal works too.
Place readPlace(Orv& engine, TextView text, bool evaluateWhole) {
  Text t = trim(text);
  for (auto [suffix, kind] :
       {std::pair{TextView(u"列目"), Place::kColumn}, std::pair{TextView(u"行目"), Place::kRow}}) {
    if (endsWith(t, suffix))
      return {kind, PositionNumber(engine, TextView(t).substr(0, t.size() - suffix.size()))};
  }
  if (evaluateWhole) return readPlace(engine, Evaluate(engine, t), false);
  return {Place::kCell, wholeOf(t)};
}

// The cells of the selected column, still escaped. Column 0 takes every cell of the
// text cut at commas; column c takes cell c of every row (rows cut at CR LF, cells at
// ASCII commas), an empty cell for a row without one.
TextList selectColumn(TextView table, long column) {
  Text text = withoutTrailingCrLf(table);
  if (text.empty()) return {};
  if (column == 0) return split(ReplaceSeparators(text), u",");
  TextList out;
  for (const Text& row : split(text, kCrLf)) {
    TextList cells = split(row, u",");
    out.push_back(column >= 1 && static_cast<size_t>(column) <= cells.size()
                      ? cells[static_cast<size_t>(column - 1)]
                      : Text());
  }
  return out;
}

// The table argument and its column: the first argument and the one at `columnAt`.
bool readColumn(Orv& engine, const TextList& args, size_t columnAt, TextList& cells) {
  auto column = ArgWhole(engine, args, columnAt);
  if (!column) return false;
  cells = selectColumn(ArgText(args, 0), *column);
  return true;
}

// Cell values as numbers: a numeric cell directly, any other cell by the number at its
// start after width folding (0 when none).
std::vector<double> cellNumbers(const TextList& cells) {
  std::vector<double> out;
  out.reserve(cells.size());
  for (const Text& c : cells) out.push_back(ToNumber(c));
  return out;
}

Text joinRows(const std::vector<TextList>& rows) {
  TextList lines;
  lines.reserve(rows.size());
  for (const TextList& cells : rows) lines.push_back(join(cells, u","));
  return join(lines, kCrLf);
}

}  // namespace

TextList TableRows(TextView text) {
  Text t = withoutTrailingCrLf(text);
  if (t.empty()) return {};
  return split(t, kCrLf);
}

TextList RowCells(TextView row) {
  if (row.empty()) return {};
  return split(ReplaceSeparators(row), u",");
}

std::optional<long> PositionNumber(Orv& engine, TextView text) {
  if (auto n = wholeOf(text)) return n;
  if (trimView(text).empty()) return std::nullopt;
  return wholeOf(Evaluate(engine, text));
}

// ---- 配列数 ----

void FunctionArrayCount(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  Text text = withoutTrailingCrLf(ArgText(a, 0));
  Text direction = trim(ArgText(a, 1));
  if (text.empty()) {
    result = intText(0);
    return;
  }
  size_t breaks = CountOccurrences(text, kCrLf);
  size_t commas = 0;
  for (char16_t c : text)
    if (c == u',' || c == u'、' || c == u'，') ++commas;
  if (direction == u"行")
    result = intText(static_cast<long long>(breaks + 1));
  else if (direction == u"列")
    result = intText(static_cast<long long>(commas + 1));
  else
    result = intText(static_cast<long long>(commas + breaks + 1));
}

// ---- 配列検索, 配列取り出し, 列取り出し ----

void FunctionArraySearch(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 2, cells)) return;
  // Cells are kept escaped, so the sought text is compared in its escaped form.
  Text sought = Escape(ArgText(a, 1));
  bool exact = trim(ArgText(a, 3)) == u"完全一致";
  TextList hits;
  const double total = static_cast<double>(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    if (exact ? cells[i] == sought : contains(cells[i], sought))
      hits.push_back(intText(static_cast<long long>(i + 1)));
    engine.reportProgress(static_cast<double>(i + 1), total);
  }
  engine.reportProgress(total, total);
  result = join(hits, u",");
}

void FunctionArrayExtract(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 2, cells)) return;
  const Text sought = ArgText(a, 1);
  const bool keepOthers = startsWith(trim(ArgText(a, 3)), u"一致しない");
  TextList kept;
  for (const Text& c : cells)
    if (contains(c, sought) != keepOthers) kept.push_back(c);
  result = join(kept, u",");
}

void FunctionColumnExtract(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 1, cells)) return;
  result = join(cells, u",");
}

// ---- 配列判別 ----

void FunctionArrayTest(Orv& engine, Text& result, const Text& args) {
  TextList raw = RawArguments(args);
  if (!RequireArguments(engine, raw, 2)) return;
  TextList a{Evaluate(engine, raw[0]), Text(), raw.size() > 2 ? Evaluate(engine, raw[2]) : Text()};
  TextList cells;
  if (!readColumn(engine, a, 2, cells)) return;
  // The condition stays unevaluated; a condition written as one literal 「…」 with no
  // other brackets inside is the condition inside it.
  Text condition = trim(raw[1]);
  Text inner = StripPair(condition, u"「", u"」");
  if (inner.size() + 2 == condition.size() && inner.find_first_of(u"「」") == Text::npos)
    condition = inner;
  TextList hits;
  const double total = static_cast<double>(cells.size());
  for (size_t i = 0; i < cells.size() && !engine.state.stop; ++i) {
    engine.TheAnswer = Unescape(cells[i]);
    if (EvaluateGroups(engine, condition, kEqual, false))
      hits.push_back(intText(static_cast<long long>(i + 1)));
    engine.reportProgress(static_cast<double>(i + 1), total);
  }
  engine.reportProgress(total, total);
  result = join(hits, u",");
}

// ---- 配列削除 ----

void FunctionArrayDelete(Orv& engine, Text& result, const Text& args) {
  TextList raw = RawArguments(args);
  if (!RequireArguments(engine, raw, 2)) return;
  Text array = Evaluate(engine, raw[0]);
  Place place = readPlace(engine, raw[1], true);
  if (!place.number) {
    ReportError(engine, ErrorCode::NotSpecifiedCorrectly, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::PlaceInTheTable));
    return;
  }
  const long n = *place.number;
  const Text shown = intText(n);
  switch (place.kind) {
    case Place::kColumn: {
      if (n < 1) {
        ReportError(engine, ErrorCode::NoSuchColumn, MsgIcon::Information, shown);
        return;
      }
      std::vector<TextList> rows;
      for (const Text& row : TableRows(array)) {
        TextList cells = RowCells(row);
        if (static_cast<size_t>(n) <= cells.size()) cells.erase(cells.begin() + (n - 1));
        rows.push_back(std::move(cells));
      }
      result = joinRows(rows);
      return;
    }
    case Place::kRow: {
      TextList rows = TableRows(array);
      if (n < 1 || static_cast<size_t>(n) > rows.size()) {
        ReportError(engine, ErrorCode::NoSuchRow, MsgIcon::Information, shown);
        return;
      }
      rows.erase(rows.begin() + (n - 1));
      result = join(rows, kCrLf);
      return;
    }
    case Place::kCell: {
      TextList cells = RowCells(array);
      if (n < 1 || static_cast<size_t>(n) > cells.size()) {
        ReportError(engine, ErrorCode::NoSuchColumn, MsgIcon::Information, shown);
        return;
      }
      cells.erase(cells.begin() + (n - 1));
      result = join(cells, u",");
      return;
    }
  }
}

// ---- 配列挿入 ----

void FunctionArrayInsert(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  if (!RequireArguments(engine, a, 3)) return;
  const Text& array = a[0];
  const Text& value = a[2];
  Place place = readPlace(engine, a[1], false);
  if (!place.number) {
    ReportError(engine, ErrorCode::NotSpecifiedCorrectly, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::PlaceInTheTable));
    return;
  }
  const long n = *place.number;
  if (n < 1) {
    ReportError(engine, place.kind == Place::kRow ? ErrorCode::NoSuchRow : ErrorCode::NoSuchColumn,
                MsgIcon::Information, intText(n));
    return;
  }
  const size_t at = static_cast<size_t>(n - 1);
  if (place.kind == Place::kColumn) {
    // One value per row: the value is an array of them.
    TextList values = split(ReplaceSeparators(value), u",");
    TextList rows = TableRows(array);
    if (rows.size() < values.size()) rows.resize(values.size());
    std::vector<TextList> out;
    for (size_t i = 0; i < rows.size(); ++i) {
      TextList cells = RowCells(rows[i]);
      Text v = i < values.size() ? values[i] : Text();
      if (cells.size() > at) {
        cells.insert(cells.begin() + static_cast<long>(at), std::move(v));
      } else {
        cells.resize(at);
        cells.push_back(std::move(v));
      }
      out.push_back(std::move(cells));
    }
    result = joinRows(out);
    return;
  }
  const bool rows = place.kind == Place::kRow;
  TextList items = rows ? TableRows(array) : RowCells(array);
  if (at < items.size())
    items.insert(items.begin() + static_cast<long>(at), value);
  else
    items.push_back(value);
  result = join(items, rows ? kCrLf : TextView(u","));
}

// ---- 配列処理 ----

void FunctionArrayApply(Orv& engine, Text& result, const Text& args) {
  TextList raw = RawArguments(args);
  if (!RequireArguments(engine, raw, 3)) return;
  Text array = Evaluate(engine, raw[0]);
  Text where = Evaluate(engine, raw[1]);
  // The expression is everything after the second separator, as written.
  size_t second = FindCommaOutside(args, FindCommaOutside(args, 0, true), true);
  Text expression = StripPair(trim(TextView(args).substr(second)), u"「", u"」");

  std::vector<TextList> rows;
  for (const Text& row : TableRows(array)) rows.push_back(RowCells(row));
  std::vector<Text*> selected;
  Text t = trim(where);
  if (endsWith(t, u"列目") || endsWith(t, u"行目")) {
    Place place = readPlace(engine, t, false);
    if (!place.number) {
      ReportError(engine, ErrorCode::NotSpecifiedCorrectly, MsgIcon::Information,
                  ErrorDetailText(ErrorDetail::PlaceInTheTable));
      return;
    }
    const long n = *place.number;
    if (place.kind == Place::kColumn) {
      if (n < 1) {
        ReportError(engine, ErrorCode::NoSuchColumn, MsgIcon::Information, intText(n));
        return;
      }
      for (TextList& cells : rows)
        if (cells.size() >= static_cast<size_t>(n)) selected.push_back(&cells[n - 1]);
    } else {
      if (n < 1 || static_cast<size_t>(n) > rows.size()) {
        ReportError(engine, ErrorCode::NoSuchRow, MsgIcon::Information, intText(n));
        return;
      }
      for (Text& c : rows[n - 1]) selected.push_back(&c);
    }
  } else {
    for (TextList& cells : rows)
      for (Text& c : cells) selected.push_back(&c);
  }

  const double total = static_cast<double>(selected.size());
  for (size_t i = 0; i < selected.size() && !engine.state.stop; ++i) {
    engine.TheAnswer = Unescape(*selected[i]);
    *selected[i] = Escape(Evaluate(engine, expression));
    engine.reportProgress(static_cast<double>(i + 1), total);
  }
  engine.reportProgress(total, total);
  result = joinRows(rows);
}

// ---- 合計, 平均, 偏差値 ----

void FunctionSum(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 1, cells)) return;
  double sum = 0;
  for (double v : cellNumbers(cells)) sum += v;
  result = formatNumber(sum);
}

void FunctionAverage(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 1, cells)) return;
  // No cells have no average; the value stays empty rather than a division by zero.
  if (cells.empty()) return;
  double sum = 0;
  for (double v : cellNumbers(cells)) sum += v;
  result = formatNumber(sum / static_cast<double>(cells.size()));
}

// Deviation scores on the usual scale: 50 at the mean, 10 points per standard
// deviation of the population, rounded to two decimals. When every value is the same
// there is no spread and every score is 50.
void FunctionDeviationScore(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  TextList cells;
  if (!readColumn(engine, a, 1, cells)) return;
  if (cells.empty()) return;
  std::vector<double> values = cellNumbers(cells);
  const double n = static_cast<double>(values.size());
  double mean = 0;
  for (double v : values) mean += v;
  mean /= n;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double spread = std::sqrt(squares / n);
  TextList scores;
  for (double v : values) {
    double score = spread > 0 ? 50 + 10 * (v - mean) / spread : 50;
    scores.push_back(formatNumber(roundToPlaces(score, 2)));
  }
  result = join(scores, u",");
}

void RegisterArrays(Orv& engine) {
  BindFunctions(engine, {
                            {u"配列数", FunctionArrayCount},
                            {u"配列検索", FunctionArraySearch},
                            {u"配列取り出し", FunctionArrayExtract},
                            {u"配列削除", FunctionArrayDelete},
                            {u"列取り出し", FunctionColumnExtract},
                            {u"配列判別", FunctionArrayTest},
                            {u"配列挿入", FunctionArrayInsert},
                            {u"配列処理", FunctionArrayApply},
                            {u"合計", FunctionSum},
                            {u"平均", FunctionAverage},
                            {u"偏差値", FunctionDeviationScore},
                        });
  RegisterArraySort(engine);
  RegisterDictionaries(engine);
}

}  // namespace orv
