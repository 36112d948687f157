// The program's fixed vocabularies as "key=value" tables, compiled in as data. Each table
// keeps its rows in order, since a lookup takes the first row with the key.
#include "util/message_tables.h"

#include <cstdint>
#include <span>
#include <unordered_map>

#include "util/error_catalogue.h"
#include "util/numbers.h"

namespace orv {

namespace {

struct Row {
  const char16_t* key;
  const char16_t* value;
};

// 104: note name → semitones above ド.
constexpr Row kNoteNames104[] = {
    {u"ド", u"0"}, {u"レ", u"2"}, {u"ミ", u"4"},  {u"ファ", u"5"},
    {u"ソ", u"7"}, {u"ラ", u"9"}, {u"シ", u"11"},
};

// 105: script names of drive properties → the drive object's property names.
constexpr Row kDriveProperties105[] = {
    {u"合計サイズ", u"TotalSize"},
    {u"合計容量", u"TotalSize"},
    {u"ボリュームラベル", u"VolumeName"},
    {u"空き容量", u"FreeSpace"},
    {u"空き領域", u"FreeSpace"},
    {u"種類", u"DriveType"},
    {u"状態", u"IsReady"},
    {u"ファイルシステム", u"FileSystem"},
    {u"ドライブ名", u"DriveLetter"},
};

// 201: message-box kinds (buttons and icons), combined by scripts with "＋".
constexpr Row kMessageBoxKinds201[] = {
    {u"情報", u"64"},
    {u"警告", u"48"},
    {u"質問", u"32"},
    {u"禁止", u"16"},
    {u"はいといいえ", u"4"},
    {u"ＯＫとキャンセル", u"1"},
    {u"はいといいえとキャンセル", u"3"},
};

// 202: archive switches; each switch text ends with one space so they can be joined.
constexpr Row kArchiveSwitches202[] = {
    {u"LHA非表示", u"-n1 "},
    {u"LHA属性維持", u"-a1 "},
    {u"LHAフォルダ有効", u"-x1 "},
    {u"LHAプログレスバー", u"-jp1 "},
};

// 203: application names that "起動" accepts in place of a program.
constexpr Row kApplicationNames203[] = {
    {u"メモ帳", u"notepad.exe"},
    {u"電卓", u"calc.exe"},
    {u"CDプレーヤー", u"cdplayer.exe"},
    {u"デフラグ", u"defrag.exe"},
    {u"スキャンディスク", u"scandskw.exe"},
    {u"エクスプローラ", u"explorer.exe"},
    {u"ペイント", u"pbrush.exe"},
};

// 204: file attribute bits.
constexpr Row kFileAttributes204[] = {
    {u"通常ファイル", u"0"}, {u"読み取り専用ファイル", u"1"},
    {u"隠しファイル", u"2"}, {u"システムファイル", u"4"},
    {u"フォルダ", u"16"},    {u"アーカイブ", u"32"},
};

// 205: named constants: on/off and the buttons a message box answers with.
constexpr Row kOnOffConstants205[] = {
    {u"オン", u"1"},   {u"オフ", u"0"}, {u"OK", u"1"},   {u"キャンセル", u"2"}, {u"中止", u"3"},
    {u"再試行", u"4"}, {u"無視", u"5"}, {u"はい", u"6"}, {u"いいえ", u"7"},
};

// 206: colour names → palette number (0-15), system colour number (16-22), or "&h" and
// six hex digits red, green, blue.
constexpr Row kColourNames206[] = {
    {u"黒", u"0"},
    {u"くろ", u"0"},
    {u"紺", u"1"},
    {u"こん", u"1"},
    {u"緑", u"2"},
    {u"みどり", u"2"},
    {u"深い水", u"3"},
    {u"ふかいみず", u"3"},
    {u"茶", u"4"},
    {u"ちゃ", u"4"},
    {u"紫", u"5"},
    {u"むらさき", u"5"},
    {u"深い黄", u"6"},
    {u"ふかいき", u"6"},
    {u"ネズミ", u"7"},
    {u"ねずみ", u"7"},
    {u"灰", u"8"},
    {u"はい", u"8"},
    {u"青", u"9"},
    {u"あお", u"9"},
    {u"黄緑", u"10"},
    {u"きみどり", u"10"},
    {u"水", u"11"},
    {u"みず", u"11"},
    {u"赤", u"12"},
    {u"あか", u"12"},
    {u"ピンク", u"13"},
    {u"さくら", u"13"},
    {u"黄", u"14"},
    {u"き", u"14"},
    {u"白", u"15"},
    {u"しろ", u"15"},
    {u"標準", u"16"},
    {u"標準のウィンドウ色", u"16"},
    {u"標準の文字の色", u"17"},
    {u"デスクトップの色", u"18"},
    {u"チップヘルプの色", u"19"},
    {u"アクティブウィンドウの色", u"20"},
    {u"非アクティブウィンドウの色", u"21"},
    {u"選択の色", u"22"},
    {u"肌", u"&hFFD8B5"},
    {u"オレンジ", u"&hFF8000"},
    {u"森", u"&h008040"},
    {u"マスカット", u"&h80FF00"},
    {u"レモン", u"&hFFFFAA"},
    {u"メロン", u"&h80FF80"},
    {u"ライム", u"&hd7ff44"},
    {u"スカイブルー", u"&h86ddff"},
    {u"青りんご", u"&ha2f07c"},
    {u"ベージュ", u"&he6c58d"},
    {u"マリンブルー", u"&h00688e"},
    {u"若竹", u"&h37b471"},
    {u"ミントグリーン", u"&h22fab9"},
    {u"ミントブルー", u"&h22e4fa"},
    {u"若葉", u"&h9ae800"},
};

// 207: mouse pointer names → pointer numbers (99, a pointer from a file, has no name).
constexpr Row kMousePointers207[] = {
    {u"標準", u"0"},         {u"矢印", u"1"},          {u"十文字", u"2"},
    {u"テキスト選択", u"3"}, {u"２重の四角形", u"4"},  {u"移動", u"5"},
    {u"右上左下", u"6"},     {u"上下", u"7"},          {u"左上右下", u"8"},
    {u"左右", u"9"},         {u"上矢印", u"10"},       {u"砂時計", u"11"},
    {u"禁止", u"12"},        {u"矢印と砂時計", u"13"}, {u"矢印とヘルプ", u"14"},
    {u"サイズ変更", u"15"},
};

// 208: colour dialog flags.
constexpr Row kDialogFlags208[] = {
    {u"初期値設定", u"1"},
    {u"色の作成", u"2"},
    {u"色の作成ボタン無効", u"4"},
    {u"ヘルプボタン", u"8"},
};

// 209: font dialog flags.
constexpr Row kDialogFlags209[] = {
    {u"スクリーンフォントのみ", u"1"},
    {u"プリンタフォントのみ", u"2"},
    {u"利用できるフォント", u"3"},
    {u"ヘルプボタン", u"4"},
    {u"装飾", u"256"},
    {u"適用ボタン", u"512"},
    {u"外字フォント無効", u"1024"},
    {u"ベクタフォントなし", u"2048"},
    {u"プレビューなし", u"4096"},
    {u"固定ピッチフォントのみ", u"16384"},
    {u"エラーメッセージ", u"65536"},
    {u"共通フォントのみ", u"98307"},
    {u"スケーラブルフォントのみ", u"131072"},
    {u"TrueTypeフォントのみ", u"262144"},
    {u"フォント名未選択", u"524288"},
    {u"スタイル未選択", u"1048576"},
    {u"フォントサイズ未選択", u"2097152"},
};

// 210: file dialog flags.
constexpr Row kDialogFlags210[] = {
    {u"読み取り専用チェックオン", u"1"},
    {u"上書き確認", u"2"},
    {u"読み取り専用チェック非表示", u"4"},
    {u"同じフォルダ", u"8"},
    {u"ヘルプボタン", u"16"},
    {u"無効文字有効", u"256"},
    {u"複数選択", u"512"},
    {u"有効なパス名のみ", u"2048"},
    {u"既存ファイル名のみ", u"4096"},
    {u"新規作成確認", u"8192"},
    {u"共有違反エラー無視", u"16384"},
    // A flag bit like the others: as a negative number it would set every higher bit too.
    {u"読み取り専用無効", u"32768"},
    {u"短いファイル名", u"262144"},
    {u"ショートカットしない", u"1048576"},
    {u"長いファイル名", u"2097152"},
};

// 211 (add-on component libraries → their file names) has no rows: the plug-in bridge
// that consults it does not exist yet, and its rows will come with it.

using Rows = std::vector<std::pair<Text, Text>>;

Rows toRows(std::span<const Row> rows) {
  Rows out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.emplace_back(r.key, r.value);
  return out;
}

// 106: error messages by number, from the error catalogue.
Rows errorMessageRows() {
  Rows out;
  for (const ErrorEntry& e : NumberedErrorMessages())
    out.emplace_back(intText(ErrorNumber(e.code)), e.message);
  return out;
}

const std::unordered_map<int, Rows>& allTables() {
  // Built on first use and kept for the rest of the process.
  static const std::unordered_map<int, Rows> tables = {
      {kNoteNames, toRows(kNoteNames104)},
      {kDriveProperties, toRows(kDriveProperties105)},
      {kErrorMessages, errorMessageRows()},
      {kMessageBoxKinds, toRows(kMessageBoxKinds201)},
      {kArchiveSwitches, toRows(kArchiveSwitches202)},
      {kApplicationNames, toRows(kApplicationNames203)},
      {kFileAttributes, toRows(kFileAttributes204)},
      {kOnOffConstants, toRows(kOnOffConstants205)},
      {kColourNames, toRows(kColourNames206)},
      {kMousePointers, toRows(kMousePointers207)},
      {kDialogFlags1, toRows(kDialogFlags208)},
      {kDialogFlags2, toRows(kDialogFlags209)},
      {kDialogFlags3, toRows(kDialogFlags210)},
      {kAddOnComponents, Rows()},
  };
  return tables;
}

const Text* findValue(int id, TextView key) {
  for (const auto& [k, v] : TableRows(id))
    if (k == key) return &v;
  return nullptr;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

const std::vector<std::pair<Text, Text>>& TableRows(int id) {
  static const Rows kNone;
  const auto& tables = allTables();
  auto it = tables.find(id);
  return it == tables.end() ? kNone : it->second;
}

Text TableValue(int id, TextView key) {
  const Text* value = findValue(id, key);
  return value ? *value : Text();
}

long TableNumber(int id, TextView name) {
  const Text* found = findValue(id, name);
  if (!found) return -1;
  TextView value = trimView(*found);
  if (value.size() > 2 && value[0] == u'&' && (value[1] == u'H' || value[1] == u'h')) {
    // Up to eight hex digits, taken as a signed 32-bit value as the language's "&H"
    // constants are (&H80000000 is negative).
    uint32_t bits = 0;
    for (size_t i = 2; i < value.size(); ++i) {
      int d = hexDigit(value[i]);
      if (d < 0 || i >= 10) return 0;
      bits = bits << 4 | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(bits);
  }
  // A value that is not a whole 32-bit number (a switch or program text) reads as 0.
  auto number = parseStrictNumber(value);
  return number ? toInt32(*number).value_or(0) : 0;
}

}  // namespace orv
