// Arrays, tables and dictionaries: the functions and commands, called from scripts by
// position and by particle.
#include <gtest/gtest.h>

#include <set>

#include "core/variables.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// A variable set to a text written with LF for CR LF (so tables can be written plainly).
struct Var {
  const char* name;
  const char* value;
};

struct ValueCase {
  const char* expression;
  const char* expected;
  std::vector<int> errors;  // error numbers the call reports
};

// Evaluates each expression on a fresh engine holding `vars`; values are compared with
// LF standing for CR LF.
void expectValues(std::initializer_list<Var> vars, std::initializer_list<ValueCase> cases) {
  for (const auto& c : cases) {
    ScriptHarness h;
    for (const auto& v : vars) SetVariable(*h.engine, fromUtf8(v.name), script(v.value));
    Text value = replaceAll(h.eval(c.expression), kCrLf, u"\n");
    EXPECT_EQ(toUtf8(value), c.expected) << c.expression;
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.expression;
  }
}

// Runs statements on the engine's current variables (not a fresh run).
void runKeeping(ScriptHarness& h, std::string_view program) {
  h.engine->Run(script(program), 0, u"test.orv", -1);
}

TEST(Arrays, CountByDirection) {
  expectValues({{"表", "a,b\nc,d\n"}, {"空", ""}, {"読点", "a、b，c"}},
               {
                   {"配列数（表、「行」）", "2", {}},
                   {"配列数（表 から 「行」 方向）", "2", {}},
                   {"配列数（表）", "4", {}},
                   {"配列数（表、「列」）", "3", {}},
                   {"配列数（空）", "0", {}},
                   {"配列数（空、「行」）", "0", {}},
                   {"配列数（空、「列」）", "0", {}},
                   {"配列数（読点）", "3", {}},
               });
}

TEST(Arrays, SearchExtractAndColumns) {
  expectValues({{"A", "abc,xbz,b"}, {"表", "1,ab\n2,cd,z\n3\n"}, {"印", "x{**}y,x"}},
               {
                   {"配列検索（A、「b」）", "1,2,3", {}},
                   {"配列検索（A から 「b」 を）", "1,2,3", {}},
                   {"配列検索（A、「b」、0、「完全一致」）", "3", {}},
                   {"配列検索（A、「q」）", "", {}},
                   {"配列検索（表 から 「c」 を 2 列目）", "2", {}},
                   // The sought text is compared in its escaped form.
                   {"配列検索（印、「x,y」）", "1", {}},
                   {"配列取り出し（A、「z」）", "xbz", {}},
                   {"配列取り出し（A から 「z」 を 0 列目 一致しないもの）", "abc,b", {}},
                   {"配列取り出し（表、「b」、2）", "ab", {}},
                   {"列取り出し（表、2）", "ab,cd,", {}},
                   {"列取り出し（表 から 1 列目）", "1,2,3", {}},
                   {"列取り出し（表、3）", ",z,", {}},
               });
}

TEST(Arrays, Delete) {
  expectValues({{"A", "a,b,c"}, {"表", "a,b,c\nd,e\nf\n"}, {"N", "2"}},
               {
                   {"配列削除（A、2）", "a,c", {}},
                   {"配列削除（A から N を）", "a,c", {}},
                   {"配列削除（A、4）", "", {10}},
                   {"配列削除（A、0）", "", {10}},
                   {"配列削除（表、2行目）", "a,b,c\nf", {}},
                   {"配列削除（表、「3行目」）", "a,b,c\nd,e", {}},
                   {"配列削除（表、4行目）", "", {9}},
                   {"配列削除（表、N列目）", "a,c\nd\nf", {}},
                   {"配列削除（表、0列目）", "", {10}},
                   {"配列削除（A、「x」）", "", {41}},
               });
}

TEST(Arrays, Insert) {
  expectValues({{"A", "a,b"}, {"空", ""}, {"表", "a,b\nc\n"}},
               {
                   {"配列挿入（A、1、「x」）", "x,a,b", {}},
                   {"配列挿入（A、2、「x」）", "a,x,b", {}},
                   {"配列挿入（A、5、「x」）", "a,b,x", {}},
                   {"配列挿入（空、3、「x」）", "x", {}},
                   {"配列挿入（A、0、「x」）", "", {10}},
                   {"配列挿入（表、「2行目」、「x,y」）", "a,b\nx,y\nc", {}},
                   {"配列挿入（表、「9行目」、「x」）", "a,b\nc\nx", {}},
                   {"配列挿入（表、「0行目」、「x」）", "", {9}},
                   // One value per row; rows are added for extra values, short rows are
                   // filled up to the column, rows without a value get an empty cell.
                   {"配列挿入（表、「2列目」、「x,y,z」）", "a,x,b\nc,y\n,z", {}},
                   {"配列挿入（表、「3列目」、「x」）", "a,b,x\nc,,", {}},
                   {"配列挿入（表、「0列目」、「x」）", "", {10}},
               });
}

