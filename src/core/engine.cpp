// The engine object.
#include "core/engine.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <new>

#include "core/binding.h"
#include "core/conditions.h"
#include "core/evaluate.h"
#include "core/media_service.h"
#include "core/object_access.h"
#include "core/prepare.h"
#include "core/procedures.h"
#include "core/restrictions.h"
#include "core/stack_guard.h"
#include "core/statement_loop.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/encoding.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/scrambled_script.h"
#include "util/serialize.h"

namespace orv {

// The state gets a pointer back to the engine, the status starts as ready, and one empty program
// unit is added so that unit 0 exists before the first Run; the UI's object layer is then attached
// to this engine.
Orv::Orv(Ui& ui_)
    : ui(ui_),
      plans(std::make_unique<PlanCache>(*this)),
      conditionCaches(std::make_unique<ConditionCaches>()) {
  state.engine = this;
  status = kReady;
  state.units.emplace_back();
  ui.objects().attach(*this);
}

Orv::~Orv() = default;

// `cancel` starts false, so with no NotifyHost handler set the result is "True"; only a handler
// that sets `cancel` produces "False".
Text Orv::raiseNotifyHost(const Text& text, const Text& name) {
  bool cancel = false;
  if (NotifyHost) NotifyHost(cancel, text, name);
  return cancel ? u"False" : u"True";
}

// `reply` starts empty, so with no QueryHost handler the result is empty text; only an exact
// "True" becomes "{no}", and every other reply passes through unchanged.
Text Orv::raiseQueryHost(const Text& name) {
  Text reply;
  if (QueryHost) QueryHost(reply, name);
  return reply == u"True" ? Text(u"{no}") : reply;
}

// Pausing toggles: a paused engine goes back to running without telling the host, while any other
// status (ready included) becomes paused and raises NotifyHost named "中断" with empty text.
void Orv::DoPause() {
  if (status == kPaused) {
    status = kRunning;
    return;
  }
  status = kPaused;
  raiseNotifyHost({}, u"中断");
}

// Stopping marks the run; what it made is torn down once control is back where the
// outermost run began, never under the feet of a window callback that asked for it.
void Orv::DoStop() {
  // The stop flag is set at once so that the statement loop ends; only the teardown waits.
  state.stop = true;
  if (runLevels_ > 0)
    teardownPending_ = true;
  else
    teardown();
}

// One Run or RunComnd in progress. Leaving the outermost one performs a teardown that
// DoStop asked for meanwhile.
class RunLevel {
 public:
  // Each level prepares the stack limit before counting itself, so the counter equals the number
  // of Run, RunComnd and host evaluations currently open.
  explicit RunLevel(Orv& engine) : engine_(engine) {
    PrepareStackLimit();
    ++engine_.runLevels_;
  }
  ~RunLevel() {
    if (--engine_.runLevels_ == 0 && engine_.teardownPending_) {
      engine_.teardownPending_ = false;
      engine_.teardown();
    }
  }
  // The counter is raised in the constructor, so the first level sees 1 and any nested one sees
  // more.
  bool outermost() const { return engine_.runLevels_ == 1; }

 private:
  Orv& engine_;
};

// Only StackExhausted and std::bad_alloc are caught here; any other exception passes on to the
// caller. Both caught cases set the stop flag, so the interrupted run does not resume.
void RunGuarded(Orv& engine, const std::function<void()>& body) {
  try {
    body();
  } catch (const StackExhausted&) {
    // Unwound to here, the stack is free again for the report.
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::NestingTooDeep));
    engine.state.stop = true;
  } catch (const std::bad_alloc&) {
    // Outside any statement (preparing a script too large for memory): the run ends.
    ReportOutOfMemory(engine);
    engine.state.stop = true;
  }
}

namespace {

// A value the host asks for outside any run: a stack that runs out while it is evaluated
// is reported as in a run, and the value is empty.
Text evaluateForHost(Orv& engine, TextView text) {
  // The RunLevel makes a DoStop that arrives during the evaluation wait until the evaluation
  // returns, as it would in a run.
  RunLevel level(engine);
  Text value;
  RunGuarded(engine, [&] { value = Evaluate(engine, text); });
  return value;
}

}  // namespace

// A recorded error line takes precedence; with none, the 0-based current line is turned into a
// 1-based number, e.g. currentLine 4 gives 5.
int Orv::GetErrLine() const {
  return error.line != 0 ? static_cast<int>(error.line) : static_cast<int>(state.currentLine + 1);
}

