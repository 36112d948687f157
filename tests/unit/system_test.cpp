// System, shell and processes: command lines, starting and waiting for programs, the
// environment, the desktop through the front end, shutting down through a fake, and the
// message channel between two engines.
#include "library/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/evaluate.h"
#include "core/restrictions.h"
#include "library/libraries.h"
#include "library/message_channel.h"
#include "library/system_power.h"
#include "library/system_processes.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"
#include "ui/headless_ui.h"
#include "util/dates.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orv {
namespace {

using test_support::TempFolder;

namespace fs = std::filesystem;

// Returns the whole file as one string; a file that cannot be opened reads as empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
  std::string name;
  // Value before the change, or empty when the variable was unset at that point.
  std::optional<std::string> old;
  // Passing nullptr removes the variable for the rest of the test.
  ScopedEnv(const std::string& n, const char* value) : name(n) {
    if (const char* v = std::getenv(n.c_str())) old = v;
    if (value)
      ::setenv(n.c_str(), value, 1);
    else
      ::unsetenv(n.c_str());
  }
  // Puts back the recorded value, or unsets a variable that did not exist before.
  ~ScopedEnv() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

// ---- command lines ----

TEST(SystemCommandLine, SplitsAtBlanksAndGroupsQuotedWords) {
  // Blanks and tabs separate words. Quotes group words and may sit inside a word, "" inside quotes
  // is one literal quote, and an empty quoted pair is an empty word. A full-width blank never
  // separates, an unquoted path containing a blank splits in two, and blank input has no words.
  struct Case {
    const char16_t* text;
    TextList words;
  } cases[] = {
      {u"notepad.exe", {u"notepad.exe"}},
      {u"  ls   -l\t/tmp  ", {u"ls", u"-l", u"/tmp"}},
      {uR"(editor "My Documents/a b.txt" -n)", {u"editor", u"My Documents/a b.txt", u"-n"}},
      {uR"(echo "say ""hi""")", {u"echo", uR"(say "hi")"}},
      {uR"(a"b c"d e)", {u"ab cd", u"e"}},
      {uR"(prog "" x)", {u"prog", u"", u"x"}},
      {u"表示 日本語の名前.txt 「引数」", {u"表示", u"日本語の名前.txt", u"「引数」"}},
      // A full-width blank belongs to the word, as in Japanese file names.
      {u"開く 春　夏.txt", {u"開く", u"春　夏.txt"}},
      {uR"(C:\Program Files\x.exe)", {uR"(C:\Program)", uR"(Files\x.exe)"}},
      {u"", {}},
      {u"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.words) << toUtf8(c.text);
}

TEST(SystemCommandLine, PlansProgramsDocumentsAndAddresses) {
  TempFolder dir;
  const std::string doc = dir.file("メモ 1.txt");
  std::ofstream(doc) << "x";
  // An existing file named with blanks is one document, quoted or not.
  Launch document = PlanLaunch(fromUtf8(doc));
  // An existing file is handed to xdg-open, with the whole path as one argument even though it
  // contains a blank.
  EXPECT_EQ(document.problem, Launch::None);
  EXPECT_EQ(document.argv, (std::vector<std::string>{"xdg-open", doc}));
  // A document takes no arguments of its own.
  EXPECT_EQ(PlanLaunch(fromUtf8("\"" + doc + "\" more")).problem, Launch::NotAProgram);
  Launch address = PlanLaunch(u"https://example.org/a b");
  // An address is also one argument, blank included.
  EXPECT_EQ(address.argv, (std::vector<std::string>{"xdg-open", "https://example.org/a b"}));
  Launch program = PlanLaunch(u"sh -c \"echo 1\"");
  EXPECT_EQ(program.argv, (std::vector<std::string>{"sh", "-c", "echo 1"}));
  // Windows paths among the arguments become paths of this system; options stay.
  Launch paths = PlanLaunch(uR"(sh C:\tmp\a.txt /s c:x)");
  // Windows-style paths pass through toSystemPath, while "/s" and "c:x" are left unchanged.
  EXPECT_EQ(paths.argv,
            (std::vector<std::string>{"sh", toSystemPath(uR"(C:\tmp\a.txt)"), "/s", "c:x"}));
  // Windows-only utilities are recognised in any letter case.
  EXPECT_EQ(PlanLaunch(u"defrag.exe").problem, Launch::NoLinuxProgram);
  EXPECT_EQ(PlanLaunch(u"SCANDSKW.EXE").problem, Launch::NoLinuxProgram);
  EXPECT_EQ(PlanLaunch(u"  ").problem, Launch::Empty);
}

// ---- starting programs ----

TEST(SystemStart, StartAndWaitRunsTrueAndGivesItsProcessId) {
  ScriptHarness h;
  h.run("「/bin/true」を起動して待");
  EXPECT_TRUE(h.ui.errors.empty());
  // The answer holds the started program's process id, which is positive.
  EXPECT_GT(ToNumber(h.engine->TheAnswer.text()), 0);
}

// The child sleeps one second before writing, so finding the file complete straight after run
// shows that the script waited.
TEST(SystemStart, StartAndWaitWaitsForTheProgramToEnd) {
  TempFolder dir;
  const std::string out = dir.file("written by child.txt");
  ScriptHarness h;
  h.run("「sh -c \"sleep 1; echo 済み > '" + out + "'\"」を起動して待");
  EXPECT_TRUE(h.ui.errors.empty());
  // The script went on only after the program had written its file.
  EXPECT_EQ(readFile(out), "済み\n");
}

TEST(SystemStart, StartedProgramsSeeTheEnvironment) {
  TempFolder dir;
  const std::string out = dir.file("env.txt");
  ScopedEnv env("ORV_SYSTEM_TEST", "値 with blanks");
  ScriptHarness h;
  // Inside quotes, "" stands for one quote.
  h.run("「sh -c \"printf %s \"\"$ORV_SYSTEM_TEST\"\" > '" + out + "'\"」を起動して待");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(readFile(out), "値 with blanks");
}

TEST(SystemStart, StartedProgramsGetNoneOfOurOpenFiles) {
  TempFolder dir;
  const std::string out = dir.file("fd.txt");
  int fd = ::open("/dev/null", O_RDONLY);  // inheritable, as a careless opener leaves it
  ASSERT_GE(fd, 0);
  // dup2 gives descriptor 57 no close-on-exec flag. The child looks for /proc/self/fd/57, and the
  // test expects it to be absent there.
  ASSERT_EQ(::dup2(fd, 57), 57);
  ScriptHarness h;
  h.run("「sh -c \"if [ -e /proc/self/fd/57 ]; then echo open; else echo closed; fi > " + out +
        "\"」を起動して待");
  ::close(57);
  ::close(fd);
  EXPECT_EQ(readFile(out), "closed\n");
}

TEST(SystemStart, MissingProgramReportsNotFound) {
  ScriptHarness h;
  h.run("「orvanta-no-such-program --flag」を起動");
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{201});
  // Only the program word appears in the message, not its arguments.
  EXPECT_EQ(h.errorFirstLines()[0], u"orvanta-no-such-programが見つかりません。");
}

// The file has its execute bits set but holds no valid program or script header, which gives error
// 209.
TEST(SystemStart, FileThatIsNoProgramReportsNotAProgram) {
  TempFolder dir;
  const std::string junk = dir.file("junk");
  std::ofstream(junk) << "\x7f\x01\x02 not a program";
  ::chmod(junk.c_str(), 0755);
  ScriptHarness h;
  h.run("「" + junk + "」を起動");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{209});
}

// PATH is narrowed to the temporary folder, so the accessory name finds the script named gedit
// there. The script overwrites the record on each launch, so only the second launch's arguments
// remain, with the quoted name and its blank arriving as one argument. The calculator name finds
// nothing on this PATH and gives 201.
TEST(SystemStart, AccessoryNamesStartTheInstalledLinuxProgram) {
  // A folder on PATH holds a stand-in text editor that writes down its arguments.
  TempFolder bin;
  const std::string record = bin.file("arguments.txt");
  const std::string editor = bin.file("gedit");
  std::ofstream(editor) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << record << "'\n";
  ::chmod(editor.c_str(), 0755);
  ScopedEnv path("PATH", bin.path.c_str());
  ScriptHarness h;
  h.run("メモ帳を起動して待\n「メモ帳 \"日本語 の.txt\" -n」を起動して待");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(readFile(record), "日本語 の.txt|-n|");
  h.run("「電卓」を起動");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{201});
}

// The narrowed PATH holds no xdg-open at first, so the document fails with 209. The opener added
// later appends (>>), so the record shows the document and then the address, each as one argument
// with & kept.
TEST(SystemStart, DocumentsAndAddressesGoToTheDesktopOpener) {
  TempFolder bin;
  const std::string record = bin.file("opened.txt");
  const std::string document = bin.file("報告 書.txt");
  std::ofstream(document) << "x";
  ScopedEnv path("PATH", bin.path.c_str());
  ScriptHarness h;
  // Without an opener a document cannot be opened, and the script is told so.
  h.run("「" + document + "」を起動");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{209});

  const std::string opener = bin.file("xdg-open");
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << record << "'\n";
  ::chmod(opener.c_str(), 0755);
  ScriptHarness h2;
  h2.run("「" + document + "」を起動して待\n「https://example.org/?q=1&r=2」を起動して待");
  EXPECT_TRUE(h2.ui.errors.empty());
  EXPECT_EQ(readFile(record), document + "|https://example.org/?q=1&r=2|");
}

// Each name without a Linux counterpart gives 999, and the message names the Windows program in
// lower case.
TEST(SystemStart, AccessoryWithoutLinuxCounterpartIsAClearError) {
  ScriptHarness h;
  h.run("「デフラグ」を起動\nスキャンディスクを起動");
  ASSERT_EQ(h.errorNumbers(), (std::vector<int>{999, 999}));
  EXPECT_NE(h.ui.errors[0].text.find(u"defrag.exe"), Text::npos);
  EXPECT_NE(h.ui.errors[1].text.find(u"scandskw.exe"), Text::npos);
}

// Setting "2" blocks system operations: error 99 is reported and the child never writes its file.
TEST(SystemStart, RestrictedSystemOperationsStartNothing) {
  TempFolder dir;
  const std::string out = dir.file("never.txt");
  ScriptHarness h;
  ReadProtectionSetting(*h.engine, MakeProtectionSetting(u"2"));
  h.run("「sh -c \"echo x > " + out + "\"」を起動して待");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{99});
  EXPECT_FALSE(fs::exists(out));
}

// ---- environment, system, engine ----

TEST(SystemInfo, EnvironmentVariablesRoundTrip) {
  ScopedEnv set("ORV_SYSTEM_VALUE", "日本語 value");
  ScopedEnv unset("ORV_SYSTEM_UNSET", nullptr);
  ScriptHarness h;
  EXPECT_EQ(h.eval("環境変数(「ORV_SYSTEM_VALUE」)"), u"日本語 value");
  // An unset variable gives empty text.
  EXPECT_EQ(h.eval("環境変数(「ORV_SYSTEM_UNSET」)"), u"");
}

TEST(SystemInfo, SystemAndEngineAnswers) {
  ScriptHarness h;
  Text version = h.eval("ウィンドウズのバージョン");
  EXPECT_NE(version.find(u'.'), Text::npos);
  EXPECT_TRUE(IsNumber(h.eval("ウィンドウズのビルド番号")));
  EXPECT_TRUE(startsWith(h.eval("ウィンドウズの種類"), u"Linux"));
  EXPECT_EQ(h.eval("Orvのバージョン"), fromUtf8(ORVANTA_VERSION "." ORVANTA_REVISION));
  EXPECT_TRUE(ParseDateText(h.eval("Orvの最終更新日")).has_value());
  struct Mode {
    int mode;
    const char16_t* text;
  } modes[] = {{kNoHost, u"OrvA"},
               {kDebugHost, u"エディタ"},
               {kEngineFile, u"Orvファイル"},
               {kPackaged, u"実行ファイル"},
               {7, u""}};
  for (const Mode& m : modes) {
    // Each run mode maps to its own text, and an unknown mode such as 7 gives empty text.
    h.engine->runMode = m.mode;
    EXPECT_EQ(h.eval("実行形式"), m.text);
  }
  h.engine->runMode = kNoHost;
  // Another copy of this test program may run beside it, so only the host's flag is sure.
  h.engine->hostRunning = true;
  // The host flag alone makes this answer "1".
  EXPECT_EQ(h.eval("起動中"), u"1");
}

TEST(SystemInfo, LastErrorFunctions) {
  ScriptHarness h;
  h.run("Ａは1\n「orvanta-missing」を起動");
  EXPECT_EQ(h.eval("エラー番号"), u"201");
  EXPECT_EQ(h.eval("エラー行"), u"2");
  EXPECT_EQ(h.eval("エラーファイル"), u"test.orv");
  EXPECT_TRUE(startsWith(h.eval("エラーメッセージ"), u"orvanta-missingが見つかりません。"));
}

// A front end with a desktop to ask.
class DesktopUi : public FakeUi {
 public:
  Size screenSize() const override { return {1920, 1080}; }
  Point cursorPosition() const override { return {12, 34}; }
  TextList topLevelWindowTitles() const override { return {u"エディタ", u"", u"a,b"}; }
  // 300 characters, longer than the 255 the title function returns.
  Text activeWindowTitle() const override { return Text(300, u'x'); }
  TextList fontNames() const override {
    // The '@'-prefixed name is a vertical-writing variant of the font that follows it.
    return {u"@ＭＳ ゴシック", u"ＭＳ ゴシック", u"IPAGothic"};
  }
  Text clipboardText() const override { return u"貼る"; }
};

// The engine is built directly on DesktopUi, and OpenLibraries registers the functions before any
// evaluation. The font list leaves out the '@' name, and the title comes back cut to 255
// characters.
TEST(SystemDesktop, FunctionsAskTheFrontEnd) {
  DesktopUi ui;
  Orv engine(ui);
  OpenLibraries(engine);
  auto eval = [&](const char* e) { return Evaluate(engine, fromUtf8(e)); };
  EXPECT_EQ(eval("画面の幅"), u"1920");
  EXPECT_EQ(eval("画面の高さ"), u"1080");
  EXPECT_EQ(eval("画面のマウスの横"), u"12");
  EXPECT_EQ(eval("画面のマウスの縦"), u"34");
  EXPECT_EQ(eval("マウスの横"), u"0");
  // Untitled windows are left out; the array form escapes the comma.
  EXPECT_EQ(eval("起動中プログラム一覧"), u"エディタ,a{**}b");
  EXPECT_EQ(eval("アクティブウィンドウの名前").size(), 255u);
  EXPECT_EQ(eval("フォント一覧"), u"ＭＳ ゴシック,IPAGothic");
  EXPECT_EQ(eval("貼り付け"), u"貼る");
}

// The headless front end reports an 800×600 screen and no windows, and keeps a clipboard of its
// own that the engine reads back. Its font names come sorted, with no two equal names side by
// side.
TEST(SystemDesktop, HeadlessFrontEndHasAFixedScreenAndItsOwnClipboard) {
  HeadlessUi ui(stdout, stderr, stdin);
  EXPECT_EQ(ui.screenSize().width, 800);
  EXPECT_EQ(ui.screenSize().height, 600);
  EXPECT_TRUE(ui.topLevelWindowTitles().empty());
  EXPECT_TRUE(ui.setClipboardText(u"写し"));
  Orv engine(ui);
  OpenLibraries(engine);
  EXPECT_EQ(Evaluate(engine, u"貼り付け"), u"写し");
  TextList fonts = ui.fontNames();
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
  EXPECT_EQ(std::adjacent_find(fonts.begin(), fonts.end()), fonts.end());
}

// ---- shutting down ----

class FakePower : public PowerControl {
 public:
  // Each requested action, in request order.
  std::vector<PowerAction> actions;
  // Returned from every perform; an empty value lets the command pass without error, while
  // non-empty text is reported as error 999.
  Text refusal;
  Text perform(PowerAction action) override {
    actions.push_back(action);
    return refusal;
  }
};

struct PowerFixture : ::testing::Test {
  std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
  // Installs the fake before each test and clears it again afterwards.
  void SetUp() override { SetPowerControl(power); }
  void TearDown() override { SetPowerControl(nullptr); }
};

// Five commands give five actions, in order.
TEST_F(PowerFixture, CommandsReachThePowerControl) {
  ScriptHarness h;
  h.run(
      "ウィンドウズを再起動\nウィンドウズをログオフ\nウィンドウズを強制終了\n"
      "ウィンドウズをスタンバイ\nウィンドウズを終了");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(power->actions, (std::vector<PowerAction>{
                                PowerAction::Reboot, PowerAction::LogOff, PowerAction::ForceLogOff,
                                PowerAction::Suspend, PowerAction::PowerOff}));
}

// Only the system as object reaches the power control; any other object, or none at all, does
// nothing and reports nothing.
TEST_F(PowerFixture, AnythingButTheSystemDoesNothing) {
  ScriptHarness h;
  h.run("パソコンを再起動\n「ウィンドウ」をログオフ\n再起動");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_TRUE(power->actions.empty());
}

TEST_F(PowerFixture, RestrictionOfSystemOperationsIsRespected) {
  ScriptHarness h;
  ReadProtectionSetting(*h.engine, MakeProtectionSetting(u"2"));
  h.run("ウィンドウズを再起動\nウィンドウズをスタンバイ");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{99, 99}));
  EXPECT_TRUE(power->actions.empty());

  // With confirmation, only the statement the user answers Yes to runs.
  ScriptHarness asked;
  // Setting "23" asks before each operation, and boxAnswers are used in order: No for the reboot,
  // Yes for the standby.
  ReadProtectionSetting(*asked.engine, MakeProtectionSetting(u"23"));
  asked.ui.boxAnswers = {kNo, kYes};
  asked.run("ウィンドウズを再起動\nウィンドウズをスタンバイ");
  EXPECT_EQ(power->actions, std::vector<PowerAction>{PowerAction::Suspend});
}

TEST_F(PowerFixture, SystemRefusalIsReportedNotHidden) {
  power->refusal = u"Access denied";
  ScriptHarness h;
  h.run("ウィンドウズを再起動");
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{999});
  EXPECT_NE(h.ui.errors[0].text.find(u"Access denied"), Text::npos);
}

// ---- the message channel ----

struct ChannelFixture : ::testing::Test {
  // Set to 0700 in SetUp before it becomes XDG_RUNTIME_DIR.
  TempFolder runtime;
  // Declared after runtime, so it is destroyed first and restores the variable before the folder
  // goes away.
  std::optional<ScopedEnv> env;
  void SetUp() override {
    ::chmod(runtime.path.c_str(), 0700);
    env.emplace("XDG_RUNTIME_DIR", runtime.path.c_str());
  }
  // Path of the file that carries the given channel's messages; a folder problem fails the test
  // with its text.
  std::string channelFile(TextView channel) {
    Text problem;
    auto folder = ChannelFolder(problem);
    EXPECT_TRUE(folder.has_value()) << toUtf8(problem);
    return ChannelFilePath(folder.value_or(""), channel);
  }
  // Delivers events to `h` until it has shown `count` messages or a generous limit passes.
  static void deliverUntil(ScriptHarness& h, size_t count) {
    // At most 400 rounds of 5 ms, about two seconds, stopping as soon as count messages have been
    // shown.
    for (int i = 0; i < 400 && h.ui.messages.size() < count; ++i) {
      h.engine->deliverEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Keeps a run's state (procedures, the open channel) after it ends.
  static void runKept(ScriptHarness& h, std::string_view program) {
    h.engine->Run(script(program), 0, u"", -1);
  }
};

// Opens the channel テスト with 届いた as its procedure, which shows the received message; the sender
// reuses this script so that both sides share one channel.
const char* kReceiver =
    "「通信」を届いたへ「テスト」で開始\n"
    "手順は　届いた\n"
    "  プログラム間メッセージを表示\n"
    "終わり\n";

TEST_F(ChannelFixture, TwoEnginesTalkAndEachMessageArrivesOnce) {
  ScriptHarness receiver, sender;
  runKept(receiver, kReceiver);
  runKept(sender, std::string(kReceiver) + "「こんにちは」を送信\n");
  EXPECT_TRUE(sender.ui.errors.empty());

  deliverUntil(receiver, 1);
  EXPECT_EQ(receiver.ui.output(), u"こんにちは\n");
  EXPECT_EQ(receiver.eval("プログラム間メッセージ"), u"こんにちは");

  // Neither the receiver again nor the sender itself gets the same message.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // After another 30 ms, a second delivery on both sides must bring nothing new.
  receiver.engine->deliverEvents();
  sender.engine->deliverEvents();
  EXPECT_EQ(receiver.ui.messages.size(), 1u);
  EXPECT_TRUE(sender.ui.messages.empty());

  // The answer goes the other way.
  runKept(receiver, std::string(kReceiver) + "「元気です」を送信\n");
  // The kept receiver runs again with a send added, and the sender hears it.
  deliverUntil(sender, 1);
  EXPECT_EQ(sender.ui.output(), u"元気です\n");
}

TEST_F(ChannelFixture, OtherChannelsAreNotHeard) {
  ScriptHarness receiver, sender;
  runKept(receiver, kReceiver);
  // Sending on a channel with a different name reaches no one listening on テスト.
  sender.run("「通信」を届いたへ「別の通信」で開始\n「聞こえない」を送信\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  receiver.engine->deliverEvents();
  EXPECT_TRUE(receiver.ui.messages.empty());
}

TEST_F(ChannelFixture, MessageFilesOpenToOthersOrOwnedByOthersAreRefused) {
  ScriptHarness receiver, sender;
  runKept(receiver, kReceiver);
  sender.run("「通信」を届いたへ「テスト」で開始\n「秘密」を送信\n");
  const std::string file = channelFile(u"テスト");
  // A 0644 message file is readable by others, and the receiver refuses it.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  receiver.engine->deliverEvents();
  EXPECT_TRUE(receiver.ui.messages.empty());

  if (::geteuid() == 0) {  // only root can give a file away
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Handing the file to uid 65534 makes it someone else's, which is also refused; the owner is
    // then set back to 0, root's own uid.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    receiver.engine->deliverEvents();
    EXPECT_TRUE(receiver.ui.messages.empty());
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  }
  // The same file, closed to others and ours again, is read.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // After both refusals the message is still waiting and is now delivered.
  deliverUntil(receiver, 1);
  EXPECT_EQ(receiver.ui.output(), u"秘密\n");
}

TEST_F(ChannelFixture, FolderOpenToOthersIsRefused) {
  Text problem;
  auto folder = ChannelFolder(problem);
  ASSERT_TRUE(folder.has_value());
  // With the folder at 0755, opening the channel fails with 999, and ChannelFolder itself then
  // finds no usable folder.
  ASSERT_EQ(::chmod(folder->c_str(), 0755), 0);
  ScriptHarness h;
  h.run("「通信」を届いたへ「テスト」で開始");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{999});
  EXPECT_FALSE(ChannelFolder(problem).has_value());
}

TEST_F(ChannelFixture, SendingWithTheChannelOffWarns) {
  ScriptHarness h;
  h.run("「こんにちは」を送信");
  // Sending with no open channel shows a warning message and records no error.
  ASSERT_EQ(h.ui.messages.size(), 1u);
  EXPECT_EQ(h.ui.messages[0].text, u"Orvantaプログラム間通信が有効ではありません。");
  EXPECT_EQ(h.ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST_F(ChannelFixture, WaitingWakesForAMessageAndTheProcedureCanEndTheRun) {
  ScriptHarness receiver;
  // Another program sends while this one waits; its procedure ends the wait.
  std::thread other([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The other thread opens its own channel after 100 ms and sends; an empty return means the
    // send went through. The wait wakes for it and the procedure ends the run, so the text after
    // the wait never shows.
    MessageChannel channel(u"テスト", u"");
    EXPECT_EQ(channel.send(u"起きて"), u"");
  });
  receiver.run(
      "「通信」を届いたへ「テスト」で開始\n"
      "待機\n"
      "「待機の後」を表示\n"
      "手順は　届いた\n"
      "  プログラム間メッセージを表示\n"
      "  終了\n"
      "終わり\n");
  other.join();
  EXPECT_EQ(receiver.ui.output(), u"起きて\n");
  // The run's end closed the channel.
  EXPECT_EQ(receiver.engine->messageChannel, nullptr);
}

TEST_F(ChannelFixture, WaitingForAProgramReceivesMessages) {
  // The started program ends once the receiving procedure has run during the wait (or
  // gives up after ten seconds, so a broken wait fails instead of hanging).
  TempFolder dir;
  const std::string flag = dir.file("received");
  MessageChannel other(u"テスト", u"");
  // The message is sent before the receiver opens the channel and is still delivered during the
  // wait.
  ASSERT_EQ(other.send(u"届いた"), u"");
  ScriptHarness receiver;
  // The child polls up to 500 × 0.02 s = 10 s for the flag, which the procedure creates. The child
  // then ends, the wait finishes, and the text after it is shown.
  receiver.run(
      "「通信」を届いたへ「テスト」で開始\n"
      "「sh -c \"i=0; while [ ! -e " +
      flag +
      " ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\"」を起動して待\n"
      "「待った後」を表示\n"
      "手順は　届いた\n"
      "  プログラム間メッセージを表示\n"
      "  「touch " +
      flag +
      "」を起動して待\n"
      "終わり\n");
  EXPECT_TRUE(receiver.ui.errors.empty());
  EXPECT_EQ(receiver.ui.output(), u"届いた\n待った後\n");
  EXPECT_TRUE(fs::exists(flag));
}

}  // namespace
}  // namespace orv
