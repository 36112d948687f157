// Value evaluation.
#include "core/evaluate.h"

#include <cmath>

#include "core/arithmetic.h"
#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/object_access.h"
#include "core/procedures.h"
#include "core/stack_guard.h"
#include "core/statement.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {
namespace {

constexpr BracketSet kConcatSet{u"（(「", u"）)」"};
constexpr BracketSet kEmbedSet{u"（(", u"）)"};
constexpr BracketSet kArithmeticSet{u"「（", u"」）"};
constexpr TextView kOperators = u"＋－＊×／÷＾％￥+-*/^%\\";

std::shared_ptr<const ValuePlan> compile(Orv& engine, TextView t);

bool isQuoted(TextView t) {
  return t.size() >= 2 && t.front() == u'「' && t.back() == u'」';
}

bool hasArithmeticOperator(TextView t) {
  if (t.size() < 2) return false;
  bool any = false;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (kOperators.find(t[i]) != TextView::npos) any = true;
  if (!any) return false;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (kOperators.find(t[i]) != TextView::npos && !IsInsideBrackets(t, i + 1, kArithmeticSet))
      return true;
  return false;
}

std::shared_ptr<const ValuePlan> compile(Orv& engine, TextView original) {
  auto plan = std::make_shared<ValuePlan>();
  plan->text = Text(original);
  if (IsNumber(original)) {
    plan->kind = ValuePlan::kNumber;
    plan->value = Text(original);
    if (auto number = parseStrictNumber(original); number && formatNumber(*number) == original) {
      plan->exactNumber = true;
      plan->number = *number;
    }
    return plan;
  }
  TextView t = trimView(original);
  if (t.empty()) {
    plan->kind = ValuePlan::kEmpty;
    return plan;
  }
  CheckStack();

  size_t amp = t.find(u'＆');
  // The ＆ of the property name "ドラッグ＆ドロップ" joins nothing.
  while (amp != TextView::npos && amp >= 4 && t.substr(amp - 4, 4) == u"ドラッグ" &&
         t.substr(amp + 1, 4) == u"ドロップ")
    amp = t.find(u'＆', amp + 1);
  if (amp != TextView::npos && !IsInsideBrackets(t, amp + 1, kConcatSet)) {
    plan->kind = ValuePlan::kConcat;
    plan->left = compile(engine, t.substr(0, amp));
    plan->right = compile(engine, t.substr(amp + 1));
    return plan;
  }

  bool quoted = isQuoted(t);
  size_t open = t.find(u'［');
  if (open != TextView::npos && (quoted || !IsInsideBrackets(t, open + 1, kEmbedSet))) {
    plan->kind = ValuePlan::kEmbedded;
    plan->quoted = quoted;
    size_t pos = 0;
    while (true) {
      size_t o = t.find(u'［', pos);
      if (o == TextView::npos) break;
      size_t c = t.find(u'］', o + 1);
      if (c == TextView::npos) break;
      ValuePlan::Segment seg;
      seg.literal = Text(t.substr(pos, o - pos));
      seg.expressionText = Text(t.substr(o + 1, c - o - 1));
      seg.expression = compile(engine, seg.expressionText);
      plan->segments.push_back(std::move(seg));
      pos = c + 1;
    }
    ValuePlan::Segment tail;
    tail.literal = Text(t.substr(pos));
    plan->segments.push_back(std::move(tail));
    return plan;
  }

  if (quoted) {
    plan->kind = ValuePlan::kLiteral;
    plan->value = Text(t.substr(1, t.size() - 2));
    return plan;
  }

  if (hasArithmeticOperator(t)) {
    plan->kind = ValuePlan::kArithmetic;
    plan->arithmetic = engine.plans->arithmetic(t);
    return plan;
  }

  plan->kind = ValuePlan::kName;
  if (t.back() == u'）' || t.back() == u')') {
    size_t p = t.find(u'（');
    if (p == TextView::npos) p = t.find(u'(');
    if (p == 0) {
      plan->kind = ValuePlan::kParenthesised;
      plan->left = compile(engine, t.substr(1, t.size() - 2));
      return plan;
    }
    if (p != TextView::npos) {
      plan->callForm = true;
      plan->name = Text(t.substr(0, p));
      plan->args = Text(t.substr(p + 1, t.size() - p - 2));
      plan->nameKey = foldKey(plan->name);
      plan->propertyPath = PlanPropertyPath(plan->name);
      return plan;
    }
  }
  plan->name = Text(t);
  plan->nameKey = foldKey(plan->name);
  plan->propertyPath = PlanPropertyPath(plan->name);
  return plan;
}

// findVariable through a cache, inline where names are read most.
inline Variable* findCached(Orv& engine, const Text& key, NameCache& cache) {
  return FindCached(engine.locals.get(), engine.globals, key, cache);
}

// The variable entry a plain-name plan refers to.
Variable* lookupNamed(Orv& engine, const ValuePlan& plan) {
  return findCached(engine, plan.nameKey, plan.names);
}

// The function and the procedure the name finds, while the function dictionary and the
// procedure index stay as they were.
inline void findCallee(Orv& engine, const ValuePlan& plan) {
  if (plan.cachedFunctionKeys != engine.functions.keysChanged() ||
      plan.cachedProcedureGeneration != engine.procedures.generation()) {
    plan.cachedFunction = engine.functions.findFolded(plan.nameKey);
    plan.cachedProcedure = engine.procedures.findFolded(plan.nameKey);
    plan.cachedFunctionKeys = engine.functions.keysChanged();
    plan.cachedProcedureGeneration = engine.procedures.generation();
  }
}

// Readings 9 to 12: function, object property, user function, the text itself.
void evaluateName(Orv& engine, const ValuePlan& plan, ScriptValue& out) {
  findCallee(engine, plan);
  Text result;
  if (xxCmdData* function = plan.cachedFunction;
      function && CallFunctionEntry(engine, *function, plan.args, result, &plan)) {
    out = std::move(result);
    return;
  }
  if (!plan.callForm) {
    Text constant = TableValue(kOnOffConstants, plan.name);
    if (!constant.empty()) {
      out = std::move(constant);
      return;
    }
  }
  if (plan.propertyPath &&
      GetPlannedProperty(engine, *plan.propertyPath, plan.args, result, false)) {
    out = std::move(result);
    return;
  }
  if (plan.cachedProcedure) {
    CallFoundProcedure(engine, plan.cachedProcedure, plan.args, false, nullptr,
                       &plan.procedureArguments);
    // A number handed back stays a number.
    double number = 0;
    if (engine.TheAnswer.exactNumber(number))
      out.setNumber(number);
    else
      out = engine.TheAnswer.text();
    return;
  }
  Text t = trim(plan.text);
  if (!plan.args.empty())
    ReportError(engine, ErrorCode::UnknownFunctionOrArray, MsgIcon::Information, t);
  out = std::move(t);
}

// A name or a call form: an indexed variable, a named constant, then readings 9 to 12.
// Plain variables are read by the callers themselves.
void evaluateNameAfterVariable(Orv& engine, const ValuePlan& plan, ScriptValue& out) {
  if (plan.callForm) {
    // Only a variable of that name is indexed; most call forms are calls.
    if (Variable* e = plan.name.empty() ? nullptr : findCached(engine, plan.nameKey, plan.names)) {
      if (plan.args.empty()) {
        out = e->Value();
        return;
      }
      if (!plan.indexPlan) plan.indexPlan = MakeIndexPlan(engine, plan.args);
      const std::shared_ptr<const IndexPlan> index = plan.indexPlan;  // held while it runs
      GetVariableAt(engine, e, plan.name, plan.nameKey, *index, out);
      return;
    }
  } else if (engine.namedConstants) {
    auto it = engine.namedConstants->find(plan.name);
    if (it != engine.namedConstants->end()) {
      out = it->second;
      return;
    }
  }
  evaluateName(engine, plan, out);
}

}  // namespace

