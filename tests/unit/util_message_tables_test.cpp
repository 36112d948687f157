// The compiled-in vocabularies: exact-key lookups, numbers, and the error messages as
// the error report expects them (literal "\n" and "%1").
#include <gtest/gtest.h>

#include <set>

#include "util/message_tables.h"

namespace orv {
namespace {

TEST(MessageTables, ErrorMessagesKeepLiteralEscapes) {
  EXPECT_EQ(TableValue(kErrorMessages, u"1"),
            u"知らない命令です。\\n命令が正しいか確認してください。\\n%1");
  // Key "0" has no row, so the lookup gives back empty text rather than failing.
  EXPECT_EQ(TableValue(kErrorMessages, u"0"), u"");
  EXPECT_EQ(TableValue(kErrorMessages, u"22"), u"\"「」\"がありません。");
  EXPECT_EQ(TableValue(kErrorMessages, u"203"), u"ファイルへ保存できません。\\n%1");
  EXPECT_EQ(TableValue(kErrorMessages, u"204"),
            u"%1が見つかりません。\\nファイル名に「\\」が含まれる場合カッコ（「 」）でファイル名を"
            u"囲う必要があります。");
  EXPECT_EQ(TableValue(kErrorMessages, u"999"), u"原因が不明なエラーです。\\n%1");
  EXPECT_EQ(TableValue(kErrorMessages, u"99"),
            u"保護機能が有効です。現在の設定では、以下の命令を実行できません。\\n%1");
  // Keys match whole: "10" is not found by "1" nor "1" by "10 ".
  EXPECT_EQ(TableValue(kErrorMessages, u"10"), u"指定した列がありません。\\n%1列目");
  // The trailing blank makes a different key, which has no row.
  EXPECT_EQ(TableValue(kErrorMessages, u"10 "), u"");
}

TEST(MessageTables, EveryTableHasItsRowsWithDistinctKeys) {
  struct Case {
    int id;
    size_t rows;
  };
  // The counts pin each table's size; kAddOnComponents is expected to be empty, so the row checks
  // below run zero times for it.
  const Case cases[] = {
      {kNoteNames, 7},       {kDriveProperties, 9},  {kErrorMessages, 76}, {kMessageBoxKinds, 7},
      {kArchiveSwitches, 4}, {kApplicationNames, 7}, {kFileAttributes, 6}, {kOnOffConstants, 9},
      {kColourNames, 55},    {kMousePointers, 16},   {kDialogFlags1, 4},   {kDialogFlags2, 17},
      {kDialogFlags3, 15},   {kAddOnComponents, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& rows = TableRows(c.id);
    EXPECT_EQ(rows.size(), c.rows);
    std::set<Text> keys;
    for (const auto& [key, value] : rows) {
      EXPECT_FALSE(key.empty());
      EXPECT_FALSE(value.empty()) << toUtf8(key);
      // No key in any table may contain '='.
      EXPECT_EQ(key.find(u'='), Text::npos) << toUtf8(key);
      // set::insert reports false on a repeat, which flags a duplicate key within one table.
      EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << toUtf8(key);
    }
  }
  // An unknown table id gives an empty row list and empty values instead of an error.
  EXPECT_TRUE(TableRows(999).empty());
  EXPECT_EQ(TableValue(999, u"1"), u"");
}

TEST(MessageTables, NumbersByName) {
  struct Case {
    int id;
    const char16_t* name;
    long expected;
  };
  // -1 means the name is not a key of that table or the table id is unknown (ok, 赤色, なし, 12345),
  // while a key whose value is not numeric gives 0 (電卓, error "1"); the same name can give
  // different numbers in different tables, as ヘルプボタン gives 8, 4 and 16.
  const Case cases[] = {
      {kNoteNames, u"ド", 0},
      {kNoteNames, u"シ", 11},
      {kMessageBoxKinds, u"はいといいえ", 4},
      {kMessageBoxKinds, u"情報", 64},
      {kFileAttributes, u"フォルダ", 16},
      {kOnOffConstants, u"オン", 1},
      {kOnOffConstants, u"はい", 6},
      {kOnOffConstants, u"OK", 1},
      {kOnOffConstants, u"ok", -1},  // exact, case-sensitive keys
      {kColourNames, u"赤", 12},
      {kColourNames, u"さくら", 13},
      {kColourNames, u"はい", 8},
      {kColourNames, u"選択の色", 22},
      {kColourNames, u"オレンジ", 0xFF8000},
      {kColourNames, u"ライム", 0xD7FF44},
      {kColourNames, u"赤色", -1},  // the "色" suffix is the colour reader's business
      {kMousePointers, u"砂時計", 11},
      {kMousePointers, u"サイズ変更", 15},
      {kDialogFlags1, u"ヘルプボタン", 8},
      {kDialogFlags2, u"ヘルプボタン", 4},
      {kDialogFlags3, u"ヘルプボタン", 16},
      {kDialogFlags2, u"共通フォントのみ", 98307},
      {kDialogFlags3, u"読み取り専用無効", 32768},  // a flag bit, never a negative number
      {kApplicationNames, u"電卓", 0},  // a program name is not a number
      {kApplicationNames, u"なし", -1},
      {kErrorMessages, u"1", 0},
      {12345, u"x", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + toUtf8(c.name));
    EXPECT_EQ(TableNumber(c.id, c.name), c.expected);
  }
}

TEST(MessageTables, TextValues) {
  // Values come back verbatim, with no trimming or conversion, so "&h" hex text stays text.
  EXPECT_EQ(TableValue(kArchiveSwitches, u"LHA非表示"), u"-n1 ");  // trailing blank kept
  EXPECT_EQ(TableValue(kArchiveSwitches, u"LHAプログレスバー"), u"-jp1 ");
  EXPECT_EQ(TableValue(kApplicationNames, u"CDプレーヤー"), u"cdplayer.exe");
  EXPECT_EQ(TableValue(kDriveProperties, u"合計容量"), u"TotalSize");
  EXPECT_EQ(TableValue(kDriveProperties, u"ドライブ名"), u"DriveLetter");
  EXPECT_EQ(TableValue(kColourNames, u"肌"), u"&hFFD8B5");
  // 標準 is a key of both the colour and pointer tables with different values, so every lookup is
  // scoped by table id.
  EXPECT_EQ(TableValue(kColourNames, u"標準"), u"16");
  EXPECT_EQ(TableValue(kMousePointers, u"標準"), u"0");
}

}  // namespace
}  // namespace orv
