// User procedures.
#include "core/procedures.h"

#include <unordered_map>

#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/statement_loop.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/japanese.h"

namespace orv {
namespace {

// Nesting deeper than this is reported instead of exhausting the stack.
constexpr int kMaxCallDepth = 2500;

Text withoutBang(TextView name) {
  return Text(!name.empty() && name[0] == u'!' ? name.substr(1) : name);
}

// A parameter as a procedure's list declares it.
struct ParameterSpec {
  Text name;
  Text particle;  // empty for a positional parameter
};

// A parameter of one call.
struct Parameter {
  const ParameterSpec* spec = nullptr;
  Text argument;  // the argument as written
  bool bound = false;
  bool argumentIsVariable = false;
};

struct ParameterList {
  std::vector<ParameterSpec> specs;
  TextList particles;       // each parameter's particle, in order
  bool byParticle = false;  // every parameter has a particle
};

// A parameter's value: the variable the argument names, else the argument's value.
Text argumentValue(Orv& engine, Parameter& p) {
  Text arg = trim(p.argument);
  if (xxCmdData* v = findVariable(engine, foldKey(arg)); v && !arg.empty()) {
    p.argumentIsVariable = true;
    return v->Value();
  }
  return Evaluate(engine, arg);
}

// The parameters a procedure's list declares; read once per list. Shared, so that a
// call keeps its list while nested calls fill the cache.
std::shared_ptr<const ParameterList> parameterList(const Text& list) {
  static thread_local std::unordered_map<Text, std::shared_ptr<const ParameterList>> cache;
  if (auto it = cache.find(list); it != cache.end()) return it->second;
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
      if (p.particle.empty()) made->byParticle = false;
      made->particles.push_back(p.particle);
      made->specs.push_back(std::move(p));
    }
  }
  if (cache.size() > 10000) cache.clear();
  cache.emplace(list, made);
  return made;
}

// Stores of finished calls, kept for the next call so that a call does not build a new
// hash table every time.
std::unique_ptr<Dictionary> freshStore(Orv& engine) {
  if (engine.spareStores.empty()) return std::make_unique<Dictionary>();
  auto store = std::move(engine.spareStores.back());
  engine.spareStores.pop_back();
  return store;
}

void keepStore(Orv& engine, std::unique_ptr<Dictionary> store) {
  if (!store || engine.spareStores.size() >= 64) return;
  store->clear();
  engine.spareStores.push_back(std::move(store));
}

}  // namespace

void BuildProcedureIndex(Orv& engine, const ProgramUnit& unit, int unitNumber) {
  for (size_t i = 0; i < unit.lines.size(); ++i) {
    const Text& text = unit.lines[i].text;
    if (!startsWith(text, u"手順は　")) continue;
    Text rest = text.substr(4);
    Text name = rest, list;
    size_t open = rest.find(u'（');
    if (open != Text::npos) {
      name = rest.substr(0, open);
      list = StripPair(TextView(rest).substr(open), u"（", u"）");
      list = ReplaceSeparators(list);
    }
    Text key = withoutBang(name);
    engine.procedures.remove(key);
    xxCmdData entry;
    entry.Name = key;
    entry.setValue(list);
    entry.FuncPnt.line = static_cast<long>(i) + 1;
    entry.Num = unitNumber;
    xxCmdData* added = engine.procedures.add(std::move(entry));
    if (added) added->Name = name;  // keeps the "!" that asks for write-back
  }
}