Text Orv::GetErrWord() const {
  return error.word;
}

Text Orv::GetFunc(const Text& text) {
  return evaluateForHost(*this, text);
}

Text Orv::GetObjName(ObjectId object) {
  return ui.objects().nameOf(object);
}

// Flag 1 gives each global as a "◆name" line followed by a value line, all passed through
// Unescape. Flag 3 gives the names one per line, locals first and tagged "手順内のみ" plus a tab. Any
// other flag gives empty text.
Text Orv::GetForEditor(int flag) {
  if (flag == 1) {
    Text out;
    for (const auto& e : globals.entries())
      out += u"◆" + e->Name + Text(kCrLf) + e->Value() + Text(kCrLf);
    return Unescape(out);
  }
  if (flag == 3) {
    TextList names;
    if (locals)
      for (const auto& e : locals->entries()) names.push_back(u"手順内のみ\t" + e->Name);
    for (const auto& e : globals.entries()) names.push_back(e->Name);
    return join(names, kCrLf);
  }
  return Text();
}

// Everything tied to the previous program is cleared together: plans, condition caches, globals,
// locals and procedures. Each module state is reset through resetForRun. The generator is reseeded
// from the steady clock, so each run draws different numbers, and the status ends as running.
void Orv::freshRunReset() {
  title = u"Orvanta";
  ui.setApplicationTitle(title);
  error.mode = ErrorRecord::kShowBox;
  error.message.clear();
  error.number = 0;
  error.line = 0;
  progressProcedure.clear();
  lastProgressPercent = -1;
  numberStore.clear();
  namedConstants = nullptr;
  plans->clear();
  conditionCaches->conditions.clear();
  conditionCaches->ifs.clear();
  globals.clear();
  locals.reset();
  procedures.clear();
  for (auto& [type, module] : moduleStates_) module->resetForRun(*this);
  state.currentLine = 0;
  state.currentUnit = 0;
  currentObject = lastCreated = savedThis = kNoObject;
  random.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  state.stop = false;
  state.exitProcedure = state.exitLoop = state.exitBlock = false;
  state.jumpPending = false;
  status = kRunning;
}

// The media service ends its run first, then the UI is torn down, and then the engine drops its
// reference to the message channel.
void Orv::teardown() {
  if (MediaService* media = EngineMediaService(*this)) media->endOfRun(*this);
  ui.teardown();
  messageChannel.reset();
}

// A `bPreserve` of -1 keeps the previous state; any other value starts fresh. When the restriction
// callback is set, it is read at every Run, and the switch is on only when its text is exactly
// "0".
void Orv::Run(const Text& program, int32_t, const Text& fileName, int16_t bPreserve) {
  RunLevel level(*this);
  state.engine = this;
  if (readRestrictionSettings) {
    auto [protection, restrictionSwitch] = readRestrictionSettings();
    ReadProtectionSetting(*this, protection);
    restrictedSwitch = restrictionSwitch == u"0";
  }
  const bool fresh = bPreserve != -1;
  if (fresh) {
    if (!fileName.empty()) {
      mainFilePath = fileName;
      Text folder = FolderPart(fileName);
      if (!folder.empty()) {
        std::string dir = toSystemPath(folder);
        if (::chdir(dir.c_str()) != 0) {
          // A folder that cannot be entered leaves the current folder as it is.
        }
      }
    }
    freshRunReset();
    // After the reset, units left from an earlier run are discarded, so only one empty unit
    // remains.
    state.units.clear();
    state.units.emplace_back();
  }

  auto body = [&] {
    ProgramUnit unit;
    unit.fileName = FileNamePart(fileName);
    // PrepareProgram runs inside the guarded body, so a std::bad_alloc while preparing a large
    // script ends the run with a report when this is the outermost level.
    unit.lines = PrepareProgram(*this, program);
    if (state.units.empty()) state.units.emplace_back();
    state.units[0].lines = std::move(unit.lines);
    state.units[0].fileName = unit.fileName;
    // The block table and the procedure index are built here only when no host window has been
    // handed over through SetObj.
    if (!hostWindowSet) {
      BuildBlockTable(*this, state.units[0]);
      BuildProcedureIndex(*this, state.units[0], 0);
    }
    deliverEvents();
    // A Cancel on an error box raised while events were delivered prevents the program from
    // starting.
    if (status != kStoppedFromErrorBox) RunAll(*this);
  };
  // A nested run ("実行") lets a stack that runs out unwind to the outermost one.
  if (level.outermost())
    RunGuarded(*this, body);
  else
    body();

  if (!fresh) {
    // "終了" in the other script ends that script only; a stop asked by the host or by
    // Cancel on an error box ends the whole run.
    if (!teardownPending_ && status != kStoppedFromErrorBox) state.stop = false;
  } else if (level.outermost()) {
    teardownPending_ = true;  // done as the run level is left
  }
  // Only a running status returns to ready; paused and stopped-from-error-box are left for the
  // host to read through GetStatus.
  if (status == kRunning) status = kReady;
  // The command line and the platform error text last only for one Run.
  commandLine.clear();
  platformError.clear();
}

