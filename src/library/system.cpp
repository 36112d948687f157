// System, shell and processes: starting programs and waiting for them, the environment,
// what the system is, the screen and the desktop through the front end, the engine's own
// version and mode, the last error, and shutting down.
#include "library/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "library/arguments.h"
#include "library/families.h"
#include "library/message_channel.h"
#include "library/system_power.h"
#include "library/system_processes.h"
#include "util/dates.h"
#include "util/message_tables.h"
#include "util/serialize.h"

namespace orv {
namespace {

// ---- starting programs ----

// A value that begins with an application name ("メモ帳", also when written as a literal)
// begins with its program instead.
Text withProgramOfName(const Text& command) {
  // The first word ends at the first space or tab; with neither, npos makes the whole trimmed text
  // that word. A known word is replaced by its program and everything from the first blank on is
  // kept, so "メモ帳 a.txt" becomes the program followed by " a.txt". An unknown word returns the
  // command exactly as given, untrimmed.
  Text text = trim(command);
  size_t end = text.find_first_of(u" \t");
  Text program = TableValue(kApplicationNames, TextView(text).substr(0, end));
  if (program.empty()) return command;
  return end == Text::npos ? program : program + text.substr(end);
}

// Starts the program of a "起動" statement; its process id, or -1 after reporting why not.
pid_t startProgram(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // Nothing is planned or started when the restriction of system operations refuses; the caller
  // only sees -1.
  if (!Allowed(engine, kSystemOperations)) return -1;
  // An empty を-argument is reported as a missing argument rather than as a file that was not
  // found.
  if (record.object.empty()) {
    MissingArgument(engine);
    return -1;
  }
  // The window style ("裏", "最小化", "最大化") is a request to the started program's
  // window, which a Linux desktop leaves to that program; it is read and not applied.
  (void)BindExtra(record, {u"で"});
  // The evaluated text still goes through withProgramOfName, so its first word is looked up in
  // kApplicationNames whatever the evaluation made of it, and a known name is swapped for its
  // program here.
  const Text command =
      withProgramOfName(EvaluateWithTable(engine, kApplicationNames, record.object));
  Launch launch = PlanLaunch(command);
  // Planning problems are reported before any process exists. Empty and NotInstalled name only the
  // program, while NotAProgram names the whole command.
  switch (launch.problem) {
    case Launch::None:
      break;
    case Launch::Empty:
    case Launch::NotInstalled:
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, launch.program);
      return -1;
    case Launch::NoLinuxProgram:
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                  ErrorDetailText(ErrorDetail::NoLinuxProgram, launch.program));
      return -1;
    case Launch::NotAProgram:
      ReportError(engine, ErrorCode::NotAnApplication, MsgIcon::Error, command);
      return -1;
  }
  // Spawning can still fail after planning succeeded, so each outcome gets its own report. The
  // start's own NotFound and NotAProgram cases cover that gap.
  StartResult started = SpawnProgram(launch.argv);
  switch (started.status) {
    case StartResult::Started:
      // The answer is set only on a successful start; every failure path leaves TheAnswer with
      // whatever it held before.
      engine.TheAnswer = intText(started.pid);
      return started.pid;
    case StartResult::NotFound:
      // Without the desktop's opener a document cannot be opened at all.
      if (launch.argv[0] == "xdg-open")
        ReportError(engine, ErrorCode::NotAnApplication, MsgIcon::Error,
                    ErrorDetailText(ErrorDetail::NoDesktopOpener, command));
      else
        ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, launch.program);
      return -1;
    case StartResult::NotAProgram:
      ReportError(engine, ErrorCode::NotAnApplication, MsgIcon::Error, launch.program);
      return -1;
    case StartResult::Failed:
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                  launch.program + u": " + started.detail);
      return -1;
  }
  // Reached only for a start status outside the listed cases. It counts as not started and nothing
  // is reported.
  return -1;
}

void CommandStartProgram(StatementRecord& record, ProgramState& state) {
  startProgram(record, state);
}

void CommandStartAndWait(StatementRecord& record, ProgramState& state) {
  // startProgram has already reported any failure and returned -1, so the wait happens only for a
  // real process id.
  pid_t pid = startProgram(record, state);
  if (pid > 0) WaitForProgram(*state.engine, pid);
}

// ---- shutting down ----

template <PowerAction action>
void CommandPower(StatementRecord& record, ProgramState& state) {
  // Any other object does nothing at all: no action is performed and no error is raised.
  if (NamesTheSystem(record.object)) PerformPowerAction(*state.engine, action);
}

// ---- the environment and the system ----

void FunctionEnvironment(Orv& engine, Text& result, const Text& args) {
  const Text name = Evaluate(engine, args);
  // An empty name never reaches getenv. Both the empty name and an unset variable give "", so the
  // script cannot tell them apart from a variable set to "".
  const char* value = name.empty() ? nullptr : std::getenv(toUtf8(name).c_str());
  result = value ? fromUtf8(value) : Text();
}

