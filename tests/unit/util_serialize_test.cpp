// Array escaping, dictionaries, CSV in both quoting forms, byte lists and the number store.
#include <gtest/gtest.h>

#include "util/serialize.h"

namespace orv {
namespace {

TEST(Escape, EscapesSeparatorsAndLineBreaksBothWays) {
  struct Case {
    const char16_t* plain;
    const char16_t* escaped;
  };
  const Case cases[] = {
      {u"a、b,c", u"a{//}b{**}c"},
      {u"x，y", u"x{*/}y"},
      {u"line1\r\nline2", u"line1{*n}line2"},
      {u"、,，\r\n", u"{//}{**}{*/}{*n}"},
      {u"a\rb\nc", u"a\rb\nc"},  // lone CR and LF are not line breaks
      {u"{x}{", u"{x}{"},        // "{" itself is never escaped
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.plain));
    EXPECT_EQ(Escape(c.plain), c.escaped);
    EXPECT_EQ(Unescape(c.escaped), c.plain);
  }
  // Texts that only look like escapes stay as they are.
  EXPECT_EQ(Unescape(u"{*n"), u"{*n");
  EXPECT_EQ(Unescape(u"{ab}{*x}"), u"{ab}{*x}");
  EXPECT_EQ(Unescape(u"{{**}}"), u"{,}");
}

