// The statement loop and the resolution of command statements.
#include "core/statement_loop.h"

#include "core/binding.h"
#include "core/conditions.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/plugin_objects.h"
#include "core/prepare.h"
#include "core/procedures.h"
#include "core/stack_guard.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {
namespace {

ResolutionStamp resolutionStamp(const Orv& engine) {
  return engine.resolutionStamp();
}

// A statement resolved before the dictionaries changed is resolved again, from its text.
void forgetResolution(Orv& engine, StatementRecord& r) {
  r = ClassifyStatement(r.text, &engine.properties);
}

constexpr BracketSet kObjectWordSet{u"（「", u"）」"};

// "X は X＆rest": the value is appended to the variable in place, so that building a
// long text piece by piece does not copy it on every step.
bool appendInPlace(Orv& engine, StatementRecord& record, const ValuePlan& plan) {
  if (plan.kind != ValuePlan::kConcat || plan.left->kind != ValuePlan::kName ||
      plan.left->callForm || plan.left->nameKey != record.verbKey)
    return false;
  Variable* target = findVariable(engine, record.verbKey);
  if (!target) return false;
  // The right side may change the variable itself (a function with side effects); the
  // guard then keeps the text the left side read.
  AppendGuard guard(target);
  Text rest = EvaluatePlan(engine, *plan.right);
  Text value = guard.saved() ? guard.takeSaved() : target->takeValue();
  const size_t length = value.size() + rest.size();
  if (length > MaxTextLength()) {
    if (!guard.removed()) target->setValue(std::move(value));  // the variable keeps its text
    CheckTextLength(length);
  }
  value += rest;
  if (guard.removed()) {
    SetVariable(engine, record.verb, std::move(value));
  } else {
    target->setValue(std::move(value));
  }
  return true;
}

}  // namespace

bool AssignNumber(Orv& engine, StatementRecord& record) {
  AssignNumberInPlace(engine, record);
  return true;
}

