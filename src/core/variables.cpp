// Variables and their indexed forms.
#include "core/variables.h"

#include <cmath>
#include <new>
#include <optional>

#include "core/arithmetic.h"
#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/variable_store.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// An index as a whole number: rounded to the nearest (halves to even), and addressing
// something only within the 32-bit range.
std::optional<long> indexNumber(double value) {
  // The common case, a whole number in range, without rounding.
  if (value >= 0 && value <= 2147483647.0) {
    long whole = static_cast<long>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  auto n = toInt32(value);
  if (!n) return std::nullopt;
  return *n;
}

// Both indices within range; otherwise the range error.
bool indicesInRange(Orv& engine, TextView name,
                    std::initializer_list<std::optional<long>> indices) {
  for (const auto& i : indices) {
    if (i) continue;
    ReportError(engine, ErrorCode::NumberOutOfRange, MsgIcon::Warning, name);
    return false;
  }
  return true;
}

bool notNegative(Orv& engine, TextView name, long index) {
  if (index >= 0) return true;
  ReportError(engine, ErrorCode::NegativeArrayIndex, MsgIcon::Warning, name);
  return false;
}

Variable* storeFor(Orv& engine, TextView base, const Text& key) {
  if (Variable* e = findVariable(engine, key)) return e;
  return engine.globals.obtainFolded(key, base);
}

Variable* storeFor(Orv& engine, TextView base) {
  return storeFor(engine, base, foldKey(base));
}

Variable* storeFor(Orv& engine, const AssignmentTarget& target) {
  if (Variable* e = FindCached(engine.locals.get(), engine.globals, target.baseKey, target.names))
    return e;
  return engine.globals.obtainFolded(target.baseKey, target.base);
}

// The variable's parsed form in `form`, made from its text when it holds another one.
ParsedValue& parsedAs(Variable& e, ParsedValue::Form form) {
  if (e.parsed.form() != form) e.parsed.parse(form, e.Value());
  return e.parsed;
}

// The dictionary entry `key` of a variable's value.
Text entryOf(Variable& e, TextView key) {
  if (!ParsedValue::isIndexedKey(key)) return DictGet(e.Value(), key);
  return parsedAs(e, ParsedValue::Form::Entries).entry(key);
}

// Changes one element of a variable through its parsed form. The text is written out
// again only when the whole value is next read.
template <typename Write>
void writeElement(Orv& engine, Variable& e, ParsedValue::Form form, Write write) {
  AppendGuard::beforeWrite(&e, false);
  try {
    write(parsedAs(e, form));
  } catch (const std::bad_alloc&) {
    // The parsed form stays as it was: nothing changes.
    ReportOutOfMemory(engine);
    return;
  }
  e.elementWritten();
}

// An index's value: its number when it is one (a number kept as a number is not written
// out and read back), else its text, which is then a key.
struct IndexValue {
  std::optional<double> number;
  Text text;
};
IndexValue evaluateIndex(Orv& engine, const ValuePlan& plan) {
  ScriptValue value;
  EvaluatePlanValue(engine, plan, value);
  double n = 0;
  if (value.exactNumber(n)) return {n, Text()};
  Text text = value.takeText();
  auto number = parseStrictNumber(text);
  return {number, std::move(text)};
}
double indexAsNumber(const IndexValue& index) {
  return index.number ? *index.number : ToNumber(index.text);
}

}  // namespace

std::shared_ptr<const IndexPlan> MakeIndexPlan(Orv& engine, TextView index) {
  auto made = std::make_shared<IndexPlan>();
  for (const Text& piece : SplitArguments(index)) made->pieces.push_back(engine.plans->get(piece));
  made->whole = engine.plans->get(index);
  return made;
}

Text GetVariable(Orv& engine, TextView name, TextView index, bool* found) {
  if (found) *found = false;
  if (name.empty()) return Text();
  const Text key = foldKey(name);
  if (index.empty()) {
    Variable* e = findVariable(engine, key);
    if (found) *found = e != nullptr;
    return e ? e->Value() : Text();
  }
  Variable* e = findVariable(engine, key);
  if (!e) return Text();
  if (found) *found = true;
  return GetVariableAt(engine, e, name, key, *MakeIndexPlan(engine, index));
}