TEST(ArrayText, SplitUnescapesAndJoinEscapes) {
  EXPECT_EQ(SplitArrayText(u"a、b，c,d"), (TextList{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(SplitArrayText(u"x{**}y,1,{*n}"), (TextList{u"x,y", u"1", u"\r\n"}));
  EXPECT_EQ(SplitArrayText(u""), (TextList{u""}));
  EXPECT_EQ(SplitArrayText(u"a,,b"), (TextList{u"a", u"", u"b"}));
  EXPECT_EQ(JoinArrayText({u"a,b", u"1", u"c、d", u"-2.5"}), u"a{**}b,1,c{//}d,-2.5");
  EXPECT_EQ(JoinArrayText({u"a", u"b\r\nc"}, u"、"), u"a、b{*n}c");
  EXPECT_EQ(JoinArrayText({}), u"");
  const TextList tricky{u"a,b", u"", u"「x、y」", u"1e5", u"p\r\nq"};
  EXPECT_EQ(SplitArrayText(JoinArrayText(tricky)), tricky);
}

TEST(Dictionary, SetReplacesOrAppendsAndGetReadsBack) {
  Text d = DictSet(u"", u"りんご", u"赤");
  EXPECT_EQ(d, u"りんご=赤");
  d = DictSet(d, u"りんご", u"青");
  EXPECT_EQ(d, u"りんご=青");
  d = DictSet(d, u"みかん", u"橙");
  EXPECT_EQ(d, u"りんご=青\r\nみかん=橙");
  d = DictSet(d, u"メモ", u"一行目\r\n二行目");
  EXPECT_EQ(d, u"りんご=青\r\nみかん=橙\r\nメモ=一行目{/n}二行目");
  EXPECT_EQ(DictGet(d, u"メモ"), u"一行目\r\n二行目");
  d = DictSet(d, u"みかん", u"黄");  // a middle line: lines around it stay
  EXPECT_EQ(d, u"りんご=青\r\nみかん=黄\r\nメモ=一行目{/n}二行目");
  EXPECT_EQ(DictGet(d, u"りんご"), u"青");
  EXPECT_EQ(DictGet(d, u"みかん"), u"黄");
  EXPECT_EQ(DictGet(d, u"ぶどう"), u"");
  EXPECT_EQ(DictSet(d, u"", u"x"), d);  // an empty key changes nothing
}

TEST(Dictionary, KeysMatchWholeAndExactly) {
  const Text d = u"ab=1\r\na=2\r\nB=3\r\nempty=";
  EXPECT_EQ(DictGet(d, u"a"), u"2");
  EXPECT_EQ(DictGet(d, u"ab"), u"1");
  EXPECT_EQ(DictGet(d, u"b"), u"");  // case-sensitive
  EXPECT_EQ(DictGet(d, u"B"), u"3");
  EXPECT_EQ(DictGet(d, u"empty"), u"");
  EXPECT_EQ(DictGet(u"x=1=2", u"x"), u"1=2");
  // A key whose line holds an empty value stays present: setting it replaces that line.
  EXPECT_EQ(DictSet(d, u"empty", u"v"), u"ab=1\r\na=2\r\nB=3\r\nempty=v");
  EXPECT_EQ(DictSet(d, u"a", u"9"), u"ab=1\r\na=9\r\nB=3\r\nempty=");
}

TEST(Csv, ReadsRfc4180AndTheOlderForm) {
  struct Case {
    const char16_t* csv;
    const char16_t* array;
  };
  const Case cases[] = {
      {u"1,\"x,y\",z", u"1,x{**}y,z"},
      {u"a,b\r\nc,d", u"a,b\r\nc,d"},
      {u"\"a、b\",c，d", u"a{//}b,c{*/}d"},
      // RFC 4180: doubled quotes, and line breaks inside quotes.
      {u"\"say \"\"hi\"\", ok\",2", u"say \"hi\"{**} ok,2"},
      {u"\"a\r\nb\",c\r\nd", u"a{*n}b,c\r\nd"},
      {u"\"\",1", u",1"},
      {u"\"\"\"\"", u"\""},
      // A quote inside an unquoted field is an ordinary character.
      {u"5'10\",x", u"5'10\",x"},
      // The older form: quotes inside a quoted field were written single.
      {u"\"a\"b\",c", u"a\"b,c"},
      {u"\"\"hi\"\",x", u"\"hi\",x"},
      {u"\"x\"\"", u"x\""},
      {u"a,\"b,c", u"a,\"b{**}c"},  // a quote that never closes: the older rule
      {u"", u""},
      {u"a\r\n", u"a\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.csv));
    EXPECT_EQ(CsvToArrayText(c.csv), c.array);
  }
}

TEST(Csv, WritesQuotedFieldsWithDoubledQuotes) {
  EXPECT_EQ(ArrayTextToCsv(u"1,x{**}y,z"), u"1,\"x,y\",\"z\"");
  EXPECT_EQ(ArrayTextToCsv(u"say \"hi\"{**} ok,2"), u"\"say \"\"hi\"\", ok\",2");
  EXPECT_EQ(ArrayTextToCsv(u"a{*n}b\r\n-1.5,"), u"\"a\r\nb\"\r\n-1.5,\"\"");
  EXPECT_EQ(ArrayTextToCsv(u"a\r\n"), u"\"a\"\r\n");
}

TEST(Csv, WrittenArraysReadBackUnchanged) {
  const char16_t* arrays[] = {
      u"1,x{**}y,z",
      u"say \"hi\"{**} ok,2",  // a quote and a comma in one element
      u"\"{**}\",\"",          // quotes at the edges of elements
      u"a{//}b{*/}c,x{*n}y",   // 、 ， and a line break
      u"line1{*n}line2{*n},\"q\"{*n}\"\r\n3,4",
      u",,",
      u"a\r\n\r\nb\r\n",
      u"{{**}*}",
      u"1e5, 7 ,&HFF",
  };
  for (const char16_t* array : arrays) {
    SCOPED_TRACE(toUtf8(array));
    EXPECT_EQ(CsvToArrayText(ArrayTextToCsv(array)), array);
  }
}

TEST(Bytes, ListsOfDecimalValues) {
  EXPECT_EQ(BytesToList("AB"), u"65,66");
  EXPECT_EQ(BytesToList(std::string("\xff\0\x01", 3)), u"255,0,1");
  EXPECT_EQ(BytesToList(""), u"");
  EXPECT_EQ(ListToBytes(u"65,66"), "AB");
  EXPECT_EQ(ListToBytes(u"65、66，67"), "ABC");
  EXPECT_EQ(ListToBytes(u"x,1,&H41"), std::string("\0\x01\x41", 3));
  EXPECT_EQ(ListToBytes(u""), "");
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
  }();
  EXPECT_EQ(ListToBytes(BytesToList(all)), all);
}

TEST(NumberStore, KeepsTextsByNumber) {
  NumberStore store;
  EXPECT_EQ(store.get(5), u"");
  store.set(5, u"five");
  store.set(-1, u"minus");
  store.set(5, u"FIVE");
  EXPECT_EQ(store.get(5), u"FIVE");
  EXPECT_EQ(store.get(-1), u"minus");
  store.clear();
  EXPECT_EQ(store.get(5), u"");
}

}  // namespace
}  // namespace orv