bool CallProcedure(Orv& engine, TextView name, TextView args, bool asStatement,
                   StatementRecord* record) {
  xxCmdData* entry = engine.procedures.find(withoutBang(name));
  if (!entry) return false;
  if (engine.callDepth >= kMaxCallDepth) {
    ReportError(engine, 999, MsgIcon::Error, u"手順の呼び出しが深すぎます。");
    return true;
  }

  const std::shared_ptr<const ParameterList> list = parameterList(entry->Value());
  const bool byParticle = list->byParticle;
  std::vector<Parameter> params(list->specs.size());
  for (size_t k = 0; k < params.size(); ++k) params[k].spec = &list->specs[k];
  if (entry->Value().empty() && !asStatement && !trimView(args).empty()) {
    engine.TheAnswer.clear();
    ReportMessage(
        engine,
        u"オリジナル関数「%1」は、必要な情報(引数)が定義されていません。\\nオリジナル関数に"
        u"情報を指定したい場合は、手順名の後に（ ）を使って必要な情報を指定してください。",
        34, MsgIcon::Warning, entry->Name);
    return true;
  }

  if (!params.empty()) {
    TextList bound;
    if (byParticle) {
      if (asStatement && record) {
        StatementRecord copy = *record;
        bound = BindExtra(copy, list->particles);
      } else {
        // As a function: by particle when the particles are written, else by position.
        xxCmdData binder;
        binder.Joshi = list->particles;
        binder.Flags = static_cast<int>(list->particles.size()) * 2;
        bound = BindFunctionArguments(args, binder);
      }
    } else {
      Text source = asStatement ? (record ? record->object : Text()) : Text(args);
      if (!trimView(source).empty()) bound = SplitArguments(source);
    }
    for (size_t k = 0; k < params.size() && k < bound.size(); ++k) {
      if (byParticle && trimView(bound[k]).empty()) continue;
      params[k].argument = std::move(bound[k]);
      params[k].bound = true;
    }
  }

  // A procedure with parameters gets a store of its own; one without keeps the caller's,
  // whose values are put back afterwards.
  std::unique_ptr<Dictionary> saved;
  if (!params.empty()) {
    auto store = freshStore(engine);
    for (auto& p : params) {
      if (!p.bound) continue;
      Text value = argumentValue(engine, p);
      if (xxCmdData* v = store->obtain(p.spec->name)) v->setValue(std::move(value));
    }
    saved = std::move(engine.locals);
    engine.locals = std::move(store);
  } else if (engine.locals) {
    saved = engine.locals->copyNamesAndValues();
  }

  engine.TheAnswer.clear();
  ++engine.callDepth;
  RunProcedureBody(engine, *entry, nullptr);
  --engine.callDepth;

  std::unique_ptr<Dictionary> finished = std::move(engine.locals);
  engine.locals = std::move(saved);

  if (!entry->Name.empty() && entry->Name[0] == u'!' && finished) {
    for (auto& p : params) {
      if (!p.argumentIsVariable) continue;
      xxCmdData* v = finished->find(p.spec->name);
      if (!v) continue;
      Text value = CutAtNul(v->Value());
      if (value != StripPair(trim(p.argument), u"「", u"」"))
        SetVariable(engine, trim(p.argument), std::move(value));
    }
  }
  if (!params.empty()) keepStore(engine, std::move(finished));
  return true;
}

void RunProcedureBody(Orv& engine, const xxCmdData& entry, ScriptObject* eventObject) {
  ProgramState& st = engine.state;
  const long savedUnit = st.currentUnit;
  const long savedLine = st.currentLine;
  const int savedMode = engine.error.mode;
  ScriptObject* savedObject = engine.currentObject;
  ScriptObject* savedCreated = engine.lastCreated;

  st.currentUnit = entry.Num;
  st.exitProcedure = false;  // a call runs its body, whatever ran before it
  engine.currentObject = eventObject;
  if (eventObject) engine.ui.makeCurrentWindow(eventObject);

  for (long n = entry.FuncPnt.line;; ++n) {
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

  st.exitProcedure = false;
  engine.currentObject = savedObject;
  engine.lastCreated = savedCreated;
  if (!st.stop) {
    st.currentLine = savedLine;
    st.currentUnit = savedUnit;
  }
  engine.error.mode = savedMode;
}

bool RunProcedureIfExists(Orv& engine, TextView name, ScriptObject* eventObject) {
  xxCmdData* entry = engine.procedures.find(withoutBang(name));
  if (!entry) return false;
  RunProcedureBody(engine, *entry, eventObject);
  return true;
}

}  // namespace orv
