// User procedures.
#include "core/procedures.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/stack_guard.h"
#include "core/statement_loop.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/japanese.h"

namespace orv {

// A parameter as a procedure's list declares it.
struct ParameterSpec {
  Text name;
  Text key;  // folded
  Text particle;  // empty for a positional parameter
};

struct ParameterList {
  std::vector<ParameterSpec> specs;
  TextList particles;       // each parameter's particle, in order
  bool byParticle = false;  // every parameter has a particle
  size_t count = 0;         // specs.size(), kept for the common call
  // The shape of a local store holding every parameter, in order.
  uint64_t storeShape = VariableStore::NewShape();
};

// The arguments of one call site bound to a parameter list. The binding depends on the
// call's text and the list alone, so a call site keeps it for its next call.
struct BoundArguments {
  // The procedure bound to, held with the binding: a common call holds the binding alone.
  ProcedureRef procedure;
  std::shared_ptr<const ParameterList> list;
  TextList arguments;  // each parameter's argument as written, trimmed
  std::vector<uint8_t> bound;  // 1 where the parameter has an argument
  TextList keys;  // each argument folded, to find a variable it names
  std::vector<std::shared_ptr<const ValuePlan>> plans;  // each argument compiled
  bool allBound = false;
  // Whether calls take the common way: every parameter has its argument and nothing is
  // written back.
  bool common = false;
  mutable std::vector<NameCache> names;  // where each argument's variable was found
};

namespace {

Text withoutBang(TextView name) {
  return Text(!name.empty() && name[0] == u'!' ? name.substr(1) : name);
}

// A parameter's value: the variable the argument names, else the argument's value.
inline void argumentValue(Orv& engine, const BoundArguments& call, size_t k, bool& isVariable,
                          ScriptValue& out) {
  if (!call.arguments[k].empty()) {
    if (Variable* v =
            FindCached(engine.locals.get(), engine.globals, call.keys[k], call.names[k])) {
      isVariable = true;
      double number = 0;
      if (v->exactNumber(number))
        out.setNumber(number);
      else
        out = v->Value();
      return;
    }
  }
  EvaluatePlanValue(engine, *call.plans[k], out);
}

// The parameters a procedure's list declares, read once when the procedure is indexed.
std::shared_ptr<const ParameterList> parameterList(const Text& list) {
  auto made = std::make_shared<ParameterList>();
  if (!list.empty()) {
    made->byParticle = true;
    for (const Text& raw : split(list, u",")) {
      ParameterSpec p;
      Text spec = trim(raw);
      size_t close = spec.find(u'］');
      if (close != Text::npos) {
        p.particle = trim(TextView(spec).substr(close + 1));
        p.name = trim(BetweenMarkers(spec, 1, u"［", u"］"));
      } else {
        p.name = spec;
      }
      p.key = foldKey(p.name);
      if (p.particle.empty()) made->byParticle = false;
      made->particles.push_back(p.particle);
      made->specs.push_back(std::move(p));
    }
    made->count = made->specs.size();
  }
  return made;
}

// Stores of finished calls, kept for the next call so that a call does not build a new
// store every time. A store kept from a call of the same procedure keeps its parameters'
// entries and needs only their values.
std::unique_ptr<VariableStore> takeStore(Orv& engine,
                                         std::vector<std::unique_ptr<VariableStore>>::iterator at) {
  auto store = std::move(*at);
  engine.spareStores.erase(at);
  return store;
}

// A store holding the call's parameters, each with an empty value, in order.
std::unique_ptr<VariableStore> parameterStore(Orv& engine, const ParameterList& list,
                                              const BoundArguments& call) {
  auto& spares = engine.spareStores;
  if (call.allBound) {
    for (auto it = spares.rbegin(); it != spares.rend(); ++it)
      if ((*it)->shape() == list.storeShape) return takeStore(engine, std::next(it).base());
  }
  std::unique_ptr<VariableStore> store;
  if (spares.empty()) {
    store = std::make_unique<VariableStore>();
  } else {
    store = takeStore(engine, spares.end() - 1);
    store->clear();
  }
  for (size_t k = 0; k < list.specs.size(); ++k)
    if (call.bound[k]) store->obtainFolded(list.specs[k].key, list.specs[k].name);
  if (call.allBound && store->size() == list.specs.size()) store->adoptShape(list.storeShape);
  return store;
}

inline void keepStore(Orv& engine, std::unique_ptr<VariableStore> store) {
  if (!store || engine.spareStores.size() >= 64) return;
  store->releaseLargeValues();
  engine.spareStores.push_back(std::move(store));
}

// The body's lines from `from` on, read from the table at every line, for a table that
// changed while the body ran.
void runBodyGenerally(Orv& engine, long from) {
  ProgramState& st = engine.state;
  for (long n = from;; ++n) {
    if (st.stop || st.exitProcedure) break;
    if (st.currentUnit < 0 || static_cast<size_t>(st.currentUnit) >= st.units.size()) break;
    LineTable& lines = st.unit().lines;
    if (n < 0 || static_cast<size_t>(n) >= lines.size()) break;
    if (lines[static_cast<size_t>(n)].kind == kProcedureEnd) break;
    st.currentLine = n;
    ExecuteStatement(engine, lines[static_cast<size_t>(n)]);
    if (st.jumpPending) {
      st.jumpPending = false;
      n = st.currentLine;
    }
  }
}

// The body's end in `lines`, read once for each table the body runs from.
const Procedure::BodyLines& bodyLines(const Procedure& procedure, LineTable& lines) {
  Procedure::BodyLines& body = procedure.body;
  if (!body.table.marks(lines)) {
    body.table = TableMark(lines);
    body.end = procedure.firstLine;
    while (static_cast<size_t>(body.end) < lines.size() &&
           lines[static_cast<size_t>(body.end)].kind != kProcedureEnd)
      ++body.end;
  }
  return body;
}

// Runs a procedure's body in its own unit and a run context of its own; inline in the
// common call, which runs a body more often than anything else.
[[gnu::always_inline]] inline void runProcedureBody(Orv& engine, const Procedure& procedure,
                                                    ObjectId eventObject) {
  ProgramState& st = engine.state;
  NestedRun context(engine);
  st.currentUnit = procedure.unit;
  engine.currentObject = eventObject;
  context.run([&] {
    if (!st.hasUnit(procedure.unit) || procedure.firstLine < 0) return;
    // A copy: a call of this procedure from its own body may read another table.
    const Procedure::BodyLines body = bodyLines(procedure, st.unit().lines);
    StatementRecord* const table = body.table.begin;
    for (long n = procedure.firstLine; n < body.end; ++n) {
      if (st.stop || st.exitProcedure) return;
      st.currentLine = n;
      ExecuteStatement(engine, table[n]);
      if (st.jumpPending || !body.table.marks(st.unit().lines)) [[unlikely]] {
        if (st.jumpPending) {
          st.jumpPending = false;
          n = st.currentLine;
        }
        runBodyGenerally(engine, n + 1);
        return;
      }
    }
  });
}

// Runs the body with the store now installed; the caller's store `saved` comes back however
// the body ends. Returns the store the body finished with.
[[gnu::always_inline]] inline std::unique_ptr<VariableStore> runBody(
    Orv& engine, const Procedure& procedure, std::unique_ptr<VariableStore> saved) {
  struct StoreRestore {
    Orv& engine;
    std::unique_ptr<VariableStore>& saved;
    bool done = false;
    ~StoreRestore() {
      if (!done) engine.locals = std::move(saved);
    }
  } restore{engine, saved};
  engine.TheAnswer.clear();
  runProcedureBody(engine, procedure, kNoObject);
  restore.done = true;
  return std::exchange(engine.locals, std::move(saved));
}

// The common call: every parameter has its argument and nothing is written back, so the
// arguments go straight into a store of the parameters' shape.
[[gnu::always_inline]] inline void callWithEveryArgument(Orv& engine, const Procedure& procedure,
                                                         const BoundArguments& call) {
  const ParameterList& list = *call.list;
  auto& spares = engine.spareStores;
  const size_t count = list.count;
  std::unique_ptr<VariableStore> store;
  bool byPosition = true;  // a store of the parameters' shape holds them in order
  if (!spares.empty() && spares.back()->shape() == list.storeShape) {
    store = std::move(spares.back());
    spares.pop_back();
  } else {
    store = parameterStore(engine, list, call);
    byPosition = store->size() == count;
  }
  for (size_t k = 0; k < count; ++k) {
    Variable& parameter = byPosition ? *store->at(k) : *store->findFolded(list.specs[k].key);
    const ValuePlan& plan = *call.plans[k];
    // An argument that is arithmetic and names no variable goes in as a number.
    if (plan.kind == ValuePlan::kArithmetic &&
        !FindCached(engine.locals.get(), engine.globals, call.keys[k], call.names[k])) {
      parameter.setNumber(ArithmeticValue(engine, plan));
      continue;
    }
    bool isVariable = false;
    ScriptValue value;
    argumentValue(engine, call, k, isVariable, value);
    value.storeInto(parameter);
  }
  keepStore(engine, runBody(engine, procedure, std::exchange(engine.locals, std::move(store))));
}

}  // namespace

ProcedureRef ProcedureIndex::find(TextView name) const {
  return findFolded(foldKey(withoutBang(name)));
}

ProcedureRef ProcedureIndex::findFolded(const Text& key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

void ProcedureIndex::add(Procedure procedure) {
  Text key = foldKey(withoutBang(procedure.name));
  byKey_[std::move(key)] = std::make_shared<const Procedure>(std::move(procedure));
  ++generation_;
}

void ProcedureIndex::clear() {
  byKey_.clear();
  ++generation_;
}

void ProcedureIndex::restore(Snapshot saved) {
  byKey_ = std::move(saved);
  ++generation_;
}

void BuildProcedureIndex(Orv& engine, const ProgramUnit& unit, int unitNumber) {
  for (size_t i = 0; i < unit.lines.size(); ++i) {
    const Text& text = unit.lines[i].text;
    if (!startsWith(text, u"手順は　")) continue;
    Text rest = text.substr(4);
    Procedure procedure;
    procedure.name = rest;
    size_t open = rest.find(u'（');
    if (open != Text::npos) {
      procedure.name = rest.substr(0, open);
      procedure.parameterText =
          ReplaceSeparators(StripPair(TextView(rest).substr(open), u"（", u"）"));
    }
    procedure.parameters = parameterList(procedure.parameterText);
    procedure.firstLine = static_cast<long>(i) + 1;
    procedure.unit = unitNumber;
    engine.procedures.add(std::move(procedure));
  }
}

namespace {

// Binds a call's arguments to the procedure's parameters: as a statement by particle
// (or positionally from the を-argument), as a function by particle when the particles
// are written, else by position.
std::shared_ptr<const BoundArguments> bindArguments(Orv& engine, const ProcedureRef& procedure,
                                                    TextView args, bool asStatement,
                                                    const StatementRecord* record) {
  auto made = std::make_shared<BoundArguments>();
  made->procedure = procedure;
  made->list = procedure->parameters;
  const ParameterList& list = *procedure->parameters;
  const size_t count = list.specs.size();
  made->arguments.resize(count);
  made->bound.assign(count, 0);
  made->keys.resize(count);
  made->plans.resize(count);
  made->names.resize(count);
  if (count == 0) return made;
  TextList bound;
  if (list.byParticle) {
    if (asStatement && record) {
      StatementRecord copy;
      copy.text = record->text;
      copy.marked = record->marked;
      bound = BindExtra(copy, list.particles);
    } else {
      xxCmdData binder;
      binder.Joshi = list.particles;
      binder.Flags = static_cast<int>(list.particles.size()) * 2;
      bound = BindFunctionArguments(args, binder);
    }
  } else {
    Text source = asStatement ? (record ? record->object : Text()) : Text(args);
    if (!trimView(source).empty()) bound = SplitArguments(source);
  }
  for (size_t k = 0; k < count && k < bound.size(); ++k) {
    if (list.byParticle && trimView(bound[k]).empty()) continue;
    made->arguments[k] = trim(bound[k]);
    made->keys[k] = foldKey(made->arguments[k]);
    made->plans[k] = engine.plans->get(made->arguments[k]);
    made->bound[k] = 1;
  }
  made->allBound = std::find(made->bound.begin(), made->bound.end(), 0) == made->bound.end();
  made->common = made->allBound && count > 0 && !procedure->writesBack();
  return made;
}

}  // namespace

bool CallProcedure(Orv& engine, TextView name, TextView args, bool asStatement,
                   StatementRecord* record) {
  // Held for the whole call: the index may be rebuilt while the body runs.
  const ProcedureRef procedure = engine.procedures.find(name);
  if (!procedure) return false;
  CallFoundProcedure(engine, procedure, args, asStatement, record,
                     asStatement && record ? &record->procedureArguments : nullptr);
  return true;
}

namespace {

// CallFoundProcedure for every call but the common one.
[[gnu::noinline]] void callGenerally(Orv& engine, const ProcedureRef& procedure, TextView args,
                                     bool asStatement, StatementRecord* record,
                                     std::shared_ptr<const BoundArguments>* callSite) {
  const ParameterList& list = *procedure->parameters;
  if (procedure->parameterText.empty() && !asStatement && !trimView(args).empty()) {
    engine.TheAnswer.clear();
    ReportMessage(engine, ErrorText::ProcedureTakesNoArguments, MsgIcon::Warning, procedure->name);
    return;
  }

  std::shared_ptr<const BoundArguments> call;
  if (callSite && *callSite && (*callSite)->procedure == procedure) {
    call = *callSite;
  } else {
    call = bindArguments(engine, procedure, args, asStatement, record);
    if (callSite) *callSite = call;
  }
  if (call->common) {
    callWithEveryArgument(engine, *procedure, *call);
    return;
  }
  // Which arguments named a variable: only a procedure that writes back needs to know.
  std::vector<bool> argumentIsVariable;
  if (procedure->writesBack()) argumentIsVariable.assign(list.specs.size(), false);

  // A procedure with parameters gets a store of its own; one without keeps the caller's,
  // whose values are put back afterwards.
  std::unique_ptr<VariableStore> saved;
  if (!list.specs.empty()) {
    auto store = parameterStore(engine, list, *call);
    for (size_t k = 0, position = 0; k < list.specs.size(); ++k) {
      if (!call->bound[k]) continue;
      bool isVariable = false;
      ScriptValue value;
      argumentValue(engine, *call, k, isVariable, value);
      if (!argumentIsVariable.empty()) argumentIsVariable[k] = isVariable;
      // Two parameters of one name share an entry, as the later one finds the earlier.
      Variable* entry = store->size() == list.specs.size() ? store->at(position++)
                                                           : store->findFolded(list.specs[k].key);
      value.storeInto(*entry);
    }
    saved = std::move(engine.locals);
    engine.locals = std::move(store);
  } else if (engine.locals) {
    saved = engine.locals->copyNamesAndValues();
  }
  std::unique_ptr<VariableStore> finished = runBody(engine, *procedure, std::move(saved));

  if (procedure->writesBack() && finished) {
    for (size_t k = 0; k < list.specs.size(); ++k) {
      if (!argumentIsVariable[k]) continue;
      Variable* v = finished->find(list.specs[k].name);
      if (!v) continue;
      Text value = CutAtNul(v->Value());
      const Text& argument = call->arguments[k];
      if (value != StripPair(argument, u"「", u"」"))
        SetVariable(engine, argument, std::move(value));
    }
  }
  if (!list.specs.empty()) keepStore(engine, std::move(finished));
}

}  // namespace

void CallFoundProcedure(Orv& engine, const ProcedureRef& procedure, TextView args, bool asStatement,
                        StatementRecord* record, std::shared_ptr<const BoundArguments>* callSite) {
  CheckStack();
  // The common call: the call site's arguments bound before, every parameter given.
  if (callSite && *callSite && (*callSite)->procedure == procedure) {
    if ((*callSite)->common) {
      // Held for the whole call, and the procedure with it: the call site may bind again
      // meanwhile, and the caller's reference may be replaced.
      const std::shared_ptr<const BoundArguments> call = *callSite;
      callWithEveryArgument(engine, *call->procedure, *call);
      return;
    }
  }
  // Held for the whole call: the caller's reference may be replaced meanwhile.
  const ProcedureRef held = procedure;
  callGenerally(engine, held, args, asStatement, record, callSite);
}

void RunProcedureBody(Orv& engine, const Procedure& procedure, ObjectId eventObject) {
  runProcedureBody(engine, procedure, eventObject);
}

bool RunProcedureIfExists(Orv& engine, TextView name, ObjectId eventObject) {
  const ProcedureRef procedure = engine.procedures.find(name);
  if (!procedure) return false;
  RunGuarded(engine, [&] { RunProcedureBody(engine, *procedure, eventObject); });
  return true;
}

}  // namespace orv