// The kernel's release numbers ("6.8.0-45-generic" gives 6, 8, 0).
std::vector<long> kernelNumbers() {
  std::vector<long> numbers;
  struct utsname names {};
  // A failing uname gives no numbers; callers pad the list with zeros.
  if (::uname(&names) != 0) return numbers;
  const char* p = names.release;
  // Parsing stops after three numbers, at a non-digit, or at any separator other than '.'. In
  // "6.8.0-45-generic" the '-' after 0 ends it. A release that does not start with a digit gives
  // an empty list.
  while (numbers.size() < 3 && *p >= '0' && *p <= '9') {
    char* end = nullptr;
    numbers.push_back(std::strtol(p, &end, 10));
    p = end;
    if (*p != '.') break;
    ++p;
  }
  return numbers;
}

void FunctionSystemVersion(Orv&, Text& result, const Text&) {
  std::vector<long> n = kernelNumbers();
  // Padding covers short or failed reads: a release of "5" gives "5.0", and a failed uname gives
  // "0.0".
  n.resize(2, 0);
  result = intText(n[0]) + u"." + intText(n[1]);
}

void FunctionSystemBuild(Orv&, Text& result, const Text&) {
  std::vector<long> n = kernelNumbers();
  n.resize(3, 0);
  // The build is the third release number masked to its low 16 bits, so 70000 would give 4464.
  result = intText(n[2] & 0xFFFF);
}

// The distribution's name from os-release, "" when there is none.
Text distributionName() {
  // The first PRETTY_NAME line found wins. The /usr/lib file is read only when the /etc file is
  // missing or has no such line; a missing file simply yields no lines.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.starts_with("PRETTY_NAME=")) continue;
      // Twelve is the length of "PRETTY_NAME=". Quotes are removed only when the same quote
      // character opens and closes the value, and nothing inside them is unescaped.
      // PRETTY_NAME="Debian GNU/Linux 12" gives Debian GNU/Linux 12.
      std::string value = line.substr(12);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return fromUtf8(value);
    }
  }
  return {};
}

// The system's kind: the kernel's name and the distribution ("Linux Debian GNU/Linux 12").
void FunctionSystemKind(Orv&, Text& result, const Text&) {
  struct utsname names {};
  // When uname fails the kernel's name falls back to "Linux", so the result is never empty.
  result = ::uname(&names) == 0 ? fromUtf8(names.sysname) : Text(u"Linux");
  Text distribution = distributionName();
  if (!distribution.empty()) result += u" " + distribution;
}

