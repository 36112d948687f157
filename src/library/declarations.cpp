// Extending the language: further names for commands, routines of shared libraries made
// procedures, plug-in kinds, and script text brought into the running program.
#include "library/declarations.h"

#include "core/binding.h"
#include "core/conditions.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/prepare.h"
#include "core/procedures.h"
#include "core/restrictions.h"
#include "core/stack_guard.h"
#include "core/statement_loop.h"
#include "library/arguments.h"
#include "library/families.h"
#include "library/native_calls.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/paths.h"
#include "util/scrambled_script.h"

namespace orv {
namespace {

// The plug-in kinds every run starts with.
const struct {
  const char16_t* kind;
  const char16_t* component;
} kPresetPluginKinds[] = {
    {u"メール", u"OrvExtra.MailClass"},         {u"スージー", u"OrvExtra.Susie"},
    {u"エクセル", u"OrvExtra.OfficeExcel"},     {u"ワード", u"OrvExtra.OfficeWord"},
    {u"ＣＰＵ", u"OrvExtra.InfoCPU"},           {u"ＦＴＰ", u"OrvExtra.FTP"},
    {u"バイナリ操作", u"OrvExtra.Binary"},      {u"ファイル情報", u"OrvExtra.File"},
    {u"メモリ", u"OrvExtra.InfoMemory"},        {u"マウスカーソル", u"OrvExtra.Mouse"},
    {u"ダイレクト３Ｄ", u"OrvDirectX.Dx3DOrv"}, {u"ダイレクトサウンド", u"OrvDirectX.DxSdOrv"},
};

// What scripts of this engine declared.
struct Declarations : Orv::ModuleState {
  VariableStore pluginKinds;
  Declarations() { addPresets(); }
  void addPresets() {
    for (const auto& preset : kPresetPluginKinds)
      pluginKinds.obtain(preset.kind)->setValue(preset.component);
  }
  void resetForRun(Orv& engine) override {
    engine.commands.removeIf([](const xxCmdData& e) { return e.declared; });
    pluginKinds.clear();
    addPresets();
  }
};

// A name or specification as written, with one pair of 「」 taken off.
Text unquoted(TextView text) {
  return trim(StripPair(trim(text), u"「", u"」"));
}

// Adds prepared lines to the program as a unit of their own, with its blocks and
// procedures indexed; returns its number.
long addUnit(Orv& engine, LineTable lines, Text fileName) {
  ProgramState& st = engine.state;
  ProgramUnit unit;
  unit.lines = std::move(lines);
  unit.fileName = std::move(fileName);
  st.units.push_back(std::move(unit));
  const long number = static_cast<long>(st.units.size()) - 1;
  BuildBlockTable(engine, st.units.back());
  BuildProcedureIndex(engine, st.units.back(), static_cast<int>(number));
  return number;
}

// The variables a declared routine hands over: the names of the procedure's parameters,
// whether written plainly (a、b) or with a particle (［物］を).
Text parameterNames(TextView list) {
  TextList names;
  for (const Text& piece : SplitArguments(list)) {
    Text name = trim(piece);
    size_t open = name.find(u'［');
    size_t close = name.find(u'］');
    if (open != Text::npos && close != Text::npos && close > open)
      name = trim(TextView(name).substr(open + 1, close - open - 1));
    if (!name.empty()) names.push_back(name);
  }
  return join(names, u"、");
}

// A routine of a shared library becomes the procedure `newName`, made from generated
// text: its parameters are passed by reference, and its body calls the routine with them.
void declareRoutine(Orv& engine, const Text& specification, const Text& newName) {
  size_t open = newName.find(u'（');
  Text procedure = trim(TextView(newName).substr(0, open));
  // Without a parameter list the routine takes no arguments.
  Text parameters = open == Text::npos
                        ? Text()
                        : parameterNames(StripPair(TextView(newName).substr(open), u"（", u"）"));
  if (procedure.empty()) {
    MissingArgument(engine);
    return;
  }
  if (LookupExact(engine.commands, procedure)) {
    ReportError(engine, ErrorCode::DeclaresBuiltInName, MsgIcon::Warning, procedure);
    return;
  }
  Text call = u"「" + specification + u"」で";
  if (!parameters.empty()) call += u"、" + parameters + u"を";
  call += u"呼び出せ";
  // The first line ends the unit should it ever be run from its top.
  Text program =
      u"終了" + Text(kCrLf) + u"手順は　!" + newName + Text(kCrLf) + call + Text(kCrLf) + u"終わり";
  addUnit(engine, PrepareProgram(engine, program), procedure);
}

// `newName` becomes a further name of the command `what` names; the entry keeps its own
// name, so handlers that tell their commands apart by name still do.
void declareAlias(Orv& engine, const Text& what, const Text& newName) {
  xxCmdData* existing = LookupExact(engine.commands, newName);
  if (existing && !existing->declared) {
    ReportError(engine, ErrorCode::DeclaresBuiltInName, MsgIcon::Warning, newName);
    return;
  }
  xxCmdData* command = LookupExact(engine.commands, what);
  if (!command) command = LookupPartial(engine.commands, what);
  if (!command || command == existing) return;
  xxCmdData entry;
  entry.Name = command->Name;
  entry.Flags = command->Flags;
  entry.FuncPnt = command->FuncPnt;
  entry.Joshi = command->Joshi;
  entry.declared = true;
  engine.moduleState<Declarations>();  // so that the next fresh run takes the name away
  if (existing) {
    // Replaced in place: statements already resolved to this name keep a valid entry.
    *existing = std::move(entry);
  } else {
    engine.commands.addUnder(newName, std::move(entry));
  }
}

// Runs the lines of `unitNumber` from the top, around any procedure definitions in them.
void runUnit(Orv& engine, long unitNumber) {
  ProgramState& st = engine.state;
  bool executing = true;
  for (long n = 0;; ++n) {
    if (st.stop || st.exitProcedure) break;
    LineTable& lines = st.units[static_cast<size_t>(unitNumber)].lines;
    if (n < 0 || static_cast<size_t>(n) >= lines.size()) break;
    st.currentUnit = unitNumber;
    st.currentLine = n;
    StatementRecord& r = lines[static_cast<size_t>(n)];
    if (r.kind == kProcedureHeader) executing = false;
    const bool endsProcedure = r.kind == kProcedureEnd;
    if (executing) ExecuteStatement(engine, r);
    if (endsProcedure) executing = true;
    st.jumpPending = false;
    n = st.currentLine;
  }
}

}  // namespace

void CommandDeclare(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (RestrictedSwitchOn(engine)) return;
  TextList names = BindExtra(record, {u"として", u"と"});
  Text newName = unquoted(names[0].empty() ? names[1] : names[0]);
  Text what = unquoted(record.object);
  if (newName.empty() || what.empty()) {
    MissingArgument(engine);
    return;
  }
  if (what.find(u'の') != Text::npos)
    declareRoutine(engine, what, newName);
  else
    declareAlias(engine, what, newName);
}

void CommandCallNative(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // The routine is named as written, not evaluated; the call asks the restrictions.
  Text specification = unquoted(BindExtra(record, {u"で"})[0]);
  if (specification.empty()) {
    MissingArgument(engine);
    return;
  }
  CallNativeRoutine(engine, specification, record.object);
}

void CommandUse(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  Text kind = unquoted(BindExtra(record, {u"として"})[0]);
  if (kind.empty() || trimView(record.object).empty()) {
    MissingArgument(engine);
    return;
  }
  Text component = Evaluate(engine, record.object);
  Variable* entry = PluginKinds(engine).find(kind);
  if (entry && !entry->Value().empty()) {
    ReportMessage(engine, ErrorText::NameAlreadyUsed, MsgIcon::Warning, kind);
    return;
  }
  PluginKinds(engine).obtain(kind)->setValue(std::move(component));
}

void CommandInclude(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (trimView(record.object).empty()) {
    MissingArgument(engine);
    return;
  }
  Text name = Evaluate(engine, record.object);
  if (Extension(FileNamePart(name)) == u"orx") {
    // A scrambled script is read back in memory; the file stays as it is.
    if (auto script = ReadScrambledScript(engine, name))
      addUnit(engine, PrepareProgram(engine, *script), FileNamePart(name));
    return;
  }
  auto bytes = readFileBytes(toSystemPathIgnoringCase(name));
  // A script named without its extension is found as it is run: with ".orv".
  if (!bytes && Extension(FileNamePart(name)).empty())
    bytes = readFileBytes(toSystemPathIgnoringCase(name + u".orv"));
  if (!bytes) {
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, name);
    return;
  }
  addUnit(engine, PrepareProgram(engine, decodeTextFile(*bytes)), FileNamePart(name));
}

void CommandRunText(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  Text text = Evaluate(engine, record.object);
  CheckStack();
  LineTable lines = PrepareProgram(engine, text);
  ProgramUnit unit;
  unit.lines = std::move(lines);
  // Errors in the text name it and its own lines.
  unit.fileName = u"日本語処理";
  state.units.push_back(std::move(unit));
  const long number = static_cast<long>(state.units.size()) - 1;
  BuildBlockTable(engine, state.units.back());

  {
    NestedRun context(engine);
    context.run([&] { runUnit(engine, number); });
  }

  // The text's unit goes with it; one added after it meanwhile ("参照") keeps its number.
  if (static_cast<long>(state.units.size()) - 1 == number)
    state.units.pop_back();
  else
    state.units[static_cast<size_t>(number)].lines.clear();
}

VariableStore& PluginKinds(Orv& engine) {
  return engine.moduleState<Declarations>().pluginKinds;
}

void RegisterDeclarations(Orv& engine) {
  BindCommands(engine, {
                           {u"宣言", CommandDeclare},
                           {u"呼び出せ", CommandCallNative},
                           {u"利用", CommandUse},
                           {u"参照", CommandInclude},
                           {u"日本語処理", CommandRunText},
                       });
}

}  // namespace orv