TEST(Arrays, ApplyExpressionToCells) {
  expectValues({{"A", "1,2,3"}, {"表", "1,2\n3,4\n"}, {"印", "x{**}y,z"}},
               {
                   {"配列処理（A、0、「それ×2」）", "2,4,6", {}},
                   {"配列処理（表、「2列目」、それ＋10）", "1,12\n3,14", {}},
                   {"配列処理（表、「2行目」、それ＋10）", "1,2\n13,14", {}},
                   {"配列処理（表、「3行目」、それ）", "", {9}},
                   {"配列処理（表、「0列目」、それ）", "", {10}},
                   // The cell is given unescaped and its new value is escaped again.
                   {"配列処理（印、0、それ＆「、」）", "x{**}y{//},z{//}", {}},
               });
}

TEST(Arrays, TestConditionOnCells) {
  expectValues({{"A", "1,5,7"}, {"表", "a,1\nb,9\nc,4\n"}},
               {
                   {"配列判別（A、それ＞3）", "2,3", {}},
                   {"配列判別（A を 「それ＞3」 で）", "2,3", {}},
                   {"配列判別（表 を それ＜5 で 2 列目）", "1,3", {}},
                   {"配列判別（表、それ＝「b」、1）", "2", {}},
                   {"配列判別（A、［それ＞1］［それ＜7］）", "2", {}},
               });
}

TEST(Arrays, Statistics) {
  expectValues({{"A", "1,2,x3,４,5円"}, {"表", "a,10\nb,20\nc\n"}, {"空", ""}, {"同", "5,5"}},
               {
                   {"合計（A）", "12", {}},
                   {"合計（表 から 2 列目）", "30", {}},
                   {"合計（空）", "0", {}},
                   {"平均（「1,2」）", "1.5", {}},
                   {"平均（表、2）", "10", {}},
                   {"平均（空）", "", {}},
                   {"偏差値（「1,2,3」）", "37.75,50,62.25", {}},
                   {"偏差値（同）", "50,50", {}},
                   {"偏差値（空）", "", {}},
               });
}

TEST(Arrays, ProgressIsReportedPerCell) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.run("処理状況は　進む\n"
                         "X は 配列検索（「a,b,c,d」、「b」）\n"
                         "Xを表示\n"
                         "手順は　進む（P、D、T）\n"
                         "「［P］:［D］/［T］」を表示\n"
                         "終わり\n")),
            "25:1/4\n50:2/4\n75:3/4\n100:4/4\n2\n");
}

// Sorting: the variable's value after the statement, LF standing for CR LF.
struct SortCase {
  const char* value;
  const char* statement;
  const char* expected;
  std::vector<int> errors;
};

TEST(Sort, Orders) {
  const SortCase cases[] = {
      {"10,9,100", "Aを小さい順に並び替え", "9,10,100", {}},
      {"10,9,100", "Aを名前順に並び替え", "10,100,9", {}},
      {"10,9,100", "Aを大きい順に並び替え", "100,10,9", {}},
      {"10,9,100", "Aを逆に並び替え", "100,9,10", {}},
      {"10,9,100", "Aを降順に並び替え", "100,9,10", {}},
      {"10,9,100", "Aを「不明」に並び替え", "10,9,100", {}},
      {"2024/3/1,2023/12/31 23:00,2024年1月5日,2023-12-31",
       "Aを日付順に並び替え",
       "2023-12-31,2023/12/31 23:00,2024年1月5日,2024/3/1",
       {}},
      // Cells are unescaped for sorting and escaped again when written back.
      {"b{**}c,a、c", "Aを名前順に並び替え", "a,b{**}c,c", {}},
      // Without readings the elements are ordered by their own text.
      {"うし,あり,いぬ", "Aを漢字順に並び替え", "あり,いぬ,うし", {}},
      // Tables: rows move whole, keyed by the first column or the named one; one
      // trailing line break is dropped.
      {"x,3\ny,1\nz,2\n", "Aの2列目を小さい順に並び替え", "y,1\nz,2\nx,3", {}},
      {"b,1\na,2\n", "Aを名前順に並び替え", "a,2\nb,1", {}},
      {"x,3\ny", "Aの2列目を小さい順に並び替え", "x,3\ny", {10}},
      {"x,3\ny,1", "Aの0列目を小さい順に並び替え", "x,3\ny,1", {10}},
      // The order of equal keys follows the algorithms: a selection sort swaps the
      // first of the smallest into place; a Shell sort with gaps 4 and 1 moves a,5 first.
      {"1,a\n0,b\n1,c\n0,d", "Aを小さい順に並び替え", "0,b\n0,d\n1,c\n1,a", {}},
      {"1,a\n2,b\n1,c\n2,d", "Aを大きい順に並び替え", "2,b\n2,d\n1,c\n1,a", {}},
      {"b,1\nb,2\na,3\nb,4\na,5", "Aを名前順に並び替え", "a,5\na,3\nb,2\nb,4\nb,1", {}},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    SetVariable(*h.engine, u"A", script(c.value));
    runKeeping(h, c.statement);
    EXPECT_EQ(toUtf8(replaceAll(GetVariable(*h.engine, u"A", {}), kCrLf, u"\n")), c.expected)
        << c.statement << " on " << c.value;
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.statement;
  }
}

