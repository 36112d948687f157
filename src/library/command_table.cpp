// The command table: every statement word of the language, in registration order.
#include "core/conditions.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/loops.h"
#include "core/variables.h"
#include "library/messages.h"
#include "library/tables.h"

namespace orv {
namespace {

// Rows 127 to 196 spell earlier commands in kana: each names the row it spells, and runs
// that row's handler whichever family binds it (BindKanaRows). A longer name that
// contains a shorter one is registered first where it must win the partial lookup
// ("起動して待" before "起動", "追加保存" before "保存").
const CommandRow kCommandRows[] = {
    {u"宣言", 1, u"", CommandNotBuilt},
    {u"画像コピー", 2, u"で", CommandNotBuilt},
    {u"抜ける,ぬける", 0, u"", CommandExit},
    {u"表示", 0, u"", CommandShow},
    {u"繰り返", 0, u"", CommandRepeat},
    {u"作れ,作", 1, u"", CommandNotBuilt},
    {u"起動して待", 1, u"", CommandNotBuilt},
    {u"起動", 1, u"", CommandNotBuilt},
    {u"待て", 0, u"", CommandWaitSeconds},
    {u"休憩", 0, u"", CommandRest},
    {u"変え", 2, u"", CommandNotBuilt},
    {u"使う,使", 1, u"として", CommandNotBuilt},
    {u"終了", 0, u"", CommandEnd},
    {u"待機", 0, u"", CommandWait},
    {u"飛べ,飛", 1, u"", CommandJump},
    {u"辞書保存", 2, u"", CommandNotBuilt},
    {u"辞書初期化", 2, u"", CommandNotBuilt},
    {u"開始", 2, u"", CommandNotBuilt},
    {u"送信", 1, u"", CommandNotBuilt},
    {u"追加保存", 2, u"", CommandNotBuilt},
    {u"保存", 2, u"", CommandNotBuilt},
    {u"選択", 1, u"", CommandNotBuilt},
    {u"開け,開", 1, u"", CommandNotBuilt},
    {u"追加", 1, u"", CommandNotBuilt},
    {u"閉じる,閉じ", 0, u"", CommandNotBuilt},
    {u"入力", 1, u"", CommandNotBuilt},
    {u"印刷", 0, u"", CommandNotBuilt},
    {u"アクティブ", 1, u"", CommandNotBuilt},
    {u"消せ,消す,消し", 1, u"", CommandNotBuilt},
    {u"計算", 1, u"", CommandCalculate},
    {u"足せ", 1, u"", CommandAdd},
    {u"引け", 1, u"", CommandSubtract},
    {u"命令", 2, u"", CommandOrder},
    {u"閉じない", 0, u"", CommandNotBuilt},
    {u"設定", 2, u"", CommandNotBuilt},
    {u"日本語処理", 1, u"", CommandNotBuilt},
    {u"実行", 1, u"", CommandExecute},
    {u"参照", 1, u"", CommandNotBuilt},
    {u"呼び出せ", 0, u"", CommandNotBuilt},
    {u"並び替え", 2, u"", CommandNotBuilt},
    {u"報告", 1, u"", CommandNotBuilt},
    {u"パターン検索,パターンマッチ", 1, u"", CommandNotBuilt},
    {u"パターンサブマッチ", 1, u"", CommandNotBuilt},
    {u"検索", 1, u"", CommandNotBuilt},
    {u"進", 1, u"", CommandNotBuilt},
    {u"置き換え,置換", 1, u"", CommandNotBuilt},
    {u"交換", 2, u"", CommandNotBuilt},
    {u"入れ", 0, u"", CommandPut},
    {u"分岐", 0, u"", CommandBranch},
    {u"利用", 0, u"", CommandNotBuilt},
    {u"復元", 0, u"", CommandNotBuilt},
    {u"右へ", 0, u"", CommandNotBuilt},
    {u"左へ", 0, u"", CommandNotBuilt},
    {u"前へ", 0, u"", CommandNotBuilt},
    {u"後ろへ", 0, u"", CommandNotBuilt},
    {u"枝", 0, u"", CommandNotBuilt},
    {u"円", 0, u"で,から,して", CommandNotBuilt},
    {u"線", 0, u"で,から", CommandNotBuilt},
    {u"四角形", 0, u"で,から,して", CommandNotBuilt},
    {u"書け,書", 1, u"", CommandNotBuilt},
    {u"大きくスタンプ", 0, u"", CommandNotBuilt},
    {u"スタンプ", 0, u"", CommandNotBuilt},
    {u"点", 0, u"", CommandNotBuilt},
    {u"塗れ,塗", 0, u"", CommandNotBuilt},
    {u"出て", 0, u"", CommandNotBuilt},
    {u"隠れ", 0, u"", CommandNotBuilt},
    {u"上げ", 1, u"", CommandNotBuilt},
    {u"下げ,下ろ", 1, u"", CommandNotBuilt},
    {u"焦点,フォーカス", 1, u"", CommandNotBuilt},
    {u"最前面", 1, u"", CommandNotBuilt},
    {u"最背面", 1, u"", CommandNotBuilt},
    {u"再描画", 0, u"", CommandNotBuilt},
    {u"ついて", 1, u"", CommandNotBuilt},
    {u"ついておわり,ついて終わり", 1, u"", CommandNotBuilt},
    {u"ポップアップメニュー", 1, u"", CommandNotBuilt},
    {u"移動開始", 1, u"", CommandNotBuilt},
    {u"挿入", 2, u"", CommandNotBuilt},
    {u"手前,しない", 0, u"", CommandNotBuilt},
    {u"戻", 0, u"", CommandNotBuilt},
    {u"再起動", 1, u"", CommandNotBuilt},
    {u"ログオフ", 1, u"", CommandNotBuilt},
    {u"強制終了", 1, u"", CommandNotBuilt},
    {u"スタンバイ", 1, u"", CommandNotBuilt},
    {u"関連づけ,関連付け", 2, u"", CommandNotBuilt},
    {u"移動", 2, u"", CommandNotBuilt},
    {u"コピー", 1, u"", CommandNotBuilt},
    {u"削除", 1, u"", CommandNotBuilt},
    {u"ファイル属性変更", 2, u"", CommandNotBuilt},
    {u"変更", 2, u"", CommandNotBuilt},
    {u"圧縮", 2, u"", CommandNotBuilt},
    {u"解凍", 2, u"", CommandNotBuilt},
    {u"ダウンロード", 2, u"", CommandNotBuilt},
    {u"アップロード", 2, u"", CommandNotBuilt},
    {u"バックアップ", 2, u"", CommandNotBuilt},
    {u"リピート再生", 1, u"", CommandNotBuilt},
    {u"再生", 1, u"", CommandNotBuilt},
    {u"一時停止", 0, u"", CommandNotBuilt},
    {u"再開", 0, u"", CommandNotBuilt},
    {u"停止", 0, u"", CommandNotBuilt},
    {u"演奏", 1, u"", CommandNotBuilt},
    {u"透過処理", 1, u"", CommandNotBuilt},
    {u"クリア", 0, u"", CommandNotBuilt},
    {u"フェードイン", 1, u"", CommandNotBuilt},
    {u"フェードアウト", 1, u"", CommandNotBuilt},
    {u"右回転", 1, u"", CommandNotBuilt},
    {u"左右回転", 1, u"", CommandNotBuilt},
    {u"上下回転", 1, u"", CommandNotBuilt},
    {u"色反転", 1, u"", CommandNotBuilt},
    {u"ネガポジ", 1, u"", CommandNotBuilt},
    {u"ストライプイン", 1, u"", CommandNotBuilt},
    {u"ストライプアウト", 1, u"", CommandNotBuilt},
    {u"スライドイン", 1, u"", CommandNotBuilt},
    {u"スライドアウト", 1, u"", CommandNotBuilt},
    {u"ランダムライン", 1, u"", CommandNotBuilt},
    {u"ランダムドット", 1, u"", CommandNotBuilt},
    {u"白黒", 1, u"", CommandNotBuilt},
    {u"モザイク", 1, u"", CommandNotBuilt},
    {u"コントラスト", 1, u"", CommandNotBuilt},
    {u"セピア", 1, u"", CommandNotBuilt},
    {u"ぼかし,ぼかす,ぼかせ", 1, u"", CommandNotBuilt},
    {u"エンボス", 1, u"", CommandNotBuilt},
    {u"ソラリゼーション", 1, u"", CommandNotBuilt},
    {u"鮮明化", 1, u"", CommandNotBuilt},
    {u"合成", 1, u"", CommandNotBuilt},
    {u"回転", 1, u"", CommandNotBuilt},
    {u"グラデーション", 1, u"", CommandNotBuilt},
    {u"ひょうじ", 0, u"", nullptr, u"表示"},
    {u"くりかえ", 0, u"", nullptr, u"繰り返"},
    {u"つく", 0, u"", nullptr, u"作れ"},
    {u"きどう", 0, u"", nullptr, u"起動"},
    {u"きどうしてまて", 0, u"", nullptr, u"起動して待"},
    {u"まて", 0, u"", nullptr, u"待て"},
    {u"きゅうけい", 0, u"", nullptr, u"休憩"},
    {u"かえ", 0, u"", nullptr, u"変え"},
    {u"つかう", 0, u"", nullptr, u"使う"},
    {u"しゅうりょう", 0, u"", nullptr, u"終了"},
    {u"たいき", 0, u"", nullptr, u"待機"},
    {u"とべ,とび", 0, u"", nullptr, u"飛べ"},
    {u"ついかほぞん", 0, u"", nullptr, u"追加保存"},
    {u"ほぞん", 0, u"", nullptr, u"保存"},
    {u"せんたく", 0, u"", nullptr, u"選択"},
    {u"ひらけ,ひら", 0, u"", nullptr, u"開け"},
    {u"ついか", 0, u"", nullptr, u"追加"},
    {u"とじる,とじ", 0, u"", nullptr, u"閉じる"},
    {u"にゅうりょく", 0, u"", nullptr, u"入力"},
    {u"いんさつ", 0, u"", nullptr, u"印刷"},
    {u"けせ", 0, u"", nullptr, u"消せ"},
    {u"けいさん", 0, u"", nullptr, u"計算"},
    {u"たせ", 0, u"", nullptr, u"足せ"},
    {u"ひけ", 0, u"", nullptr, u"引け"},
    {u"めいれい", 0, u"", nullptr, u"命令"},
    {u"とじない", 0, u"", nullptr, u"閉じない"},
    {u"せってい", 0, u"", nullptr, u"設定"},
    {u"じしょほぞん", 0, u"", nullptr, u"辞書保存"},
    {u"にほんごしょり", 0, u"", nullptr, u"日本語処理"},
    {u"せんげん", 0, u"", nullptr, u"宣言"},
    {u"じっこう", 0, u"", nullptr, u"実行"},
    {u"さんしょう", 0, u"", nullptr, u"参照"},
    {u"すす", 0, u"", nullptr, u"進"},
    {u"いれ", 0, u"", nullptr, u"入れ"},
    {u"みぎへ", 0, u"", nullptr, u"右へ"},
    {u"ひだりへ", 0, u"", nullptr, u"左へ"},
    {u"まえへ", 0, u"", nullptr, u"前へ"},
    {u"うしろへ", 0, u"", nullptr, u"後ろへ"},
    {u"えだ", 0, u"", nullptr, u"枝"},
    {u"えん", 0, u"", nullptr, u"円"},
    {u"せん", 0, u"で,から", nullptr, u"線"},
    {u"しかっけい", 0, u"で,から,して", nullptr, u"四角形"},
    {u"かけ,かき,かく,かいて", 0, u"", nullptr, u"書け"},
    {u"おおきくスタンプ", 0, u"", nullptr, u"大きくスタンプ"},
    {u"てん", 0, u"", nullptr, u"点"},
    {u"ぬれ,ぬり", 0, u"", nullptr, u"塗れ"},
    {u"でて", 0, u"", nullptr, u"出て"},
    {u"かくれろ", 0, u"", nullptr, u"隠れ"},
    {u"あげろ,あげる", 0, u"", nullptr, u"上げ"},
    {u"さげろ,おろせ,さげる", 0, u"", nullptr, u"下げ"},
    {u"しょうてん", 0, u"", nullptr, u"焦点"},
    {u"さいぜんめん", 0, u"", nullptr, u"最前面"},
    {u"さいはいめん", 0, u"", nullptr, u"最背面"},
    {u"さいびょうが", 0, u"", nullptr, u"再描画"},
    {u"いどうかいし", 0, u"", nullptr, u"移動開始"},
    {u"そうにゅう", 0, u"", nullptr, u"挿入"},
    {u"てまえ", 0, u"", nullptr, u"手前"},
    {u"さいきどう", 0, u"", nullptr, u"再起動"},
    {u"きょうせいしゅうりょう", 0, u"", nullptr, u"強制終了"},
    {u"かんれんづけ", 0, u"", nullptr, u"関連づけ"},
    {u"いどう", 0, u"", nullptr, u"移動"},
    {u"さくじょ", 0, u"", nullptr, u"削除"},
    {u"へんこう", 0, u"", nullptr, u"変更"},
    {u"あっしゅく", 0, u"", nullptr, u"圧縮"},
    {u"かいとう", 0, u"", nullptr, u"解凍"},
    {u"さいせい", 0, u"", nullptr, u"再生"},
    {u"リピートさいせい", 0, u"", nullptr, u"リピート再生"},
    {u"いちじていし", 0, u"", nullptr, u"一時停止"},
    {u"ていし", 0, u"", nullptr, u"停止"},
    {u"えんそう", 0, u"", nullptr, u"演奏"},
};

}  // namespace

// Registers each row of kCommandRows in table order, numbering the rows as it goes, so a row's
// number is its position in the table counted from 1. A kana row takes the handler its spelled row
// holds at that moment, so every spelled row must come earlier in the table and already be
// registered under that name. For example, ひょうじ looks up 表示, registered fourth, and starts with
// CommandShow, while つく looks up 作れ, row 6, and starts with CommandNotBuilt.
void RegisterCommandTable(Orv& engine) {
  int number = 0;
  for (const CommandRow& row : kCommandRows) {
    // The handler starts from the row's own function, which is nullptr on every kana row; for
    // those rows, the whole HandlerRef is replaced by the spelled row's FuncPnt just below.
    HandlerRef handler;
    handler.command = row.handler;
    // A kana row starts with the handler its row has now; later bindings follow it.
    if (row.spells) handler = engine.commands.find(row.spells)->FuncPnt;
    // The pre-increment makes the first row number 1. No table row is ever numbered 0, which is
    // the value BindKanaRows treats as having no kana spellings.
    Register(engine.commands, handler, row.names, row.count, row.particles, ++number);
  }
}

// Pairs each kana row with the number of the row it spells and with the kana row's first spelling.
// The first call must come after RegisterCommandTable has filled that engine's commands, because
// each spelled name is looked up there and its row read.
const std::vector<KanaRow>& KanaRows(const Orv& engine) {
  // Row numbers come from the table's order alone, so every engine has the same kana rows
  // and they are read once for the process.
  static const std::vector<KanaRow> rows = [&engine] {
    // The list is built in table order, so kana rows appear here in the same order as in
    // kCommandRows.
    std::vector<KanaRow> read;
    for (const CommandRow& row : kCommandRows) {
      // Rows without a spelled name are ordinary commands and have nothing to record.
      if (!row.spells) continue;
      // Only the text before the first comma is kept. For example, とべ,とび gives とべ, and さげろ,おろせ,さげる
      // gives さげろ. A name with no comma makes find return npos, so substr keeps it whole. Each
      // kana row is therefore bound through its first spelling alone.
      const TextView names(row.names);
      read.push_back({engine.commands.find(row.spells)->row, names.substr(0, names.find(u','))});
    }
    return read;
  }();
  return rows;
}

// Gives handler to the kana spellings of the command called name, so binding a spelled command
// also carries the new handler over to its kana rows. For example, binding 作れ (row 6) finds the
// kana row つく recorded with spelled row 6, and BindRow gives つく the same handler. kanaRows is
// expected to be the list KanaRows returns, whose row numbers match this engine's table numbering.
void BindKanaRows(Orv& engine, const std::vector<KanaRow>& kanaRows, TextView name,
                  HandlerRef handler) {
  const xxCmdData* named = engine.commands.find(name);
  // An unknown name, or an entry numbered 0, which no table row can have, has no kana rows to
  // update, so nothing is bound.
  if (!named || named->row == 0) return;
  // The whole list is scanned, so every kana row recorded with this row number is bound, not just
  // the first one found.
  for (const KanaRow& row : kanaRows)
    if (row.spells == named->row) BindRow(engine.commands, row.name, handler);
}

}  // namespace orv