// Texts built at run time can be new on every pass; past this many plans the cache
// starts again rather than growing without end.
constexpr size_t kMaxPlans = 100000;

std::shared_ptr<const ValuePlan> PlanCache::get(TextView text) {
  auto it = plans_.find(text);
  if (it != plans_.end()) return it->second;
  auto plan = compile(engine_, text);
  if (text.size() > Orv::kMaxCachedTextLength) return plan;
  if (plans_.size() >= kMaxPlans) plans_.clear();
  plans_.emplace(Text(text), plan);
  return plan;
}

std::shared_ptr<const ArithmeticProgram> PlanCache::arithmetic(TextView text) {
  auto it = arithmetic_.find(text);
  if (it != arithmetic_.end()) return it->second;
  auto program = CompileArithmetic(engine_, text);
  if (arithmetic_.size() >= kMaxPlans) arithmetic_.clear();
  arithmetic_.emplace(Text(text), program);
  return program;
}

std::shared_ptr<const ArgumentPlans> PlanCache::arguments(TextView text) {
  auto it = arguments_.find(text);
  if (it != arguments_.end()) return it->second;
  auto pieces = std::make_shared<ArgumentPlans>();
  for (const Text& piece : SplitArguments(text)) pieces->push_back(get(piece));
  if (text.size() > Orv::kMaxCachedTextLength) return pieces;
  if (arguments_.size() >= kMaxPlans) arguments_.clear();
  arguments_.emplace(Text(text), pieces);
  return pieces;
}