namespace {

// The variable stores as they are, to tell whether a variable found before running script
// code is still the one its name finds.
struct StoresSeen {
  explicit StoresSeen(const Orv& engine)
      : globals(engine.globals.keysChanged()),
        store(engine.locals.get()),
        locals(store ? store->keysChanged() : 0) {}
  bool same(const Orv& engine) const {
    return engine.globals.keysChanged() == globals && engine.locals.get() == store &&
           (!store || store->keysChanged() == locals);
  }
  uint64_t globals;
  const VariableStore* store;
  uint64_t locals;
};

}  // namespace

Text GetVariableAt(Orv& engine, Variable* e, TextView name, const Text& key,
                   const IndexPlan& index) {
  const StoresSeen seen(engine);

  IndexValue firstIndex = evaluateIndex(engine, *index.pieces[0]);
  const bool twoIndices = index.pieces.size() >= 2;
  IndexValue second = twoIndices ? evaluateIndex(engine, *index.pieces[1]) : IndexValue();
  const auto firstNumber = firstIndex.number;
  Text& first = firstIndex.text;
  // A key is the value of the whole index text.
  if (!firstNumber && twoIndices) first = EvaluatePlan(engine, *index.whole);
  // Evaluating the index may have run code; the element is read from the value as it is now.
  if (!seen.same(engine)) e = findVariable(engine, key);
  if (!e) return Text();
  if (!firstNumber) return entryOf(*e, first);

  const auto i1 = indexNumber(*firstNumber);
  if (!twoIndices) {
    if (!indicesInRange(engine, name, {i1}) || !notNegative(engine, name, *i1)) return Text();
    if (*i1 == 0) return e->Value();
    return parsedAs(*e, ParsedValue::Form::Fields).element(static_cast<size_t>(*i1));
  }
  const auto i2 = indexNumber(indexAsNumber(second));
  if (!indicesInRange(engine, name, {i1, i2}) || !notNegative(engine, name, *i1)) return Text();
  if (*i1 == 0) return Text();
  ParsedValue& table = parsedAs(*e, ParsedValue::Form::Rows);
  // A row beyond the last is empty whatever its column.
  if (static_cast<size_t>(*i1) > table.rowCount() || !notNegative(engine, name, *i2)) return Text();
  return table.cell(static_cast<size_t>(*i1), static_cast<size_t>(*i2));
}

void GetVariableAt(Orv& engine, Variable* e, TextView name, const Text& key, const IndexPlan& index,
                   ScriptValue& out) {
  Text value = GetVariableAt(engine, e, name, key, index);
  double number = 0;
  if (isWholeNumberText(value, number))
    out.setNumber(number);
  else
    out = std::move(value);
}

Text GetDictionaryEntry(Orv& engine, TextView name, TextView key) {
  Variable* e = findVariable(engine, foldKey(name));
  return e ? entryOf(*e, key) : Text();
}

namespace {

void setEntryOf(Orv& engine, Variable& e, TextView key, TextView value) {
  if (ParsedValue::isIndexedKey(key)) {
    writeElement(engine, e, ParsedValue::Form::Entries,
                 [&](ParsedValue& p) { p.setEntry(key, value); });
  } else if (!key.empty()) {
    // A key holding "=" or a line break matches across lines of the text: the text itself
    // is edited.
    e.setValue(DictSet(e.Value(), key, value));
  }
}

}  // namespace

void SetDictionaryEntry(Orv& engine, TextView name, TextView key, TextView value) {
  setEntryOf(engine, *storeFor(engine, name), key, value);
}

std::shared_ptr<const AssignmentTarget> MakeAssignmentTarget(Orv& engine, TextView name) {
  auto made = std::make_shared<AssignmentTarget>();
  made->name = Text(name);
  size_t open = name.find(u'（');
  if (open == TextView::npos) open = name.find(u'(');
  if (open == TextView::npos) {
    made->base = Text(name);
    made->baseKey = foldKey(name);
    return made;
  }
  size_t close = name.rfind(u'）');
  if (close == TextView::npos) close = name.rfind(u')');
  if (close == TextView::npos || close < open) {
    made->malformed = true;
    return made;
  }
  made->base = Text(name.substr(0, open));
  made->baseKey = foldKey(made->base);
  made->index = MakeIndexPlan(engine, name.substr(open + 1, close - open - 1));
  return made;
}

void SetVariable(Orv& engine, TextView name, Text value) {
  if (name.find(u'（') == TextView::npos && name.find(u'(') == TextView::npos) {
    storeFor(engine, name)->setValue(std::move(value));
    return;
  }
  SetVariableAt(engine, *MakeAssignmentTarget(engine, name), std::move(value));
}