// This is guarded even when nested, and NestedRun puts back the caller's position, flags, error
// mode and objects however the statement ends.
void Orv::RunComnd(const Text& statement) {
  RunLevel level(*this);
  RunGuarded(*this, [&] {
    NestedRun context(*this);
    context.run([&] { ExecuteText(*this, statement); });
  });
}

// Surrounding double quotes are removed only when both ends have one, e.g. "\"a.txt\"" becomes
// "a.txt". A file that cannot be loaded leaves `program` empty, and Run still proceeds with it.
void Orv::RunFile(const Text& fileNameIn, int32_t flag, int16_t bPreserve) {
  Text fileName = fileNameIn;
  if (fileName.size() >= 2 && fileName.front() == u'"' && fileName.back() == u'"')
    fileName = fileName.substr(1, fileName.size() - 2);
  mainFilePath = fileName;
  Text program;
  if (auto text = LoadScriptFile(fileName)) program = std::move(*text);
  Run(program, flag, fileName, bPreserve);
}

// The request is dispatched on the exact `kind` text; an unrecognised kind returns empty text.
Text Orv::GetSetInfo(const Text& kind, const Text& naiyou) {
  if (kind == u"変数") return evaluateForHost(*this, naiyou);
  if (kind == u"手順") {
    RunLevel level(*this);
    RunGuarded(*this, [&] { CallProcedure(*this, naiyou, {}, true, nullptr); });
    return Text();
  }
  if (kind == u"オブジェクトの設定") {
    Text value;
    GetProperty(*this, naiyou, {}, value, true);
    return value;
  }
  if (kind == u"オブジェクト") return ObjectExists(*this, naiyou) ? naiyou : Text();
  if (kind == u"エラー") {
    // "{ch}" becomes the two characters backslash and n, which ShowErrorBox then turns into CRLF.
    ReportHostMessage(*this, replaceAll(naiyou, u"{ch}", u"\\n"), ErrorCode::HostMessage,
                      MsgIcon::Warning);
    return Text();
  }
  if (kind == u"色") return intText(ColourFromText(evaluateForHost(*this, naiyou)));
  if (kind == u"色変換") return ColourText(static_cast<int64_t>(ToNumber(naiyou)));
  // The kinds below read the statement being executed; outside the unit's lines this is nullptr
  // and they return empty text.
  StatementRecord* current = currentRecord(*this);
  if (kind == u"動詞") return current ? current->verb : Text();
  if (kind == u"引数") {
    if (!current) return Text();
    return join(BindExtra(*current, split(naiyou, u"\t")), u"\t");
  }
  if (kind == u"引数２") {
    if (!current) return Text();
    // The result is the verb, a tab, and the object after its first "の", e.g. object "AのB" gives
    // "B"; an object without "の" is used whole.
    size_t no = current->object.find(u'の');
    return current->verb + u"\t" +
           (no == Text::npos ? current->object : current->object.substr(no + 1));
  }
  if (kind == u"分割") return join(SplitAtOutside(naiyou, u"の"), u"\t");
  if (kind == u"カンマ") {
    TextList pieces;
    for (const Text& piece : SplitArguments(naiyou))
      pieces.push_back(evaluateForHost(*this, piece));
    // Each argument is evaluated on its own, and the results are joined with U+0001 before
    // unescaping.
    return Unescape(join(pieces, Text(1, u'\u0001')));
  }
  if (kind == u"配列") {
    TextList elements;
    for (const Text& e : split(ReplaceSeparators(evaluateForHost(*this, naiyou)), u","))
      elements.push_back(IsNumber(e) ? e : Unescape(e));
    return join(elements, Text(1, u'\u0001'));
  }
  if (kind == u"コマンドライン") {
    commandLine = naiyou;
    startupText = naiyou;
    return Text();
  }
  if (kind == u"プログラム") {
    if (state.units.empty()) state.units.emplace_back();
    state.units[0].lines = PrepareProgram(*this, naiyou);
    BuildBlockTable(*this, state.units[0]);
    BuildProcedureIndex(*this, state.units[0], 0);
    return Text();
  }
  // Only "1", "True", "true" and "-1" count as true; "TRUE" or "yes", for example, are false.
  auto truth = [](const Text& t) {
    return t == u"1" || t == u"True" || t == u"true" || t == u"-1";
  };
  if (kind == u"状態") {
    state.stop = truth(naiyou);
    return Text();
  }
  if (kind == u"イベント処理") {
    eventProcessingFlag = ToNumber(naiyou) != 0;
    return Text();
  }
  if (kind == u"処理状況") return progressProcedure.empty() ? u"0" : u"1";
  if (kind == u"処理状況通知") {
    TextList parts = split(naiyou, u",");
    // The text is expected as "current,total"; with fewer than two comma parts the request is
    // ignored.
    if (parts.size() >= 2) reportProgress(ToNumber(parts[0]), ToNumber(parts[1]));
    return Text();
  }
  if (kind == u"バージョン") return fromUtf8(ORVANTA_VERSION "." ORVANTA_REVISION);
  if (kind == u"起動中") {
    hostRunning = truth(naiyou);
    return Text();
  }
  if (kind == u"高度エラーメッセージ") {
    advancedErrorMessages = truth(naiyou);
    return Text();
  }
  return Text();
}