void PlanCache::clear() {
  plans_.clear();
  arithmetic_.clear();
  arguments_.clear();
}

Variable* findVariable(Orv& engine, const Text& key) {
  if (engine.locals) {
    if (Variable* e = engine.locals->findFolded(key)) return e;
  }
  return engine.globals.findFolded(key);
}

Variable* findVariable(Orv& engine, const Text& key, NameCache& cache) {
  return findCached(engine, key, cache);
}

namespace {

void appendText(Text& out, const Text& piece) {
  CheckTextLength(out.size() + piece.size());
  out += piece;
}

// Appends the value of one side of a concatenation: texts and variables go straight onto
// the end of the result instead of into a text of their own first.
void appendValue(Orv& engine, const ValuePlan& plan, Text& out) {
  switch (plan.kind) {
    case ValuePlan::kLiteral:
    case ValuePlan::kNumber:
      appendText(out, plan.value);
      return;
    case ValuePlan::kConcat:
      CheckStack();
      appendValue(engine, *plan.left, out);
      appendValue(engine, *plan.right, out);
      return;
    case ValuePlan::kName:
      if (plan.callForm) break;
      if (const Variable* e = lookupNamed(engine, plan)) {
        appendText(out, e->Value());
        return;
      }
      break;
    default:
      break;
  }
  appendText(out, EvaluatePlan(engine, plan));
}

}  // namespace

// The text form has at most 15 significant digits: a result that is not a whole number
// it shows exactly is rounded and read back, so the value is the one a script sees.
double AsShown(double value) {
  value = roundToPlaces(value, 15);
  auto parsed = parseStrictNumber(formatNumber(value));
  return parsed ? *parsed : value;
}