// Whether another process of this user runs the same program file as we do.
bool anotherInstanceRunning() {
  char self[4096];
  // readlink does not terminate its output, hence the one byte kept back for the '\0'. Without our
  // own path nothing can be compared, and the answer is "not running".
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const pid_t me = ::getpid();
  const uid_t user = ::geteuid();
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only all-digit entries are processes. For "self" strtol stops at the first character, so end
    // does not point at '\0' and the entry is skipped; our own pid is skipped too.
    if (*end != '\0' || pid <= 0 || pid == me) continue;
    std::string dir = std::string("/proc/") + entry->d_name;
    struct stat st {};
    // Processes owned by another effective user are passed over, as are entries that vanished
    // before stat.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != user) continue;
    char exe[4096];
    ssize_t m = ::readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
    // A process whose exe link cannot be read yields -1 and never matches. Otherwise the link must
    // equal ours in length and in every byte.
    if (m == n && std::string_view(exe, static_cast<size_t>(m)) == self) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

void FunctionAlreadyRunning(Orv& engine, Text& result, const Text&) {
  // The /proc scan runs only when hostRunning is false.
  result = engine.hostRunning || anotherInstanceRunning() ? u"1" : u"0";
}

// ---- the screen and the desktop ----

void FunctionWindowList(Orv& engine, Text& result, const Text&) {
  TextList titles;
  // Windows without a title are left out of the joined list.
  for (Text& title : engine.ui.topLevelWindowTitles())
    if (!title.empty()) titles.push_back(std::move(title));
  result = JoinArrayText(titles);
}

void FunctionActiveWindow(Orv& engine, Text& result, const Text&) {
  // Titles are cut to at most 255 units of Text.
  result = engine.ui.activeWindowTitle().substr(0, 255);
}

void FunctionScreenWidth(Orv& engine, Text& result, const Text&) {
  result = intText(engine.ui.screenSize().width);
}
void FunctionScreenHeight(Orv& engine, Text& result, const Text&) {
  result = intText(engine.ui.screenSize().height);
}
void FunctionMouseX(Orv& engine, Text& result, const Text&) {
  // マウスの横/縦 read lastMousePosition, while the 画面の pair below reads cursorPosition. The coordinates
  // each one uses are whatever the front end returns.
  result = intText(engine.ui.lastMousePosition().x);
}
void FunctionMouseY(Orv& engine, Text& result, const Text&) {
  result = intText(engine.ui.lastMousePosition().y);
}
void FunctionScreenMouseX(Orv& engine, Text& result, const Text&) {
  result = intText(engine.ui.cursorPosition().x);
}
void FunctionScreenMouseY(Orv& engine, Text& result, const Text&) {
  result = intText(engine.ui.cursorPosition().y);
}

void FunctionFontList(Orv& engine, Text& result, const Text&) {
  TextList names;
  // Names beginning with "@" are the vertical-writing faces, not fonts to choose.
  for (Text& name : engine.ui.fontNames())
    if (!startsWith(name, u"@")) names.push_back(std::move(name));
  result = JoinArrayText(names);
}

void FunctionPaste(Orv& engine, Text& result, const Text&) {
  result = engine.ui.clipboardText();
}

// ---- the engine itself ----

void FunctionEngineVersion(Orv&, Text& result, const Text&) {
  // Adjacent string literals join at compile time, so both macros must expand to string literals.
  result = fromUtf8(ORVANTA_VERSION "." ORVANTA_REVISION);
}

void FunctionEngineDate(Orv&, Text& result, const Text&) {
  struct stat st {};
  result.clear();
  // The date is our own program file's modification time, with its nanoseconds included. When stat
  // fails the result stays "".
  if (::stat("/proc/self/exe", &st) == 0)
    result = DateText(SerialFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
}

void FunctionRunMode(Orv& engine, Text& result, const Text&) {
  switch (engine.runMode) {
    case kNoHost:
      result = u"OrvA";
      break;
    case kDebugHost:
      result = u"エディタ";
      break;
    case kEngineFile:
      result = u"Orvファイル";
      break;
    case kPackaged:
      result = u"実行ファイル";
      break;
    // A run mode outside the four listed gives "".
    default:
      result.clear();
  }
}

void FunctionErrorMessage(Orv& engine, Text& result, const Text&) {
  // These four read back the last error stored in engine.error.
  result = engine.error.message;
}
void FunctionErrorNumber(Orv& engine, Text& result, const Text&) {
  result = intText(engine.error.number);
}
void FunctionErrorFile(Orv& engine, Text& result, const Text&) {
  result = engine.error.fileName;
}
void FunctionErrorLine(Orv& engine, Text& result, const Text&) {
  result = intText(engine.error.line);
}

}  // namespace

void RegisterSystem(Orv& engine) {
  // Only four commands have kana rows; ログオフ and スタンバイ are bound only as written, and PowerOff has
  // no command here.
  BindCommands(engine, {
                           {u"起動して待", CommandStartAndWait},
                           {u"起動", CommandStartProgram},
                           {u"再起動", CommandPower<PowerAction::Reboot>},
                           {u"ログオフ", CommandPower<PowerAction::LogOff>},
                           {u"強制終了", CommandPower<PowerAction::ForceLogOff>},
                           {u"スタンバイ", CommandPower<PowerAction::Suspend>},
                           // The kana spellings are rows of their own.
                           {u"きどうしてまて", CommandStartAndWait},
                           {u"きどう", CommandStartProgram},
                           {u"さいきどう", CommandPower<PowerAction::Reboot>},
                           {u"きょうせいしゅうりょう", CommandPower<PowerAction::ForceLogOff>},
                       });
  // The ウィンドウズ rows answer with the Linux kernel's release numbers and the system's kind.
  BindFunctions(engine, {
                            {u"環境変数", FunctionEnvironment},
                            {u"ウィンドウズのバージョン", FunctionSystemVersion},
                            {u"ウィンドウズのビルド番号", FunctionSystemBuild},
                            {u"ウィンドウズの種類", FunctionSystemKind},
                            {u"起動中", FunctionAlreadyRunning},
                            {u"起動中プログラム一覧", FunctionWindowList},
                            {u"アクティブウィンドウの名前", FunctionActiveWindow},
                            {u"画面の幅", FunctionScreenWidth},
                            {u"画面の高さ", FunctionScreenHeight},
                            {u"マウスの横", FunctionMouseX},
                            {u"マウスの縦", FunctionMouseY},
                            {u"画面のマウスの横", FunctionScreenMouseX},
                            {u"画面のマウスの縦", FunctionScreenMouseY},
                            {u"フォント一覧", FunctionFontList},
                            {u"貼り付け", FunctionPaste},
                            {u"Orvのバージョン", FunctionEngineVersion},
                            {u"Orvの最終更新日", FunctionEngineDate},
                            {u"実行形式", FunctionRunMode},
                            {u"エラーメッセージ", FunctionErrorMessage},
                            {u"エラー番号", FunctionErrorNumber},
                            {u"エラーファイル", FunctionErrorFile},
                            {u"エラー行", FunctionErrorLine},
                        });
  BindMessageChannel(engine);
}

}  // namespace orv
