// Declarations, native calls, plug-in kinds, included scripts and text run as statements.
#include "library/declarations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/dictionary.h"
#include "core/variables.h"
#include "library/native_calls.h"
#include "library/native_structures.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"
#include "util/scrambled_script.h"
#include "util/serialize.h"

namespace orv {
namespace {

using test_support::TempFolder;

// The test library, named as a script names it.
const std::string kFixture = ORVANTA_NATIVE_FIXTURE;

// 「<the fixture>の<routine>」
std::string routine(const std::string& name) {
  return "「" + kFixture + "の" + name + "」";
}

std::string run(ScriptHarness& h, const std::string& program) {
  return toUtf8(h.run(program));
}

Text variable(ScriptHarness& h, const char* name) {
  return GetVariable(*h.engine, fromUtf8(name), {});
}

// ---- native calls ----

TEST(NativeCalls, NumbersPointersAndTexts) {
  struct Case {
    std::string setup;     // assignments before the call
    std::string call;      // routine and argument list
    std::string answer;    // それ after the call
    std::string variable;  // a variable to read afterwards ("" for none)
    std::string value;     // its value
  };
  const Case cases[] = {
      {"a＝3\nb＝-40", routine("fixture_add") + "で a、bを呼び出せ", "-37", "a", "3"},
      // Numbers beyond the signed range pass their 32 bits, as flags and handles do.
      {"a＝4294967295", routine("fixture_negate") + "で aを呼び出せ", "1", "", ""},
      // "*": the routine writes through the pointer; the mark may stand before a plain
      // variable's name.
      {"n＝9", routine("fixture_store_five") + "で *nを呼び出せ", "9", "n", "5"},
      {"n＝「12」", routine("fixture_store_five") + "で ＊nを呼び出せ", "12", "n", "5"},
      // Texts are handed over in CP932: 日本 is four bytes there.
      {"t＝「日本」", routine("fixture_length") + "で tを呼び出せ", "4", "t", "日本"},
      // One pair of 「」 in the value is not part of the text.
      {"t＝「「abc」」", routine("fixture_length") + "で tを呼び出せ", "3", "t", "「abc」"},
      // A filled buffer reads back up to the first NUL, through CP932.
      {"t＝「abcdefgh」", routine("fixture_fill") + "で tを呼び出せ", "6", "t", "filled"},
      {"t＝「xxxx」", routine("fixture_fill_japanese") + "で tを呼び出せ", "4", "t", "日本"},
      // "#": the bytes of a byte array, read back with the same length.
      {"#b＝「1,2,250」\nc＝3", routine("fixture_bump_bytes") + "で #b、cを呼び出せ", "253", "#b",
       "2,3,251"},
      // A routine without arguments.
      {"", routine("fixture_record_size") + "で呼び出せ", "41", "", ""},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    run(h, c.setup + "\n" + c.call);
    EXPECT_TRUE(h.errorNumbers().empty()) << c.call;
    EXPECT_EQ(toUtf8(h.engine->TheAnswer.text()), c.answer) << c.call;
    if (!c.variable.empty()) {
      EXPECT_EQ(toUtf8(variable(h, c.variable.c_str())), c.value) << c.call;
    }
  }
}

TEST(NativeCalls, StructuresRoundTrip) {
  ScriptHarness h;
  run(h,
      "内側を 「value=long」で 辞書初期化\n"
      "「41」を 内側の「value」へ 辞書保存\n"
      "記録を 「x=long,y=int,$name=12,%ratio=double,!scale=float,#raw=3,@inner=8」で 辞書初期化\n"
      "「21」を 記録の「x」へ 辞書保存\n"
      "「-3」を 記録の「y」へ 辞書保存\n"
      "「名前」を 記録の「$name」へ 辞書保存\n"
      "「0.25」を 記録の「%ratio」へ 辞書保存\n"
      "「1,2,3」を 記録の「#raw」へ 辞書保存\n"
      "内側を 記録の「@inner」へ 辞書保存\n" +
          routine("fixture_update_record") + "で @記録を呼び出せ");
  EXPECT_TRUE(h.errorNumbers().empty());
  // The routine saw x + y + the byte length of the CP932 name (4).
  EXPECT_EQ(h.engine->TheAnswer.text(), u"22");
  Text record = variable(h, "記録");
  EXPECT_EQ(DictGet(record, u"x"), u"42");
  EXPECT_EQ(DictGet(record, u"y"), u"-7");
  EXPECT_EQ(DictGet(record, u"$name"), u"changed");
  EXPECT_EQ(DictGet(record, u"%ratio"), u"1");
  EXPECT_EQ(DictGet(record, u"!scale"), u"2.5");
  EXPECT_EQ(DictGet(record, u"#raw"), u"11,12,13");
  EXPECT_EQ(DictGet(DictGet(record, u"@inner"), u"value"), u"141");
  // The bookkeeping entries stay as they were.
  EXPECT_EQ(DictGet(record, u"__Total"), u"41");
  EXPECT_EQ(DictGet(record, u"__Size"), u"4,2,12,8,4,3,8");
}

TEST(NativeCalls, ErrorsAndNoCall) {
  struct Case {
    std::string program;
    std::vector<int> errors;
    std::string firstLine;  // the first line of the first error
  };
  const std::string missingLibrary = "「no_such_library.dllのf」で呼び出せ";
  const Case cases[] = {
      {missingLibrary, {601}, "DLLファイル　no_such_library.dllが見つかりません。"},
      {routine("no_such_routine") + "で呼び出せ",
       {602},
       "DLL関数　no_such_routineが見つかりません。"},
      // Every argument must be a variable; a missing one stops the call.
      {"n＝1\n" + routine("fixture_store_five") + "で *n、無いを呼び出せ", {35}, ""},
      {"a＝1\n" + routine("fixture_add") + "で a、「2」を呼び出せ", {35}, ""},
      // A number that 32 bits cannot hold.
      {"a＝5000000000\n" + routine("fixture_negate") + "で aを呼び出せ", {11}, ""},
      // A dictionary that is not a structure, and fields that cannot hold their values
      // (the routine called would ignore its argument).
      {"@s＝「a=1」\n" + routine("fixture_record_size") + "で @sを呼び出せ",
       {90},
       "この辞書は、構造体として利用できません。"},
      {"sを 「@p=4」で 辞書初期化\n" + routine("fixture_record_size") + "で @sを呼び出せ",
       {41},
       "構造体の項目「@p」を正しく指定してください。"},
      {"sを 「y=int」で 辞書初期化\n「70000」を sの「y」へ 辞書保存\n" +
           routine("fixture_record_size") + "で @sを呼び出せ",
       {11},
       ""},
      {"n＝1\n「" + kFixture + "」で *nを呼び出せ", {35}, ""},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    h.engine->TheAnswer = Text(u"before");
    run(h, c.program);
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.program;
    if (!c.firstLine.empty() && !h.errorFirstLines().empty()) {
      EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), c.firstLine) << c.program;
    }
  }
  // Nothing was called: the "*" variable before the missing one kept its value.
  ScriptHarness h;
  run(h, "n＝1\n" + routine("fixture_store_five") + "で *n、無いを呼び出せ");
  EXPECT_EQ(variable(h, "n"), u"1");
}