Text EvaluatePlan(Orv& engine, const ValuePlan& plan) {
  CheckStack();
  switch (plan.kind) {
    case ValuePlan::kNumber:
      return plan.value;
    case ValuePlan::kEmpty:
      return Text();
    case ValuePlan::kLiteral:
      return plan.value;
    case ValuePlan::kConcat: {
      Text out;
      appendValue(engine, *plan.left, out);
      appendValue(engine, *plan.right, out);
      return out;
    }
    case ValuePlan::kEmbedded: {
      // Joined as a concatenation is, refused at the same length; a variable is read in place.
      Text out;
      for (const auto& seg : plan.segments) {
        appendText(out, seg.literal);
        if (!seg.expression) continue;
        const ValuePlan& expression = *seg.expression;
        const Variable* e = expression.kind == ValuePlan::kName && !expression.callForm
                                ? lookupNamed(engine, expression)
                                : nullptr;
        if (e) {
          // An expression that is its own text shows nothing.
          if (e->Value() != seg.expressionText) appendText(out, e->Value());
          continue;
        }
        Text v = EvaluatePlan(engine, expression);
        if (v != seg.expressionText) appendText(out, v);
      }
      if (!plan.quoted) return out;
      if (out.size() < 2) return Text();
      out.pop_back();
      out.erase(0, 1);
      return out;
    }
    case ValuePlan::kArithmetic:
      return formatNumber(roundToPlaces(RunArithmetic(engine, *plan.arithmetic), 15));
    case ValuePlan::kParenthesised:
      return EvaluatePlan(engine, *plan.left);
    case ValuePlan::kName: {
      if (!plan.callForm) {
        if (Variable* e = lookupNamed(engine, plan)) return e->Value();
      }
      ScriptValue value;
      evaluateNameAfterVariable(engine, plan, value);
      return value.takeText();
    }
  }
  return Text();
}

namespace {

// EvaluatePlanValue for what its quick cases leave: texts, names that are not variables
// holding numbers, calls.
[[gnu::noinline]] void evaluateValueSlowly(Orv& engine, const ValuePlan& plan, ScriptValue& out) {
  CheckStack();
  if (plan.kind != ValuePlan::kName) {
    out = EvaluatePlan(engine, plan);
    return;
  }
  if (!plan.callForm) {
    if (Variable* e = lookupNamed(engine, plan)) {
      out = e->Value();
      return;
    }
  }
  evaluateNameAfterVariable(engine, plan, out);
}

}  // namespace

void EvaluatePlanValue(Orv& engine, const ValuePlan& plan, ScriptValue& out) {
  double number = 0;
  switch (plan.kind) {
    case ValuePlan::kNumber:
      if (!plan.exactNumber) break;
      out.setNumber(plan.number);
      return;
    case ValuePlan::kArithmetic:
      out.setNumber(ArithmeticValue(engine, plan));
      return;
    case ValuePlan::kName:
      if (plan.callForm) break;
      if (Variable* e = lookupNamed(engine, plan); e && e->exactNumber(number)) {
        out.setNumber(number);
        return;
      }
      break;
    case ValuePlan::kParenthesised:
      // The parentheses change nothing of the value: a number inside stays a number.
      CheckStack();
      EvaluatePlanValue(engine, *plan.left, out);
      return;
    default:
      break;
  }
  evaluateValueSlowly(engine, plan, out);
}

namespace {

// A value read as a number for arithmetic.
[[gnu::noinline]] bool numberOfText(const Text& v, double& out) {
  auto parsed = parseStrictNumber(v);
  // Full-width digits count as digits in arithmetic (２＾１０).
  if (!parsed) parsed = parseStrictNumber(asciiWidthFold(v));
  if (!parsed) return false;
  out = *parsed;
  return true;
}
inline bool numberOf(const ScriptValue& value, double& out) {
  return value.exactNumber(out) || numberOfText(value.text(), out);
}

}  // namespace

bool CallUserFunctionForNumber(Orv& engine, const ValuePlan& plan, double& out, bool& isNumber) {
  // The stack is checked where the call begins (CallFoundProcedure).
  if (plan.name.empty() || plan.propertyPath || findCached(engine, plan.nameKey, plan.names))
    return false;
  findCallee(engine, plan);
  if (plan.cachedFunction || !plan.cachedProcedure) return false;
  CallFoundProcedure(engine, plan.cachedProcedure, plan.args, false, nullptr,
                     &plan.procedureArguments);
  isNumber = numberOf(engine.TheAnswer, out);
  return true;
}

