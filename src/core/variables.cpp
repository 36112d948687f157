// Variables and their indexed forms.
#include "core/variables.h"

#include "core/arithmetic.h"
#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// Indices are 16-bit values; larger ones address nothing.
constexpr long kNoIndex = 1L << 20;

long indexValue(const Text& value) {
  auto n = toInt16(ToNumber(value));
  if (!n) return ToNumber(value) < 0 ? -kNoIndex : kNoIndex;
  return *n;
}

// Field `i` (1-based) of a comma-separated text; 0 the whole text.
Text fieldOf(Orv& engine, TextView name, const Text& text, long i) {
  if (i == 0) return text;
  if (i < 0) {
    ReportError(engine, 37, MsgIcon::Warning, name);
    return Text();
  }
  Text normalised = ReplaceSeparators(text);
  size_t start = 0;
  for (long k = 1; k < i; ++k) {
    size_t c = normalised.find(u',', start);
    if (c == Text::npos) return Text();
    start = c + 1;
  }
  size_t end = normalised.find(u',', start);
  Text field = normalised.substr(start, end == Text::npos ? Text::npos : end - start);
  return IsNumber(field) ? field : Unescape(field);
}

// The one-index write rule on a comma-separated text.
bool setField(Orv& engine, TextView name, Text& s, long i, const Text& value) {
  long k = i - 1;
  if (k < -1) {
    ReportError(engine, 37, MsgIcon::Warning, name);
    return false;
  }
  if (k == -1) {
    s = value;
    return true;
  }
  Text v = Escape(value);
  s = ReplaceSeparators(s);
  if (k == 0) {
    size_t c = s.find(u',');
    s = c == Text::npos ? v : v + s.substr(c);
    return true;
  }
  size_t commas = 0, pos = 0;
  for (char16_t ch : s)
    if (ch == u',') ++commas;
  if (commas >= static_cast<size_t>(k)) {
    for (long n = 0; n < k; ++n) pos = s.find(u',', pos) + 1;
    size_t end = s.find(u',', pos);
    s.replace(pos, end == Text::npos ? Text::npos : end - pos, v);
    return true;
  }
  TextList fields = split(s, u",");
  fields.resize(static_cast<size_t>(k) + 1);
  fields[static_cast<size_t>(k)] = v;
  s = join(fields, u",");
  return true;
}

xxCmdData* storeFor(Orv& engine, TextView base) {
  Text key = foldKey(base);
  if (xxCmdData* e = findVariable(engine, key)) return e;
  return engine.globals.obtain(base);
}

}  // namespace

Text GetVariable(Orv& engine, TextView name, TextView index, bool* found) {
  if (found) *found = false;
  if (name.empty()) return Text();
  const Text key = foldKey(name);
  xxCmdData* e = findVariable(engine, key);
  if (!e) return Text();
  if (found) *found = true;
  if (index.empty()) return e->Value();

  TextList pieces = SplitArguments(index);
  Text first = Evaluate(engine, pieces[0]);
  const bool twoIndices = pieces.size() >= 2;
  Text second = twoIndices ? Evaluate(engine, pieces[1]) : Text();
  // Evaluating the index may have run code; the element is read from the value as it is now.
  e = findVariable(engine, key);
  if (!e) return Text();
  if (!IsNumber(first)) return DictGet(e->Value(), Evaluate(engine, index));
  long i1 = indexValue(first);
  if (!twoIndices) {
    if (i1 <= 0) return fieldOf(engine, name, e->Value(), i1);
    const auto& starts = e->fields().starts;
    if (static_cast<size_t>(i1) >= starts.size()) return Text();
    size_t from = starts[static_cast<size_t>(i1) - 1], to = starts[static_cast<size_t>(i1)] - 1;
    Text field = e->Value().substr(from, to - from);
    return IsNumber(field) ? field : Unescape(field);
  }

  long i2 = indexValue(second);
  if (i1 < 0) {
    ReportError(engine, 37, MsgIcon::Warning, name);
    return Text();
  }
  if (i1 == 0) return Text();
  const auto& starts = e->rows().starts;
  if (static_cast<size_t>(i1) >= starts.size()) return Text();
  size_t from = starts[static_cast<size_t>(i1) - 1], to = starts[static_cast<size_t>(i1)] - 2;
  return fieldOf(engine, name, e->Value().substr(from, to - from), i2);
}