// A direct native call can do anything (run a shell command, delete the settings), so it
// is a system operation: refused while system operations are restricted, asked about in
// confirmation mode, and nothing at all while the restriction switch is on. Routines
// made procedures by 宣言 are calls like any other.
TEST(NativeCalls, AreSystemOperationsUnderTheRestrictions) {
  TempFolder t;
  const std::string marker = (t.path / "ran").string();
  const std::string shell = "c＝「touch " + marker + "」\n";
  struct Case {
    const char* name;
    unsigned categories;
    std::string restrictionSwitch;
    std::deque<int> answers;
    std::string call;
    bool runs;
    std::vector<int> errors;
  };
  const std::string direct = shell + "「libc.so.6のsystem」で cを呼び出せ";
  const std::string declared = shell + "「libc.so.6のsystem」を「シェル（c）」として宣言\nシェル c";
  const Case cases[] = {
      {"unrestricted", 0, "!", {}, direct, true, {}},
      {"system operations", 1u << 2, "!", {}, direct, false, {99}},
      {"declared", 0, "!", {}, declared, true, {}},
      {"declared and restricted", 1u << 2, "!", {}, declared, false, {99}},
      {"every category", 0b0111, "!", {}, direct, false, {99}},
      {"confirmed", (1u << 2) | (1u << 3), "!", {kYes}, direct, true, {}},
      {"declined", (1u << 2) | (1u << 3), "!", {kNo}, direct, false, {}},
      {"switch", 0, "0", {}, direct, false, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(marker);
    ScriptHarness h;
    const Text switchValue = fromUtf8(c.restrictionSwitch);
    h.engine->readRestrictionSettings = [switchValue] {
      return std::pair<Text, Text>(u"", switchValue);
    };
    h.engine->restrictedCategories = c.categories;
    h.ui.boxAnswers = c.answers;
    run(h, c.call);
    EXPECT_EQ(std::filesystem::exists(marker), c.runs) << c.name;
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.name;
  }
}

TEST(NativeCalls, LibraryNamesAsScriptsWriteThem) {
  struct Case {
    const char* name;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {"x.dll", {"/s/libx.so", "/s/x.so", "libx.so", "x.so"}},
      {"X.DLL", {"/s/libX.so", "/s/X.so", "libX.so", "X.so"}},
      {"m", {"/s/m", "/s/libm.so", "/s/m.so", "m", "libm.so", "m.so"}},
      {"libz.so.1", {"/s/libz.so.1", "libz.so.1"}},
      // A folder is looked in alone, relative to the script's folder.
      {"sub\\y.dll", {"/s/sub/liby.so", "/s/sub/y.so"}},
      {"/opt/lib/z.so", {"/opt/lib/z.so"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LibraryCandidates(fromUtf8(c.name), "/s"), c.candidates) << c.name;
}

TEST(NativeCalls, DllNamesFindLibrariesInTheScriptsFolder) {
  TempFolder folder;
  std::filesystem::copy_file(kFixture, folder.file("libmine.so"));
  folder.write("main.orv", "a＝2\nb＝5\n「mine.dllのfixture_add」で a、bを呼び出せ\nそれを表示\n");
  ScriptHarness h;
  h.engine->RunFile(fromUtf8(folder.file("main.orv")), 0, 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "7\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

// ---- structures in memory ----

TEST(NativeStructures, FieldsStayInsideTheirBounds) {
  // $t holds 5 bytes and its NUL: "ab日本" is 6 bytes in CP932, so 本 is left out whole.
  Text dictionary =
      u"$t=ab日本\r\nn=-2\r\nu=65535\r\n__Keys=$t,n,u\r\n__Size=6,2,2\r\n__Type=,,\r\n"
      u"__Total=10";
  StructureProblem problem;
  auto block = StructureBlock::Build(dictionary, problem);
  ASSERT_TRUE(block) << problem.kind;
  ASSERT_EQ(block->size(), 10u);
  const unsigned char expected[] = {'a', 'b', 0x93, 0xFA, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(block->data(), expected, sizeof expected), 0);
  // Read back: the text as far as it went, 65535 as the signed number its bytes hold.
  Text back = block->ReadBack();
  EXPECT_EQ(DictGet(back, u"$t"), u"ab日");
  EXPECT_EQ(DictGet(back, u"n"), u"-2");
  EXPECT_EQ(DictGet(back, u"u"), u"-1");
}

TEST(NativeStructures, LayoutProblems) {
  struct Case {
    const char16_t* dictionary;
    StructureProblem::Kind kind;
    const char16_t* field;
  };
  const Case cases[] = {
      {u"a=1", StructureProblem::kNotStructure, u""},
      {u"__Keys=a\r\n__Size=8\r\n__Total=4", StructureProblem::kOutsideBlock, u"a"},
      {u"@p=\r\n__Keys=@p\r\n__Size=4\r\n__Total=4", StructureProblem::kFieldTooSmall, u"@p"},
      {u"%d=1\r\n__Keys=%d\r\n__Size=4\r\n__Total=4", StructureProblem::kFieldTooSmall, u"%d"},
      {u"b=256\r\n__Keys=b\r\n__Size=1\r\n__Total=1", StructureProblem::kTooLarge, u"b"},
      {u"__Keys=\r\n__Total=1e12", StructureProblem::kTooLarge, u"__Total"},
  };
  for (const auto& c : cases) {
    StructureProblem problem;
    EXPECT_FALSE(StructureBlock::Build(c.dictionary, problem)) << toUtf8(c.dictionary);
    EXPECT_EQ(problem.kind, c.kind) << toUtf8(c.dictionary);
    EXPECT_EQ(problem.field, c.field) << toUtf8(c.dictionary);
  }
  // An empty pointer field is a null pointer, not a problem.
  StructureProblem problem;
  auto block = StructureBlock::Build(u"@p=\r\n__Keys=@p\r\n__Size=8\r\n__Total=8", problem);
  ASSERT_TRUE(block);
  void* p = reinterpret_cast<void*>(1);
  std::memcpy(&p, block->data(), sizeof p);
  EXPECT_EQ(p, nullptr);
}

// ---- 宣言 ----

TEST(Declare, RoutinesBecomeProcedures) {
  ScriptHarness h;
  std::string out = run(h, routine("fixture_add") + "を「足し算（p、q）」として宣言\n" +
                               routine("fixture_store_five") + "を「ファイブ（*v）」と宣言\n" +
                               routine("fixture_record_size") +
                               "を「大きさ」として宣言\n"
                               "足し算（10、20）を表示\n"
                               "n＝1\nファイブ n\n"
                               "nを表示\n"
                               "大きさ\nそれを表示\n");
  EXPECT_EQ(out, "30\n5\n41\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

TEST(Declare, RoutinesWithParticleParameters) {
  ScriptHarness h;
  std::string out = run(h, routine("fixture_add") +
                               "を「合わせる（［左］を、［右］へ）」として宣言\n"
                               "a＝7\n"
                               "aを 8へ 合わせる\nそれを表示\n");
  EXPECT_EQ(out, "15\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

TEST(Declare, AliasesAndTheirReplacement) {
  ScriptHarness h;
  std::string out = run(h,
                        "「表示」を「みせる」として宣言\n"
                        "「一」をみせる\n"
                        "「入れ」を「みせる」として宣言\n"
                        "「二」をxにみせる\n"
                        "xを表示\n"
                        "「表示」を「せつめい」とせんげん\n"
                        "「三」をせつめい\n");
  EXPECT_EQ(out, "一\n二\n三\n");
  EXPECT_TRUE(h.errorNumbers().empty());
  // A fresh run forgets the names the last one declared.
  run(h, "「四」をみせる\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{1});
  EXPECT_EQ(h.engine->commands.find(u"表示")->declared, false);
}

TEST(Declare, BuiltInNamesAreRefused) {
  const std::string cases[] = {
      "「表示」を「計算」として宣言",
      routine("fixture_add") + "を「表示（a、b）」として宣言",
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    run(h, c + "\n「1+1」を計算\nそれを表示\n");
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{605}) << c;
    EXPECT_EQ(toUtf8(h.ui.output()), "2\n") << c;
  }
}

TEST(Declare, NothingWhileTheRestrictionSwitchIsOn) {
  ScriptHarness h;
  h.engine->readRestrictionSettings = [] { return std::pair<Text, Text>(u"", u"0"); };
  run(h, "「表示」を「みせる」として宣言\n「x」をみせる\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{1});
  EXPECT_EQ(h.ui.output(), u"");
}

// ---- 利用 ----

TEST(Use, RegistersKindsOnce) {
  ScriptHarness h;
  run(h,
      "「Demo.Widget」を「部品」として利用\n"
      "「Other.Thing」を「部品」として利用\n"
      "「Mine.Mail」を「メール」として利用\n");
  ASSERT_NE(PluginKinds(*h.engine).find(u"部品"), nullptr);
  EXPECT_EQ(PluginKinds(*h.engine).find(u"部品")->Value(), u"Demo.Widget");
  EXPECT_EQ(PluginKinds(*h.engine).find(u"メール")->Value(), u"OrvExtra.MailClass");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{90, 90}));
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), "すでに同じ名前が利用されています。");
  // The next run starts from the preset kinds alone.
  run(h, "");
  EXPECT_EQ(PluginKinds(*h.engine).find(u"部品"), nullptr);
  EXPECT_NE(PluginKinds(*h.engine).find(u"ＣＰＵ"), nullptr);
}

// ---- 参照 ----

TEST(Include, ProceduresOfTheFileCanBeCalled) {
  TempFolder folder;
  folder.write("parts.orv",
               "手順は　挨拶\n  「こんにちは」を表示\n終わり\n"
               "手順は　倍（n）\n  n＊2で抜ける\n終わり\n"
               "手順は　壊れる\n  ほげほげ\n終わり\n");
  ScriptHarness h;
  std::string out = run(h, "「" + folder.file("parts.orv") +
                               "」を参照\n"
                               "挨拶\n"
                               "倍（21）を表示\n"
                               "壊れる\n"
                               "「" +
                               folder.file("parts") +
                               "」をさんしょう\n"
                               "挨拶\n");
  EXPECT_EQ(out, "こんにちは\n42\nこんにちは\n");
  // An error inside the included file names that file and its line.
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{1});
  EXPECT_NE(toUtf8(h.ui.errors[0].text).find("［parts.orv 8行目"), std::string::npos)
      << toUtf8(h.ui.errors[0].text);
}

TEST(Include, MissingAndScrambledFiles) {
  ScriptHarness h;
  run(h, "「/no/such/file.orv」を参照\n「/no/such/a.orx」を参照\n");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{201, 201}));
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), "/no/such/file.orvが見つかりません。");
}

TEST(Include, ScrambledFileIsReadInMemoryAndLeftAlone) {
  TempFolder folder;
  auto scrambled = ScrambleScript(u"手順は　挨拶\r\n  「やあ」を表示\r\n終わり");
  ASSERT_TRUE(scrambled);
  folder.write("parts.orx", *scrambled);
  ScriptHarness h;
  std::string out = run(h, "「" + folder.file("parts.orx") + "」を参照\n挨拶\n");
  EXPECT_EQ(out, "やあ\n");
  EXPECT_TRUE(h.errorNumbers().empty());
  EXPECT_EQ(folder.read("parts.orx"), *scrambled);
}

// ---- 日本語処理 ----

TEST(RunText, RunsStatementsAndGoesOn) {
  ScriptHarness h;
  std::string out = run(h,
                        "文＝「「一」を表示」＆改行＆「x＝5」＆改行＆「もし　x＝5　なら」＆改行＆"
                        "「「二」を表示」＆改行＆「もし終わり」\n"
                        "文を日本語処理\n"
                        "「「三」を表示。「四」を表示」をにほんごしょり\n"
                        "「x=［x］」を表示\n");
  EXPECT_EQ(out, "一\n二\n三\n四\nx=5\n");
  EXPECT_TRUE(h.errorNumbers().empty());
  // The text's own unit went with it.
  EXPECT_EQ(h.engine->state.units.size(), 1u);
}

TEST(RunText, InsideAProcedureAndWithJumps) {
  ScriptHarness h;
  std::string out = run(h,
                        "手順は　試す\n"
                        "  「「前」を表示」＆改行＆「後へ飛べ」＆改行＆「「飛ばす」を表示」＆改行＆"
                        "「後：」＆改行＆「「後」を表示」を日本語処理\n"
                        "  「続き」を表示\n"
                        "終わり\n"
                        "試す\n"
                        "「最後」を表示\n");
  EXPECT_EQ(out, "前\n後\n続き\n最後\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

TEST(RunText, ErrorsNameTheTextAndItsLine) {
  ScriptHarness h;
  std::string out = run(h, "「「一」を表示」＆改行＆「ほげ」を日本語処理\n「後」を表示\nふが\n");
  EXPECT_EQ(out, "一\n後\n");
  ASSERT_EQ(h.errorNumbers(), (std::vector<int>{1, 1}));
  EXPECT_NE(toUtf8(h.ui.errors[0].text).find("［日本語処理 2行目"), std::string::npos);
  // The program's own lines are counted as before.
  EXPECT_NE(toUtf8(h.ui.errors[1].text).find("［test.orv 3行目"), std::string::npos);
}

}  // namespace
}  // namespace orv
