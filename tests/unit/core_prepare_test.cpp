// Source preparation, classification and binding by particle.
#include <gtest/gtest.h>

#include "core/binding.h"
#include "core/dictionary.h"
#include "core/prepare.h"
#include "support/script_harness.h"
#include "util/encoding.h"

namespace orv {
namespace {

// One expected split: kind is a statement-kind constant, and verb, object and target are the
// expected record strings, empty where the record leaves the field empty.
struct ClassifyCase {
  const char* line;
  int kind;
  const char* verb;
  const char* object;
  const char* target;
};

TEST(Classify, EachStatementKind) {
  ScriptHarness h;
  // Spacing decides several kinds. A は 5 and A は、5 are assignments, but Aは5 is a command whose
  // verb is the whole line. もしA＝1なら, written without full-width spaces, is an assignment to もしA
  // rather than an if.
  const ClassifyCase cases[] = {
      {"A＝5", kAssignment, "A", "5", ""},
      {"A=5", kAssignment, "A", "5", ""},
      {"A は 5", kAssignment, "A", "5", ""},
      {"A は、5", kAssignment, "A", "5", ""},
      {"Aは5", kCommand, "Aは5", "", ""},
      {"ボタン1の文字は、「OK」", kObjectAssignment, "ボタン1の文字", "「OK」", ""},
      {"色は　赤", kPropertyAssignment, "色", "赤", ""},
      {"「AはB」を表示", kCommand, "表示", "「AはB」", ""},
      {"もし　A＝1　なら　B", kIf, "もし", "A＝1　なら　B", ""},
      {"もしA＝1なら", kAssignment, "もしA", "1なら", ""},
      {"ラベル1：", kLabel, "", "", ""},
      {"手順は　挨拶", kProcedureHeader, "", "", ""},
      {"終わり", kProcedureEnd, "", "", ""},
      {"終わり。", kJoined, "", "", ""},
      {"「りんご」を表示", kCommand, "表示", "「りんご」", ""},
      {"「A」を「B」へ 追加", kCommand, "追加", "「A」", "「B」"},
      {"「AをB」を表示", kCommand, "表示", "「AをB」", ""},
      {"A を、B に 入れ", kCommand, "入れ", "A", "B"},
      {"前へ　100", kCommand, "前へ", "100", "前"},
      {"前へ", kCommand, "前へ", "", "前"},
      {"表示 abc", kCommand, "表示", "abc", ""},
      {"待て　2", kCommand, "待て", "2", ""},
  };
  for (const auto& c : cases) {
    StatementRecord r = ClassifyStatement(fromUtf8(c.line), &h.engine->properties);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(toUtf8(r.verb), c.verb) << c.line;
    EXPECT_EQ(toUtf8(r.object), c.object) << c.line;
    EXPECT_EQ(toUtf8(r.target), c.target) << c.line;
  }
}

TEST(Binding, BothParticlesMarkedAndShareOneSlot) {
  StatementRecord r;
  r.text = r.marked = u"XにYへ送る";
  // Slots follow the order of the particle list, so slot 1 belongs to へ and slot 2 to に. Both
  // particles are marked, and both slots hold Y, the text between に and へ.
  BindParticles(r, {u"を", u"へ", u"に"});
  EXPECT_EQ(toUtf8(r.target), "Y");
  ASSERT_EQ(r.slots.size(), 3u);
  EXPECT_EQ(toUtf8(r.slots[1]), "Y");
  EXPECT_EQ(toUtf8(r.slots[2]), "Y");
  EXPECT_EQ(toUtf8(r.verb), "送る");
}

TEST(Binding, AShortParticleInsideALongerOneMarkedBeforeIsNotMarked) {
  StatementRecord r;
  r.text = r.marked = u"Aを0,0から2,2まで白黒";
  // まで comes before で in the list, so the で inside まで stays part of it. Slot 1 (まで) holds 2,2,
  // slot 2 (から) holds 0,0, and slot 3 (で) is empty.
  BindParticles(r, {u"を", u"まで", u"から", u"で", u"と"});
  ASSERT_EQ(r.slots.size(), 5u);
  EXPECT_EQ(toUtf8(r.slots[1]), "2,2");
  EXPECT_EQ(toUtf8(r.slots[2]), "0,0");
  EXPECT_EQ(toUtf8(r.slots[3]), "");
  EXPECT_EQ(toUtf8(r.verb), "白黒");
  // Marked again with "で" alone, as a handler binding more particles does.
  BindParticles(r, {u"で"});
  EXPECT_EQ(toUtf8(r.slots[0]), "");
  EXPECT_EQ(toUtf8(r.verb), "白黒");
  r.text = r.marked = u"Aを2まで「x」で塗る";
  BindParticles(r, {u"を", u"まで", u"で"});
  EXPECT_EQ(toUtf8(r.slots[1]), "2");
  EXPECT_EQ(toUtf8(r.slots[2]), "「x」");
  // A particle marked already is not marked again at an earlier place.
  r.text = r.marked = u"AでBで塗る";
  // The first binding takes the later で, so the slot holds everything before it, AでB.
  BindParticles(r, {u"で"});
  BindParticles(r, {u"で"});
  EXPECT_EQ(toUtf8(r.slots[0]), "AでB");
}

TEST(Binding, ParticleAtTheStartIsMarked) {
  StatementRecord r;
  r.text = r.marked = u"へいを表示";
  BindParticles(r, {u"へ"});
  // Each marked particle is wrapped in \x03 characters, even when it sits at index 0 of the line.
  EXPECT_EQ(toUtf8(r.marked), "\x03へ\x03いを表示");
}

TEST(Binding, FunctionArgumentsByParticleOrPosition) {
  // Flags is the argument count. Arguments are taken by particle where the text carries them, and
  // otherwise split at 、. In the positional case a particle left in a piece, such as 「a,b」から,
  // stays in its text.
  xxCmdData left;
  left.Joshi = {u"を", u"文字だけ"};
  left.Flags = 2;
  EXPECT_EQ(toUtf8(join(BindFunctionArguments(u"「abc」を2文字だけ", left), u",")), "「abc」,2");
  EXPECT_EQ(toUtf8(join(BindFunctionArguments(u"「abc」、2", left), u",")), "「abc」,2");
  xxCmdData four;
  four.Joshi = {u"番目", u"を", u"から", u"まで"};
  four.Flags = 4;
  EXPECT_EQ(toUtf8(join(BindFunctionArguments(u"1、「a,b」から", four), u"|")), "1|「a,b」から");
}

TEST(Prepare, CommentsContinuationsAndTabs) {
  ScriptHarness h;
  // Eight source lines give eight entries. The tab inside 「」 is dropped, and the ’ comment goes
  // along with the space before it, while the apostrophe inside 「」 stays. Lines ending in 、 are
  // joined onto the first of them, leaving the entries of the later lines empty, and a trailing _
  // joins the next line with CR LF between them.
  LineTable t = PrepareProgram(
      *h.engine,
      script("「a\tb」を表示\n表示 "
             "’コメント\n「It's」を表示\n「あ」、\n「い」、\n「う」を表示\n「x」を_\n表示"));
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(toUtf8(t[0].text), "「ab」を表示");
  EXPECT_EQ(toUtf8(t[1].text), "表示");
  EXPECT_EQ(toUtf8(t[2].text), "「It's」を表示");
  EXPECT_EQ(toUtf8(t[3].text), "「あ」、「い」、「う」を表示");
  EXPECT_TRUE(t[4].text.empty());
  EXPECT_TRUE(t[5].text.empty());
  EXPECT_EQ(toUtf8(t[6].text), "「x」を\r\n表示");
  EXPECT_TRUE(t[7].text.empty());
}

TEST(Prepare, BracketCheckReportsLineAndStops) {
  ScriptHarness h;
  LineTable t = PrepareProgram(*h.engine, script("A は 1\n  B は 2  \n（（1＋2）\n  C は 3  "));
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_EQ(toUtf8(h.ui.errors[0].text), "）が1ヶ所不足しています\r\n［3行目 エラー番号0］");
  EXPECT_EQ(toUtf8(t[1].text), "B は 2");
  EXPECT_EQ(toUtf8(t[3].text), "  C は 3  ");  // after a failed check lines keep their raw form
}

TEST(Prepare, BadInputNeverCrashes) {
  // Each input runs in a fresh harness and only has to finish; output and errors are not checked.
  // The NUL string is built with length 8 so that the NUL stays in it, and deep holds 10000 nested
  // parentheses.
  const std::string longLine(10000, 'a');
  std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
  const std::string inputs[] = {
      "「",
      "」」」",
      "をへにを",
      "）））",
      std::string("A は \0 B", 8),
      longLine + "を表示",
      "A は " + deep,
      "A は 「" + longLine,
      "もし",
      "もし　なら",
      "繰り返し終わり",
      "手順は　",
      "分岐終わり",
      "x＝" + std::string(5000, '+') + "1",
  };
  for (const auto& input : inputs) {
    ScriptHarness h;
    h.run(input);
  }
  // Invalid CP932 bytes in a file: decoded to replacement characters, still runs.
  ScriptHarness h;
  h.engine->Run(fromCp932("\x81\x20\xff\xfe"), 0, u"", 0);
}

TEST(Dictionary, RegisterAndLookup) {
  Dictionary d;
  // 作れ,作 registers two names, so four calls give five entries. Flags 0 given with particles is
  // stored as 2 (関数), while 質問 keeps the 2 it was given. abc is also found as ABC and as
  // full-width ＡＢＣ.
  Register(d, {}, u"作れ,作", 1, u"");
  Register(d, {}, u"質問", 2, u"を,で,として");
  Register(d, {}, u"関数", 0, u"を,から,へ");
  Register(d, {}, u"abc", 0, u"");
  EXPECT_EQ(d.size(), 5u);
  EXPECT_EQ(d.find(u"作")->Flags, 1);
  EXPECT_EQ(d.find(u"質問")->Flags, 2);
  EXPECT_EQ(d.find(u"関数")->Flags, 2);
  EXPECT_NE(LookupExact(d, u"ABC"), nullptr);
  EXPECT_NE(LookupExact(d, u"ＡＢＣ"), nullptr);
}

// Empty handlers, told apart only by their addresses.
void handlerA(StatementRecord&, ProgramState&) {}
void handlerB(StatementRecord&, ProgramState&) {}

TEST(Dictionary, BindingARowReachesEveryNameOfThatRowOnly) {
  Dictionary d;
  // The last argument is the row, and obtain adds a name that belongs to no row. Binding through
  // any name of row 2 reaches all of its names, even after 作 is removed, and leaves rows 1 and 3
  // untouched.
  Register(d, {}, u"前", 0, u"", 1);
  Register(d, {}, u"作れ,作,つくれ", 1, u"", 2);
  Register(d, {}, u"後", 0, u"", 3);
  d.obtain(u"利用者の名前");  // added later, in no row
  HandlerRef a, b;
  a.command = handlerA;
  b.command = handlerB;
  // By a name in the middle of the row, and again after one name of the row is gone.
  ASSERT_TRUE(BindRow(d, u"作", a));
  for (const char16_t* name : {u"作れ", u"作", u"つくれ"})
    EXPECT_EQ(d.find(name)->FuncPnt.command, handlerA) << toUtf8(name);
  for (const char16_t* name : {u"前", u"後", u"利用者の名前"})
    EXPECT_EQ(d.find(name)->FuncPnt.command, nullptr) << toUtf8(name);
  ASSERT_TRUE(d.remove(u"作"));
  ASSERT_TRUE(BindRow(d, u"つくれ", b));
  EXPECT_EQ(d.find(u"作れ")->FuncPnt.command, handlerB);
  EXPECT_EQ(d.find(u"つくれ")->FuncPnt.command, handlerB);
  EXPECT_EQ(d.find(u"前")->FuncPnt.command, nullptr);
  EXPECT_EQ(d.find(u"後")->FuncPnt.command, nullptr);
  // A name in no row gets the handler alone.
  ASSERT_TRUE(BindRow(d, u"利用者の名前", b));
  EXPECT_EQ(d.find(u"利用者の名前")->FuncPnt.command, handlerB);
  EXPECT_EQ(d.find(u"後")->FuncPnt.command, nullptr);
  EXPECT_FALSE(BindRow(d, u"無い名前", a));
}

TEST(Dictionary, PartialLookupPrefersTheLongerName) {
  ScriptHarness h;
  // The expected match is the longest registered name that begins the word. For example, 起動して待つ
  // finds 起動して待 rather than 起動, which also exists, and ほげ matches nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"表示する", "表示"},
      {"保存して", "保存"},
      {"追加保存して", "追加保存"},
      {"起動して待つ", "起動して待"},
      {"再開する", "再開"},
      {"移動開始して", "移動開始"},
      {"閉じないで", "閉じない"},
      {"えんそうする", "えんそう"},
      {"さいきどうする", "さいきどう"},
      {"作る", "作"},
  };
  for (const auto& [word, name] : cases) {
    xxCmdData* e = LookupPartial(h.engine->commands, fromUtf8(word));
    ASSERT_NE(e, nullptr) << word;
    EXPECT_EQ(toUtf8(e->Name), name) << word;
  }
  EXPECT_EQ(LookupPartial(h.engine->commands, u"ほげ"), nullptr);
}

TEST(Tables, RowCountsAndStoredCounts) {
  ScriptHarness h;
  // These are the sizes of the built-in tables, so adding or removing any name changes them.
  // Readings keep their own stored flags (円 is 2 but えん is 0), and きどう shares its handler with 起動.
  EXPECT_EQ(h.engine->commands.size(), 225u);
  EXPECT_EQ(h.engine->functions.size(), 196u);
  EXPECT_EQ(h.engine->properties.size(), 28u);
  const std::pair<const char*, int> counts[] = {{"円", 2},   {"線", 1},         {"四角形", 2},
                                                {"せん", 1}, {"しかっけい", 2}, {"えん", 0}};
  for (const auto& [name, flags] : counts)
    EXPECT_EQ(h.engine->commands.find(fromUtf8(name))->Flags, flags) << name;
  EXPECT_EQ(h.engine->commands.find(u"きどう")->FuncPnt.command,
            h.engine->commands.find(u"起動")->FuncPnt.command);
}

}  // namespace
}  // namespace orv