void SetVariable(Orv& engine, TextView name, Text value) {
  size_t open = name.find(u'（');
  if (open == TextView::npos) open = name.find(u'(');
  if (open == TextView::npos) {
    xxCmdData* e = storeFor(engine, name);
    e->setValue(std::move(value));
    return;
  }
  size_t close = name.rfind(u'）');
  if (close == TextView::npos) close = name.rfind(u')');
  if (close == TextView::npos || close < open) {
    ReportError(engine, 23, MsgIcon::Warning, name);
    return;
  }
  TextView base = name.substr(0, open);
  TextView index = name.substr(open + 1, close - open - 1);
  Text s = GetVariable(engine, base, {});
  TextList pieces = SplitArguments(index);
  Text first = Evaluate(engine, pieces[0]);
  if (!IsNumber(first)) {
    s = DictSet(s, first, value);
  } else if (pieces.size() < 2) {
    if (!setField(engine, name, s, indexValue(first), value)) return;
  } else {
    long row = indexValue(first);
    long column = indexValue(Evaluate(engine, pieces[1]));
    if (row < 0) {
      ReportError(engine, 37, MsgIcon::Warning, name);
      return;
    }
    if (row == 0) return;
    if (row >= kNoIndex) return;
    TextList rows = split(s, kCrLf);
    if (rows.size() < static_cast<size_t>(row)) rows.resize(static_cast<size_t>(row));
    Text& cell = rows[static_cast<size_t>(row) - 1];
    if (!setField(engine, name, cell, column, value)) return;
    s = join(rows, kCrLf);
  }
  xxCmdData* e = storeFor(engine, base);
  e->setValue(s.empty() ? std::move(value) : std::move(s));
}

void SetVariableNumber(Orv& engine, TextView name, double number) {
  if (name.find(u'（') == TextView::npos && name.find(u'(') == TextView::npos) {
    storeFor(engine, name)->setNumber(formatNumber(number), number);
    return;
  }
  SetVariable(engine, name, formatNumber(number));
}

void CommandPut(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (engine.properties.find(record.target)) {
    ReportError(engine, 12, MsgIcon::Error, record.target);
    return;
  }
  SetVariable(engine, record.target, Evaluate(engine, record.object));
}

void CommandCalculate(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  bool found = false;
  Text expression = GetVariable(engine, record.object, {}, &found);
  // A quoted expression is the expression inside the quotes.
  if (!found) expression = StripPair(record.object, u"「", u"」");
  engine.TheAnswer = formatNumber(EvaluateArithmetic(engine, expression));
}

// Reads the variable named by `target` as a number for "足せ" and "引け".
static bool currentInt16(Orv& engine, const Text& name, int& out) {
  Text current = GetVariable(engine, name, {});
  auto n = parseStrictNumber(current);
  if (!n) return false;
  auto v = toInt16(*n);
  if (!v) return false;
  out = *v;
  return true;
}

void CommandAdd(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  int amount = 1;
  if (!record.object.empty()) {
    auto a = toInt16(ToNumberOfValue(engine, record.object));
    if (!a) return;
    amount = *a;
  }
  int current = 0;
  if (!currentInt16(engine, record.target, current)) return;
  auto sum = toInt16(static_cast<double>(current) + amount);
  if (!sum) return;
  SetVariableNumber(engine, record.target, *sum);
}

void CommandSubtract(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  long long amount = 1;
  if (!record.object.empty()) {
    auto b = toInt32(ToNumberOfValue(engine, record.object));
    if (!b) return;
    amount = *b;
  }
  Text name = record.target;
  if (name.empty()) name = BindExtra(record, {u"から"})[0];
  int current = 0;
  if (!currentInt16(engine, name, current)) return;
  auto difference = toInt32(static_cast<double>(current) - static_cast<double>(amount));
  if (!difference) return;
  SetVariableNumber(engine, name, *difference);
}

void PropertyLocalVariables(Orv& engine, StatementRecord& record) {
  if (!engine.locals) engine.locals = std::make_unique<Dictionary>();
  for (const Text& piece : SplitArguments(record.object)) {
    Text name = trim(piece);
    if (name.empty()) continue;
    if (engine.locals->find(name)) break;  // a name already local ends the declaration
    engine.locals->obtain(name);
  }
}

}  // namespace orv