TEST(Sort, ShuffleKeepsCellsAndReachesEveryOrder) {
  ScriptHarness h;
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    SetVariable(*h.engine, u"A", u"1,2,3");
    runKeeping(h, i % 2 ? "Aをランダムに並び替え" : "Aを適当に並び替え");
    std::string value = toUtf8(GetVariable(*h.engine, u"A", {}));
    std::string sorted = value;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, ",,123") << value;
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_TRUE(h.errorNumbers().empty());
}

TEST(Exchange, SwapsVariablesAndElements) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.run("X は 1\nY は 「二」\nXとYを交換\n「［X］［Y］」を表示\n"
                         "A は 「a,b,c」\nA（2）とYを交換\n「［A］［Y］」を表示")),
            "二1\na,1,cb\n");
}

TEST(Dictionaries, SaveReadAndList) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.run("「赤」を 色の「りんご」へ 辞書保存\n"
                         "「青」を 色の空に じしょほぞん\n"
                         "「緑」を 色の「りんご」へ 辞書保存\n"
                         "色を表示\n"
                         "「［辞書（色、「りんご」）］/［辞書（色、「無い」）］」を表示\n"
                         "「［辞書一覧（色）］」を表示")),
            "りんご=緑\n空=青\n緑/\nりんご,空\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

// A value with a line break is stored with {/n} and read back whole.
TEST(Dictionaries, LineBreaksInValues) {
  ScriptHarness h;
  SetVariable(*h.engine, u"値", u"一\r\n二");
  runKeeping(h, "値を 文の「k」へ 辞書保存");
  EXPECT_EQ(GetVariable(*h.engine, u"文", {}), u"k=一{/n}二");
  EXPECT_EQ(h.eval("辞書（文、「k」）"), u"一\r\n二");
}

TEST(Dictionaries, KeyListAndErrors) {
  expectValues({{"辞", "a=1\n説明\nb="}, {"空", ""}}, {
                                                          {"辞書一覧（辞）", "a,,b", {}},
                                                          {"辞書一覧（空）", "", {}},
                                                          {"辞書（辞、「b」）", "", {}},
                                                      });
  ScriptHarness h;
  h.run("「x」を 色へ 辞書保存");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{35});
}

TEST(Dictionaries, StructureInitialisation) {
  ScriptHarness h;
  h.run(
      "S を 「x=long,y=int,@p=4,$s=16」で 辞書初期化\n"
      "T は 「keep=1」\n"
      "T を 「 a = Double , b=SINGLE,c=word,d」で 辞書初期化");
  EXPECT_EQ(toUtf8(replaceAll(GetVariable(*h.engine, u"S", {}), kCrLf, u"\n")),
            "x=\ny=\n@p=\n$s=\n__Keys=x,y,@p,$s\n__Size=4,2,4,16\n__Type=,,,\n__Total=26");
  EXPECT_EQ(toUtf8(replaceAll(GetVariable(*h.engine, u"T", {}), kCrLf, u"\n")),
            "keep=1\na=\nb=\nc=\n__Keys=a,b,c\n__Size=8,4,0\n__Type=Double,Single,\n"
            "__Total=12");
  EXPECT_TRUE(h.errorNumbers().empty());
}

}  // namespace
}  // namespace orv