void SetVariableAt(Orv& engine, const AssignmentTarget& target, Text value) {
  const Text& name = target.name;
  if (target.malformed) {
    ReportError(engine, ErrorCode::MissingClosingParenthesis, MsgIcon::Warning, name);
    return;
  }
  if (!target.index) {
    storeFor(engine, target)->setValue(std::move(value));
    return;
  }
  const IndexPlan& index = *target.index;
  IndexValue firstIndex = evaluateIndex(engine, *index.pieces[0]);
  const auto firstNumber = firstIndex.number;
  const Text& first = firstIndex.text;
  if (!firstNumber) {
    Variable* e = storeFor(engine, target);
    if (!first.empty()) {
      setEntryOf(engine, *e, first, value);
      return;
    }
    // An empty key writes nothing, but an empty variable takes the value itself.
    if (e->Value().empty()) e->setValue(std::move(value));
    return;
  }
  const auto i1 = indexNumber(*firstNumber);
  if (index.pieces.size() < 2) {
    if (!indicesInRange(engine, name, {i1}) || !notNegative(engine, name, *i1)) return;
    Variable* e = storeFor(engine, target);
    // Index 0 is the whole value.
    if (*i1 == 0) {
      e->setValue(std::move(value));
      return;
    }
    writeElement(engine, *e, ParsedValue::Form::Fields,
                 [&](ParsedValue& p) { p.setElement(static_cast<size_t>(*i1), value); });
    return;
  }
  const auto i2 = indexNumber(indexAsNumber(evaluateIndex(engine, *index.pieces[1])));
  if (!indicesInRange(engine, name, {i1, i2}) || !notNegative(engine, name, *i1)) return;
  if (*i1 == 0) return;  // row 0 changes nothing
  if (!notNegative(engine, name, *i2)) return;
  Variable* e = storeFor(engine, target);
  writeElement(engine, *e, ParsedValue::Form::Rows, [&](ParsedValue& p) {
    p.setCell(static_cast<size_t>(*i1), static_cast<size_t>(*i2), value);
  });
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
    ReportError(engine, ErrorCode::AssignmentToCommand, MsgIcon::Error, record.target);
    return;
  }
  // Held while the value runs: a value that runs a procedure may empty the plan cache.
  const std::shared_ptr<const ValuePlan> plan = engine.plans->get(record.object);
  const Text& name = record.target;
  if (name.find(u'（') != Text::npos || name.find(u'(') != Text::npos) {
    SetVariable(engine, name, EvaluatePlan(engine, *plan));
    return;
  }
  // A number stays a number, as in an assignment; the variable is found after the value
  // has run, as the value may create or remove it.
  ScriptValue value;
  EvaluatePlanValue(engine, *plan, value);
  value.storeInto(*storeFor(engine, name));
}

void CommandCalculate(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  bool found = false;
  Text expression = GetVariable(engine, record.object, {}, &found);
  // A quoted expression is the expression inside the quotes.
  if (!found) expression = StripPair(record.object, u"「", u"」");
  engine.TheAnswer = formatNumber(EvaluateArithmetic(engine, expression));
}

// "足せ" and "引け": the variable named `name` becomes its current value plus `amount`,
// in the number range of all arithmetic. A current value that is not a number (an
// undefined variable reads as "") and a sum beyond the range change nothing.
static void addToVariable(Orv& engine, const Text& name, double amount) {
  auto current = parseStrictNumber(GetVariable(engine, name, {}));
  if (!current) return;
  const double sum = *current + amount;
  if (!std::isfinite(sum)) return;
  SetVariableNumber(engine, name, IsShownWhole(sum) ? sum : AsShown(sum));
}

void CommandAdd(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const double amount = record.object.empty() ? 1 : ToNumberOfValue(engine, record.object);
  addToVariable(engine, record.target, amount);
}

void CommandSubtract(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const double amount = record.object.empty() ? 1 : ToNumberOfValue(engine, record.object);
  Text name = record.target;
  if (name.empty()) name = BindExtra(record, {u"から"})[0];
  addToVariable(engine, name, -amount);
}

void PropertyLocalVariables(Orv& engine, StatementRecord& record) {
  if (!engine.locals) engine.locals = std::make_unique<VariableStore>();
  for (const Text& piece : SplitArguments(record.object)) {
    Text name = trim(piece);
    if (name.empty()) continue;
    if (engine.locals->find(name)) break;  // a name already local ends the declaration
    engine.locals->obtain(name);
  }
}

}  // namespace orv
