// The kind table: which kind word makes which element.
#include "objects/object_table.h"

#include "util/japanese.h"

namespace orv {

// Built once. Order matters because FindKindRow takes the first row whose word the text begins
// with: if "リスト" came before "リストビュー", "リストビュー1" would make a list box.
const std::vector<KindRow>& ElementKindRows() {
  // A kind word that begins like another comes before it ("リストビュー" before "リスト").
  static const std::vector<KindRow> rows = {
      {u"ボタン", Kind::Button, u"ボタン"},
      {u"テキスト", Kind::TextBox, u"テキスト"},
      {u"文章テキスト", Kind::TextArea, u"文章テキスト"},
      {u"ピクチャー", Kind::Picture, u"ピクチャー"},
      {u"イメージ", Kind::Image, u"イメージ"},
      {u"ラベル", Kind::Label, u"ラベル"},
      {u"選択リスト", Kind::DropList, u"選択リスト"},
      {u"入力選択リスト", Kind::ComboEdit, u"入力選択リスト"},
      {u"縦スクロールバー", Kind::VScroll, u"縦スクロールバー"},
      {u"横スクロールバー", Kind::HScroll, u"横スクロールバー"},
      {u"チェック", Kind::Check, u"チェック"},
      {u"オプション", Kind::Option, u"オプション"},
      {u"リストビュー", Kind::ListView, u"リストビュー"},
      {u"リスト", Kind::List, u"リスト"},
      {u"フレーム", Kind::Frame, u"フレーム"},
      {u"シェイプ", Kind::Shape, u"シェイプ"},
      {u"形", Kind::Shape, u"シェイプ"},
      {u"ライン", Kind::Line, u"ライン"},
      {u"線", Kind::Line, u"ライン"},
      {u"フォルダリスト", Kind::FolderList, u"フォルダリスト"},
      {u"ドライブリスト", Kind::DriveList, u"ドライブリスト"},
      {u"拡張オブジェクト", Kind::Later, u"拡張オブジェクト"},
      {u"ツールバー", Kind::ToolBar, u"ツールバー"},
      {u"プロセスバー", Kind::ProgressBar, u"プロセスバー"},
      {u"プログレスバー", Kind::ProgressBar, u"プログレスバー"},
      {u"ツリービュー", Kind::TreeView, u"ツリービュー"},
      {u"ステータスバー", Kind::StatusBar, u"ステータスバー"},
      {u"タブ", Kind::TabStrip, u"タブ"},
      {u"スライダ", Kind::Slider, u"スライダ"},
      {u"拡張テキスト", Kind::RichText, u"拡張テキスト"},
      {u"ブラウザ", Kind::Browser, u"ブラウザ"},
      {u"表", Kind::Grid, u"表"},
      {u"カメ", Kind::Turtle, u"カメ"},
      {u"メニュー", Kind::Later, u"メニュー"},
      {u"サブメニュー", Kind::Later, u"サブメニュー"},
      {u"タイマー", Kind::Timer, u"タイマー"},
  };
  return rows;
}

const KindRow* FindKindRow(TextView text) {
  // Every name a script reads through "の" comes here: the words are folded once.
  static const std::vector<Text> folded = [] {
    std::vector<Text> out;
    for (const KindRow& row : ElementKindRows()) out.push_back(foldKey(row.word));
    return out;
  }();
  const Text key = foldKey(text);
  for (size_t i = 0; i < folded.size(); ++i)
    if (startsWith(key, folded[i])) return &ElementKindRows()[i];
  return nullptr;
}

Text KindNameWord(Kind kind) {
  // Windows have no row in the table and are named here instead.
  if (kind == Kind::Window) return u"ウィンドウ";
  // The first row of a kind gives the name, so every Kind::Later element reports "拡張オブジェクト", menus
  // included, and a kind with no row, such as Printer, gives empty text.
  for (const KindRow& row : ElementKindRows())
    if (row.kind == kind) return row.nameWord;
  return {};
}

}  // namespace orv