namespace {

void executeAssignment(Orv& engine, StatementRecord& record) {
  if (!record.objectPlan) {
    record.objectPlan = engine.plans->get(record.object);
    bool indexed = record.verb.find(u'（') != Text::npos || record.verb.find(u'(') != Text::npos;
    if (indexed)
      record.assignmentTarget = MakeAssignmentTarget(engine, record.verb);
    else
      record.verbKey = foldKey(record.verb);
  }
  // The record keeps its plan for good (an assignment is never resolved again), so the
  // plan outlives whatever the value runs.
  const ValuePlan& plan = *record.objectPlan;
  if (record.verbKey.empty()) {
    const std::shared_ptr<const AssignmentTarget> target = record.assignmentTarget;
    Text value = EvaluatePlan(engine, plan);
    if (target)
      SetVariableAt(engine, *target, std::move(value));
    else
      SetVariable(engine, record.verb, std::move(value));
    return;
  }
  // A number stays a number; the variable is looked up after the value has run, as the
  // value may create or remove it.
  if (plan.kind == ValuePlan::kArithmetic) {
    record.quickRun = AssignNumber;
    AssignNumberInPlace(engine, record);
    return;
  }
  if (appendInPlace(engine, record, plan)) return;
  ScriptValue value;
  EvaluatePlanValue(engine, plan, value);
  value.storeInto(*AssignmentVariable(engine, record));
}

// Splits a "。"-joined statement and runs its parts in written order.
void executeJoined(Orv& engine, TextView text) {
  size_t p = FindLastOutside(text, u"。");
  if (!p) {
    ExecuteText(engine, text);
    return;
  }
  Text head(text.substr(0, p - 1));
  if (head.find(u"なら") != Text::npos) return;
  executeJoined(engine, head);
  ProgramState& st = engine.state;
  if (st.stop || st.exitProcedure) return;
  Text tail(text.substr(p));
  if (!tail.empty()) executeJoined(engine, tail);
}

xxCmdData* partialLookup(Orv& engine, const Text& verb) {
  if (engine.partialMatchesFor != engine.commands.keysChanged()) {
    engine.partialMatches.clear();
    engine.partialMatchesFor = engine.commands.keysChanged();
  }
  auto it = engine.partialMatches.find(verb);
  if (it != engine.partialMatches.end()) return it->second;
  if (engine.partialMatches.size() > 20000) engine.partialMatches.clear();
  xxCmdData* found = LookupPartial(engine.commands, verb);
  engine.partialMatches.emplace(verb, found);
  return found;
}

// A statement addressed to a plug-in control or to the host ("呼び出し元").
bool runObjectWord(Orv& engine, StatementRecord& r) {
  Text candidate, args, verb = r.verb;
  bool inVerb = false;
  size_t no = r.verb.size() > 1 ? FindOutside(r.verb, u"の", 1, kObjectWordSet) : 0;
  if (no) {
    candidate = r.verb.substr(0, no - 1);
    args = r.object;
    inVerb = true;
  } else if (size_t t = FindOutside(r.text, u"の", 1, kObjectWordSet); t) {
    candidate = r.text.substr(0, t - 1);
    args = r.object.size() > candidate.size() ? r.object.substr(candidate.size() + 1) : Text();
  } else {
    candidate = r.object;
  }
  if (candidate.empty()) return false;
  if (inVerb) verb = r.verb.substr(no);
  if (PluginObjects* plugins = PluginBridgeOf(engine))
    if (plugins->runCommand(engine, candidate, verb, args)) return true;
  if (engine.ui.runPluginCommand(candidate, verb, args)) return true;
  if (candidate == u"呼び出し元") {
    Text hostArgs = inVerb ? args : r.object;
    return engine.raiseNotifyHost(hostArgs, verb) == u"True";
  }
  return false;
}

void executeCommand(Orv& engine, StatementRecord& r) {
  ProgramState& st = engine.state;
  st.currentStatement = &r;
  const ResolutionStamp stamp = resolutionStamp(engine);
  if (r.handler && !(r.resolvedAt == stamp)) forgetResolution(engine, r);
  if (!r.handler) {
    r.resolvedAt = stamp;
    if (runObjectWord(engine, r)) return;
    xxCmdData* command = LookupExact(engine.commands, r.verb);
    if (!command) {
      engine.TheAnswer.clear();
      if (ProcedureRef procedure = engine.procedures.find(r.text)) {
        r.kind = kWholeTextProcedure;
        r.procedure = procedure;
        CallFoundProcedure(engine, procedure, {}, true, &r, &r.procedureArguments);
        return;
      }
      if (ProcedureRef procedure = engine.procedures.find(r.verb)) {
        r.kind = kVerbProcedure;
        r.procedure = procedure;
        CallFoundProcedure(engine, procedure, r.text, true, &r, &r.procedureArguments);
        return;
      }
      command = partialLookup(engine, r.verb);
      if (!command && engine.ui.runBrowserWord(r.object, r.verb)) return;
    }
    if (!command || !command->FuncPnt.command) {
      if (r.verb == u"\\r") return;
      ReportError(engine, ErrorCode::UnknownCommand, MsgIcon::Information,
                  r.verb.empty() ? r.text : r.verb);
      return;
    }
    r.handler = command;
    if (!command->Joshi.empty()) BindParticles(r, command->Joshi);
    if (engine.resolving && engine.resolving->prototype.text == r.text) {
      engine.resolving->resolved = r;
      engine.resolving->hasResolved = true;
    }
    engine.resolving = nullptr;
  }
  r.handler->FuncPnt.command(r, st);
}

[[gnu::noinline]] void executeKind(Orv& engine, StatementRecord& record) {
  switch (record.kind) {
    case kCommand:
      executeCommand(engine, record);
      break;
    case kAssignment:
      executeAssignment(engine, record);
      break;
    case kPropertyAssignment:
      if (record.handler && record.handler->FuncPnt.property)
        record.handler->FuncPnt.property(engine, record);
      break;
    case kObjectAssignment: {
      if (!SetPathProperty(engine, record.verb, record.object))
        SetVariable(engine, record.verb, Evaluate(engine, record.object));
      break;
    }
    case kIf:
      RunIf(engine, record);
      break;
    case kJoined:
      executeJoined(engine, record.text);
      break;
    case kWholeTextProcedure:
    case kVerbProcedure:
      engine.state.currentStatement = &record;
      if (!(record.resolvedAt == resolutionStamp(engine)) || !record.procedure) {
        forgetResolution(engine, record);
        executeCommand(engine, record);
      } else {
        // The index is as it was when the name was resolved, so the name still finds this
        // procedure.
        CallFoundProcedure(engine, record.procedure,
                           record.kind == kWholeTextProcedure ? TextView() : TextView(record.text),
                           true, &record, &record.procedureArguments);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void RunAll(Orv& engine) {
  ProgramState& st = engine.state;
  bool executing = true;
  for (long i = 0;; ++i) {
    if (st.units.empty()) return;
    LineTable& lines = st.units[0].lines;
    if (i < 0 || static_cast<size_t>(i) >= lines.size()) return;
    st.currentUnit = 0;
    st.currentLine = i;
    StatementRecord& r = lines[static_cast<size_t>(i)];
    if (r.kind == kProcedureHeader) executing = false;
    const bool endsProcedure = r.kind == kProcedureEnd;
    if (executing) ExecuteStatement(engine, r);
    if (endsProcedure) executing = true;
    i = st.currentLine;
    st.jumpPending = false;
    if (st.stop) return;
    // Nothing encloses a finished top-level statement: a "抜ける" it ran has left what it
    // could leave, and must not cut short the next procedure, block or loop.
    st.exitProcedure = st.exitLoop = st.exitBlock = false;
  }
}

void ExecuteStatement(Orv& engine, StatementRecord& record) {
  // A record with a short way has a statement.
  if (!record.quickRun && record.text.empty()) return;
  CheckStack();
  engine.ui.pollMedia();
  try {
    if (!record.quickRun || !record.quickRun(engine, record)) executeKind(engine, record);
  } catch (const std::bad_alloc&) {
    // A failed allocation ends the statement, not the process; the error mode decides
    // whether the run goes on.
    ReportOutOfMemory(engine);
  } catch (const std::length_error&) {
    ReportOutOfMemory(engine);
  }
  if (!engine.platformError.empty()) engine.platformError.clear();
}

void ExecuteText(Orv& engine, TextView text) {
  Text line = trim(text);
  // What ExecuteText changes of the engine comes back however the statement ends.
  struct Restore {
    Orv& engine;
    const StatementRecord* statement = engine.state.currentStatement;
    Orv::RuntimeStatement* resolving = engine.resolving;
    Restore(Orv& e) : engine(e) { ++engine.runtimeNesting; }
    ~Restore() {
      --engine.runtimeNesting;
      engine.resolving = resolving;
      engine.state.currentStatement = statement;
    }
  };
  if (line.size() > Orv::kMaxCachedTextLength) {
    StatementRecord r = ClassifyStatement(line, &engine.properties);
    Restore restore(engine);
    engine.resolving = nullptr;
    ExecuteStatement(engine, r);
    return;
  }
  auto it = engine.classified.find(line);
  if (it == engine.classified.end()) {
    // Texts built at run time can be new every time; the cache starts again when large,
    // but never while one of its statements is running.
    if (engine.classified.size() > 20000 && engine.runtimeNesting == 0) engine.classified.clear();
    Orv::RuntimeStatement fresh;
    fresh.prototype = ClassifyStatement(line, &engine.properties);
    it = engine.classified.emplace(std::move(line), std::move(fresh)).first;
  }
  Orv::RuntimeStatement& cached = it->second;
  const ResolutionStamp stamp = resolutionStamp(engine);
  const bool reuse = cached.hasResolved && cached.stamp == stamp;
  // The kept bindings go with the copy and come back afterwards, rather than being copied.
  StatementRecord r;
  if (reuse) {
    auto memo = std::move(cached.resolved.bindings);
    cached.resolved.bindings.clear();
    r = cached.resolved;
    r.bindings = std::move(memo);
  } else {
    r = cached.prototype;
  }

  {
    Restore restore(engine);
    engine.resolving = reuse ? nullptr : &cached;
    ExecuteStatement(engine, r);
  }

  if (!reuse && cached.hasResolved) cached.stamp = stamp;
  // The bindings its handler made start from the kept record, so they are kept too.
  if (cached.hasResolved && r.handler == cached.resolved.handler &&
      cached.resolved.bindings.empty())
    cached.resolved.bindings = std::move(r.bindings);
}

}  // namespace orv