// Only whether a window was given is recorded; the pointer itself is not kept.
void Orv::SetObj(const void* hostWindow) {
  hostWindowSet = hostWindow != nullptr;
}

// Any debugger gives kDebugHost, and null gives kNoHost, overwriting any other run mode.
void Orv::SetDebugObj(const void* debugger) {
  runMode = debugger ? kDebugHost : kNoHost;
}

// With an empty `msg`, the error code's own message is used. `prg` serves as both the %1
// replacement and the error word, and the result is always empty.
Text Orv::ErrMessage(const Text& msg, int errNum, MsgIcon icon, const Text& prg) {
  if (!msg.empty())
    ReportHostMessage(*this, msg, static_cast<ErrorCode>(errNum), icon, prg, prg);
  else
    ReportError(*this, static_cast<ErrorCode>(errNum), icon, prg, prg);
  return Text();
}

// The percentage is floored, e.g. current 3 of total 8 gives 37. The procedure is called only when
// this integer changes, and because freshRunReset sets the last value to -1, the first report of a
// run always calls it, with "percent,current,total".
void Orv::reportProgress(double current, double total) {
  if (progressProcedure.empty()) return;
  // A total of 0 has no percentage; it reports 0 rather than dividing by zero.
  int percent = total != 0 ? static_cast<int>(std::floor(current / total * 100)) : 0;
  if (percent == lastProgressPercent) return;
  lastProgressPercent = percent;
  CallProcedure(*this, progressProcedure,
                intText(percent) + u"," + formatNumber(current) + u"," + formatNumber(total), false,
                nullptr);
}

StatementRecord* currentRecord(Orv& engine) {
  ProgramState& st = engine.state;
  // Both indices are bounds-checked, so a negative or past-the-end unit or line yields nullptr.
  if (st.currentUnit < 0 || static_cast<size_t>(st.currentUnit) >= st.units.size()) return nullptr;
  LineTable& lines = st.unit().lines;
  if (st.currentLine < 0 || static_cast<size_t>(st.currentLine) >= lines.size()) return nullptr;
  return &lines[static_cast<size_t>(st.currentLine)];
}

// When the unit index is out of range or the current unit has no name, the file-name part of
// mainFilePath is used.
Text currentFileName(Orv& engine) {
  ProgramState& st = engine.state;
  if (st.currentUnit >= 0 && static_cast<size_t>(st.currentUnit) < st.units.size()) {
    const Text& name = st.unit().fileName;
    if (!name.empty()) return name;
  }
  return FileNamePart(engine.mainFilePath);
}

}  // namespace orv