namespace {

// EvaluatePlanNumber for every plan but a plain variable's and arithmetic.
[[gnu::noinline]] bool evaluateNumberSlowly(Orv& engine, const ValuePlan& plan, double& out) {
  CheckStack();
  if (plan.kind == ValuePlan::kName && plan.callForm) {
    bool isNumber = false;
    if (CallUserFunctionForNumber(engine, plan, out, isNumber)) return isNumber;
  }
  ScriptValue value;
  EvaluatePlanValue(engine, plan, value);
  return numberOf(value, out);
}

}  // namespace

bool EvaluatePlanNumber(Orv& engine, const ValuePlan& plan, double& out) {
  if (plan.kind == ValuePlan::kName && !plan.callForm) {
    if (Variable* e = lookupNamed(engine, plan)) return e->numberValue(out);
  } else if (plan.kind == ValuePlan::kArithmetic) {
    out = ArithmeticValue(engine, plan);
    return true;
  }
  return evaluateNumberSlowly(engine, plan, out);
}

const std::shared_ptr<const ValuePlan>& SlotPlan(Orv& engine, StatementRecord& record, size_t k) {
  const Text& text = record.slots[k];
  if (record.boundBy < 0) {
    // A record whose bindings are not kept: a plan for the text, from the cache.
    record.unkeptSlotPlan = engine.plans->get(text);
    return record.unkeptSlotPlan;
  }
  auto& plans = record.bindings[static_cast<size_t>(record.boundBy)].plans;
  if (plans.size() < record.slots.size()) plans.resize(record.slots.size());
  std::shared_ptr<const ValuePlan>& plan = plans[k];
  // A handler may have rewritten a slot; its plan is then made again.
  if (!plan || !sameText(plan->text, text)) plan = engine.plans->get(text);
  return plan;
}

Text EvaluateSlot(Orv& engine, StatementRecord& record, size_t k) {
  const std::shared_ptr<const ValuePlan> plan = SlotPlan(engine, record, k);  // held while it runs
  return EvaluatePlan(engine, *plan);
}

void EvaluateSlotValue(Orv& engine, StatementRecord& record, size_t k, ScriptValue& out) {
  const std::shared_ptr<const ValuePlan> plan = SlotPlan(engine, record, k);
  EvaluatePlanValue(engine, *plan, out);
}

Text Evaluate(Orv& engine, TextView text) {
  CheckStack();
  return EvaluatePlan(engine, *engine.plans->get(text));
}

Text EvaluateWithTable(Orv& engine, int table, TextView text) {
  std::unordered_map<Text, Text> constants;
  for (const auto& [key, value] : TableRows(table)) constants.emplace(key, value);  // first wins
  const auto* saved = engine.namedConstants;
  engine.namedConstants = &constants;
  Text result = Evaluate(engine, text);
  engine.namedConstants = saved;
  return result;
}

double ToNumberOfValue(Orv& engine, TextView text) {
  return ToNumber(Evaluate(engine, text));
}

bool CallFunction(Orv& engine, TextView name, TextView args, Text& result) {
  xxCmdData* entry = engine.functions.find(name);
  return entry && CallFunctionEntry(engine, *entry, args, result);
}

bool CallFunctionEntry(Orv& engine, xxCmdData& function, TextView args, Text& result,
                       const ValuePlan* bound) {
  xxCmdData* entry = &function;
  if (!entry->FuncPnt.function) return false;
  Text argumentText;
  if (entry->Joshi.empty()) {
    argumentText = Text(args);
  } else if (bound) {
    if (bound->boundFor != entry) {
      bound->boundArguments = join(BindFunctionArguments(args, *entry), u",");
      bound->boundFor = entry;
    }
    // A copy: the function may run this plan again, for another entry.
    argumentText = bound->boundArguments;
  } else {
    argumentText = join(BindFunctionArguments(args, *entry), u",");
  }
  engine.overflowRaised = false;
  engine.callingFunction = entry->Name;
  result.clear();
  entry->FuncPnt.function(engine, result, argumentText);
  if (engine.overflowRaised) {
    engine.overflowRaised = false;
    ReportMessage(engine, ErrorText::TooManyDigits, MsgIcon::Warning);
    result.clear();
  }
  return true;
}

}  // namespace orv
