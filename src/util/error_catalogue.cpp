// The catalogue of script errors: the message table's rows by number, then the messages
// that share a number. Messages keep "\n" and "%1" as the two-character sequences the error
// report expands.
#include "util/error_catalogue.h"

#include <iterator>

namespace orv {

namespace {

// These are the rows of the message table, searched linearly by ErrorMessage and returned in this
// order by NumberedErrorMessages. The uR raw literals keep "\n" and "%1" as two characters each,
// for the error report to expand. CannotOpen's message holds "%1" twice. Unnumbered (0),
// InvalidValue (90), CommandNotCarriedOut (91), InvalidTimerInterval (48) and HostMessage (699)
// have no row here, so their messages come only from kSharedNumber or from elsewhere.
constexpr ErrorEntry kNumbered[] = {
    {ErrorCode::UnknownCommand, uR"(知らない命令です。\n命令が正しいか確認してください。\n%1)"},
    {ErrorCode::BadIfSyntax,
     uR"(もし命令の文法が間違っています。「なら」の前後を確認してください。)"},
    {ErrorCode::UnreadableCondition,
     uR"(判断式が判別できませんでした。\nリファレンスを参照して、正しく式を書いているか確認してください。)"},
    {ErrorCode::FunctionNumberOutOfRange,
     uR"(関数で指定している数字が正しくありません。\n数字が有効範囲を越えていないか確認して下さい。%1)"},
    {ErrorCode::NegativeNumber,
     uR"(指定した数字がマイナスになっています。\n数字が正しいか確認して下さい。\n\n%1)"},
    {ErrorCode::UnknownFunctionOrArray, uR"(「%1」という関数または配列は、見つかりません。)"},
    {ErrorCode::MissingSpace, uR"(文法が正しくありません。スペースがありません。)"},
    {ErrorCode::InvalidNumber, uR"(数値が正しくありません。\n%1)"},
    {ErrorCode::NoSuchRow, uR"(指定した行がありません。\n%1行目)"},
    {ErrorCode::NoSuchColumn, uR"(指定した列がありません。\n%1列目)"},
    {ErrorCode::NumberTooLarge, uR"(数値が大きすぎます)"},
    {ErrorCode::AssignmentToCommand, uR"(%1は、命令ですので文字や数字を代入できません)"},
    {ErrorCode::TooFewSeparators,
     uR"("、"か"，"の数が足りません。\n命令の実行に必要な情報がすべて指定されていないようです。\nヘルプで正しく命令しているか確認してください。)"},
    {ErrorCode::MissingCornerBrackets, uR"("「」"がありません。)"},
    {ErrorCode::MissingClosingParenthesis, uR"("）"がありません。)"},
    {ErrorCode::MissingIfEnd, uR"(「もし終わり」がありません。)"},
    {ErrorCode::MissingDictionaryVariable, uR"(辞書の情報を入れる変数を指定して下さい。)"},
    {ErrorCode::RegistryWriteFailed, uR"(レジストリの書き込みに失敗しました\n%1)"},
    {ErrorCode::InputMethodRequired, uR"(この機能を利用するにはMS-IME98が必要です\n%1)"},
    {ErrorCode::RegexUnavailable,
     uR"(正規表現を使うには、インターネットエクスプローラ5.0以上が必要です。)"},
    {ErrorCode::LabelNotFound, uR"(%1というラベルが見つかりません。)"},
    {ErrorCode::RegistryDeleteFailed,
     uR"(レジストリの項目を削除できませんでした。\nキーが不正です。\n%1)"},
    {ErrorCode::NumberOutOfRange, uR"(数字が範囲を越えているか、正しくありません)"},
    {ErrorCode::InvalidKey,
     uR"(キーが正しくありません。\nキーを指定するときは「 」をつける必要があります。\n%1)"},
    {ErrorCode::AssignmentToFunction, uR"(%1は関数ですので関数自体に代入できません)"},
    {ErrorCode::MissingFunctionArguments, uR"(関数に必要な情報（引数）が不足しています。)"},
    {ErrorCode::MissingCommandArguments, uR"(命令に必要な情報（助詞・引数）が不足しています。)"},
    {ErrorCode::InvalidCommandNumber, uR"(命令に必要な数値が正しく入力されていません。)"},
    {ErrorCode::NegativeArrayIndex, uR"(配列の番号には、0より下を指定することはできません。)"},
    {ErrorCode::InvalidRegex, uR"(正規表現が正しくありません。エラー番号:%1)"},
    {ErrorCode::SettingsFileWriteFailed, uR"(設定ファイルへの書き込みが失敗しました。)"},
    {ErrorCode::NotSpecified, uR"(%1を指定してください。)"},
    {ErrorCode::NotSpecifiedCorrectly, uR"(%1を正しく指定してください。)"},
    {ErrorCode::MissingBranchEnd, uR"(分岐終わりがありません。)"},
    {ErrorCode::UnknownCause, uR"(原因が不明なエラーです。\n%1)"},
    {ErrorCode::InvalidObjectToRemove, uR"(消すオブジェクトが正しくありません。)"},
    {ErrorCode::UnknownProperty, uR"(%1と言う設定項目は、ありません。)"},
    {ErrorCode::UnknownObjectKind,
     uR"(「%1」と言うオブジェクトはありません。\nオブジェクトを作成できません。)"},
    {ErrorCode::ObjectNotFound, uR"(「%1」と言うオブジェクトは見つかりません。)"},
    {ErrorCode::MissingObject, uR"(オブジェクトを指定してください。)"},
    {ErrorCode::NotSelectable, uR"(「%1」は、選択できません。)"},
    {ErrorCode::MissingPanelNumber, uR"(パネルの番号を指定してください。)"},
    {ErrorCode::NoSuchItem, uR"(「%1」と言う項目は、ありません。)"},
    {ErrorCode::FileNotFound, uR"(%1が見つかりません。)"},
    {ErrorCode::InvalidOrReadOnlyFolder,
     uR"(フォルダ名が不正です。または読み込み専用になっています。\n%1)"},
    {ErrorCode::CannotSaveFile, uR"(ファイルへ保存できません。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted,
     uR"(%1が見つかりません。\nファイル名に「\」が含まれる場合カッコ（「 」）でファイル名を囲う必要があります。)"},
    {ErrorCode::UnsupportedArchiveFormat, uR"(%1形式の圧縮はできません。)"},
    {ErrorCode::UnknownArchiveFormat, uR"(圧縮形式が不明です。拡張子を指定してください。)"},
    {ErrorCode::CompressionFailed, uR"(圧縮時にエラーが発生しました。\n%1)"},
    {ErrorCode::ExtractionFailed, uR"(解凍時にエラーが発生しました。\n%1)"},
    {ErrorCode::NotAnApplication, uR"(アプリケーション以外のファイルを"起動"できません。\n%1)"},
    {ErrorCode::CannotOpen, uR"(%1を開くことができません。\n%1)"},
    {ErrorCode::InvalidFolderName, uR"(フォルダ名が正しくありません。\n%1)"},
    {ErrorCode::ShortcutFailed,
     uR"(ショートカットを作成できませんでした。\nファイル名が「 」で囲まれているか確認してください。)"},
    {ErrorCode::PrintFailed, uR"(プリンタへ印刷できません。\n%1)"},
    {ErrorCode::ObjectCannotPrint,
     uR"(%1は、印刷に対応していません。\n印刷に対応したオブジェクトで印刷してください。)"},
    {ErrorCode::InvalidPrinterNumber, uR"(プリンタ番号が正しくありません。)"},
    {ErrorCode::Mp3LibraryMissing, uR"(vbmp3.dllが見つかりません。)"},
    {ErrorCode::Mp3PlaybackFailed, uR"(MP3再生エラー : %1)"},
    {ErrorCode::Mp3SettingFailed, uR"(MP3の設定を変更できませんでした。)"},
    {ErrorCode::MediaCommandFailed,
     uR"(MCIでエラーが発生しました。MCI構文が違うかデバイスに問題があります。%1)"},
    {ErrorCode::MissingSaveTarget, uR"(保存する対象を指定して下さい。)"},
    {ErrorCode::PngReadFailed, uR"(PNGファイルの読み出しに失敗しました。\n%1)"},
    {ErrorCode::NativeLibraryNotFound, uR"(DLLファイル　%1が見つかりません。)"},
    {ErrorCode::NativeRoutineNotFound, uR"(DLL関数　%1が見つかりません。)"},
    {ErrorCode::PluginUnavailable,
     uR"(プラグインが利用できません。\nプログラム名([プロジェクト名].[クラス名])が正しいか確認してください。\n%1)"},
    {ErrorCode::NativeCallFailed, uR"(DLLの呼び出しがうまくできませんでした。)"},
    {ErrorCode::DeclaresBuiltInName, uR"(Orvオリジナルの命令名で宣言することはできません。)"},
    {ErrorCode::PluginNotFound, uR"(プラグイン「%1」が見つかりません。)"},
    {ErrorCode::NotAPlugin, uR"(指定したクラス「%1」は、Orvantaプラグインではありません。)"},
    {ErrorCode::PluginNotAControl,
     uR"(このプラグインは、コントロールタイプではありません。\nオブジェクトを作成できません。)"},
    {ErrorCode::FtpConnectFailed, uR"(FTPサーバに接続できませんでした。)"},
    {ErrorCode::FtpUploadFailed, uR"(FTPのアップロードに失敗しました。)"},
    {ErrorCode::DownloadFailed, uR"(%1をダウンロードできませんでした。)"},
    {ErrorCode::RestrictedCommand,
     uR"(保護機能が有効です。現在の設定では、以下の命令を実行できません。\n%1)"},
};

// In the order of ErrorText.
constexpr ErrorEntry kSharedNumber[] = {
    {ErrorCode::Unnumbered, uR"(（が%1ヶ所不足しています)"},
    {ErrorCode::Unnumbered, uR"(）が%1ヶ所不足しています)"},
    {ErrorCode::Unnumbered, uR"(保護機能の設定が壊れています。)"},
    {ErrorCode::Unnumbered, uR"(設定に必要な情報が不足しています。)"},
    {ErrorCode::InvalidValue,
     uR"(有効桁数をオーバーしています。\n整数のみ指定可能な場合は10桁、小数は15桁まで有効です)"},
    {ErrorCode::InvalidValue,
     uR"(この辞書は、構造体として利用できません。\n「辞書初期化」命令を使って辞書を初期化してください。)"},
    {ErrorCode::InvalidValue, uR"(アドレスの指定が正しくありません。)"},
    {ErrorCode::InvalidValue, uR"(すでに同じ名前が利用されています。\n%1)"},
    {ErrorCode::InvalidValue,
     uR"(バイナリ配列が正しくありません。\nバイナリ配列は10進数で指定してください。)"},
    {ErrorCode::CommandNotCarriedOut, uR"(取得したい属性を指定して下さい)"},
    {ErrorCode::CommandNotCarriedOut,
     uR"(このキーはシステムに影響を及ぼすため削除できません。\n%1)"},
    {ErrorCode::CommandNotCarriedOut, uR"(ファイルの操作に失敗しました。\n%1)"},
    {ErrorCode::CommandNotCarriedOut, uR"(「すぐに%1」を「すぐ%1」へ変更してください。)"},
    {ErrorCode::CommandNotCarriedOut, uR"(「%1」の操作でファイルを開くことはできません。)"},
    {ErrorCode::CommandNotCarriedOut,
     uR"(ファイルを開くプログラム（xdg-open）を起動できません。\n%1)"},
    {ErrorCode::CommandNotCarriedOut, uR"(「もし」または「繰り返せ」の文法が正しくありません。)"},
    {ErrorCode::MissingFunctionArguments,
     uR"(オリジナル関数「%1」は、必要な情報(引数)が定義されていません。\nオリジナル関数に情報を指定したい場合は、手順名の後に（ ）を使って必要な情報を指定してください。)"},
    {ErrorCode::CommandNotCarriedOut, uR"(「～について」が使われていません。)"},
    {ErrorCode::InvalidValue, uR"(64KB以上の内容は代入できません)"},
    {ErrorCode::InvalidTimerInterval, uR"(タイマーの間隔は、１分以下です。)"},
    {ErrorCode::InvalidTimerInterval, uR"(間隔の値が正しくありません。)"},
    {ErrorCode::InvalidValue, uR"(メニューの項目を指定してください。)"},
    {ErrorCode::Unnumbered, uR"(メニューの手順には、必ずウィンドウ名をつけてください。\n例:%1)"},
    {ErrorCode::Unnumbered,
     uR"(設定の保存場所を読めないため、保護機能の対象となる命令はすべて止めます。\n%1\n「orvalis --protect ""」で設定を作り直せます（壊れた保存場所は別名で残ります）。)"},
    {ErrorCode::Unnumbered,
     uR"(設定の保存場所をほかの利用者が書き換えられるため、保護機能の対象となる命令はすべて止めます。\n%1\n持ち主だけが書き込めるようにしてください（chmod go-w）。)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(サーバの名前を解決できません。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(サーバに接続を拒否されました。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(サーバが時間内に応答しません。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted,
     uR"(転送先の指定（リダイレクト）が多すぎるか、循環しています。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(サーバの応答がHTTPではありません。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(サーバが何も答えずに接続を閉じました。\n%1)"},
    {ErrorCode::FileNotFoundUnquoted, uR"(安全な接続（TLS）を確立できません。\n%1)"},
    {ErrorCode::UnknownCause, uR"(受け取ったデータが途中で切れています。\n%1)"},
    {ErrorCode::UnknownCause, uR"(サーバの示したデータの長さが正しくありません。\n%1)"},
    {ErrorCode::UnknownCause, uR"(転送が遅すぎるため、止めました。\n%1)"},
    {ErrorCode::UnknownCause, uR"(転送が制限時間を過ぎたため、止めました。\n%1)"},
    {ErrorCode::UnknownCause, uR"(受け取るデータが大きすぎるため、止めました。\n%1)"},
    {ErrorCode::UnknownCause, uR"(通信に失敗しました。\n%1)"},
    {ErrorCode::Unnumbered,
     uR"(プログラムのファイルが壊れているため、実行できません（途中で切れているか、書き換わっています）。\n%1)"},
    {ErrorCode::Unnumbered, uR"(この実行ファイルにはプログラムが添付されていません。\n%1)"},
    {ErrorCode::Unnumbered,
     uR"(実行ファイルサイズの取得に失敗しました。\n\n添付されたファイルを展開できません。\n%1)"},
    {ErrorCode::Unnumbered, uR"(添付されたファイルが壊れています（%1）。\n%2)"},
    {ErrorCode::Unnumbered, uR"(添付されたプログラムが空です。\n%1)"},
    {ErrorCode::Unnumbered, uR"(添付されたファイルを展開するフォルダが作れませんでした。\n%1)"},
    {ErrorCode::Unnumbered, uR"(%1ファイルが作成できませんでした。)"},
    // The mistakes of a text of notes, each shown with the token.
    {ErrorCode::InvalidValue, uR"(）がありません。\n%1)"},
    {ErrorCode::InvalidValue, uR"(｝がありません。\n%1)"},
    {ErrorCode::InvalidValue, uR"(正しくない音階が入力されています。\n%1)"},
    {ErrorCode::Mp3SettingFailed, uR"(MP3の設定を変更できませんでした。\n%1)"},
    {ErrorCode::InvalidValue, uR"(画像を追加してから変更してください)"},
};

// In the order of ErrorDetail.
constexpr const char16_t* kDetails[] = {
    u"メモリが足りません。",
    u"処理の入れ子が深すぎます。",
    u"「%1」は、この版ではまだ使えません。",
    u"MCIへの命令は、この版ではまだ使えません。",
    u"クリップボードが使えないため、コピーできません。",
    u"GCA形式の書庫はこのシステムでは解凍できません。",
    u"%1 に当たるプログラムはLinuxにはありません。",
    u"%1（xdg-open がありません）",
    u"%1ができません。",
    u"プログラム間通信を開始できません。%1",
    u"（HTTP %1）",
    u"ファイルの種類が正しくありません：%1",
    u"設定を保存できません。",
    u"構造体の項目「%1」",
    u"変数",
    u"取得したい属性",
    u"対象となる場所",
    u"この版は、ブラウザ（Qt WebEngine）なしで作られています。",
    u"ブラウザを開けません。%1",
    u"管理者（root）として動いているため、ブラウザの部品（Chromium）の安全のための囲い（サンド"
    u"ボックス）が働きません。一般のユーザーで実行してください。囲いなしで動かすことを選ぶとき"
    u"は、環境変数 ORVANTA_BROWSER_NO_SANDBOX=1 を設定してください。",
    u"このシステムでは利用者の名前空間が使えないため、ブラウザの部品（Chromium）の安全のための"
    u"囲い（サンドボックス）が働きません。囲いなしで動かすことを選ぶときは、環境変数 "
    u"ORVANTA_BROWSER_NO_SANDBOX=1 を設定してください。",
    u"ブラウザには検索ページがありません。探す言葉を与えると、ページの中を探します"
    u"（「言葉」を%1から検索）。",
    u"ウィンドウを表示できません。",
    u"「%1」に「%2」",
    u"%1：WMF・EMF形式の絵は、このシステムでは読めません。",
    u"%1：絵が大きすぎます。",
    u"%1：%2",
    u"「%1」には絵がありません。",
    u"クリップボードに絵がありません。",
    u"この環境では画面を取り込めません。",
    u"取り込めるアクティブウィンドウがありません。",
    u"速度",
    u"「%1」は、Linuxでは使えません。",
    u"ほかのプログラムのウィンドウ（%1）へはキーを送れません。",
    u"キー「%1」は分かりません。",
    u"「%1」には、オブジェクトを置けません。",
    u"「%1」と言う項目は、すでにあります。",
    u"表のセルの数（%1）が正しくありません。",
    u"装置ファイル・FIFO・ソケットは書き出しません：%1",
    u"「%1」を%"
    u"2の大きさにはできません。絵を描く面の幅と高さは16384まで、幅×高さは67108864までです。",
    u"プログラムの部分が読めません",
    u"添付ファイルの記録の始まりがありません",
    u"添付ファイルの記録の見出しが終わっていません",
    u"添付ファイルの大きさが読めません",
    u"添付ファイルの名前「%1」はフォルダの外を指しています",
    u"添付ファイルの名前「%1」が使えません",
    u"添付ファイル「%1」が途中で切れています",
    u"添付ファイル「%1」の終わりの印がありません",
    u"エラー番号：%1\r\n%2",
    u"展開先の外を指す項目は書き出しません：%1",
    u"書き出す量が限度を超えるため、解凍を止めました：%1\r\n"
    u"（限度は環境変数 ORVANTA_UNPACK_RATIO で変えられます）",
    u"ほか%1件",
    // The media devices' own texts, which error 499 shows as the device's reason.
    u"命令の書き方が正しくありません：%1",
    u"デバイス「%1」は開かれていません。",
    u"CDオーディオのデバイスがありません。",
    u"「%1」を開けません。%2",
    u"「%1」は、すでに開かれています。",
    u"「%1」には、映像の窓がありません。",
    u"この種類のファイルを再生できるものがありません。",
    u"MIDI出力を開けません。音色のファイル（サウンドフォント）を読めません：%1",
    // Why an MP3 setting cannot be made on this system's player.
    u"左右の音量を別々に変えることは、Linuxの再生ではできません。左右とも同じ値にしてください。",
    u"出力のサンプルレート（%1）は、Linuxの再生では変えられません。サンプルレートは再生する装置"
    u"の側で決まります。",
    u"音の高さだけを変えることは、Linuxの再生ではできません。高さは再生速度と一緒に変わります"
    u"（再生速度を変えてください）。",
    u"再生速度は1以上の数で指定してください（100が元の速さです）：%1",
};

// Only the count is checked. Adding an ErrorDetail without its text, or a text without its
// enumerator, stops the build, but two texts swapped in place still compile, so each text must sit
// at its enumerator's position. The check relies on ErrorDetail running from 0 without gaps, which
// makes Mp3SpeedNotPositive + 1 the number of enumerators. Adjacent literals, as in the
// browser-as-root text, join into one element and count once.
static_assert(std::size(kDetails) == static_cast<size_t>(ErrorDetail::Mp3SpeedNotPositive) + 1,
              "one text per ErrorDetail, in its order");

// ErrorTextEntry indexes this array by the enumerator's value, so the rows must follow ErrorText's
// order and AddPicturesFirst must stay the last enumerator. That makes 50 rows, since
// AddPicturesFirst is 49. A row moved out of place would show the wrong message under the wrong
// number without any build error. For example, HttpNameNotResolved is 25, and row 25 is the
// name-resolution message reported as FileNotFoundUnquoted (204).
static_assert(std::size(kSharedNumber) == static_cast<size_t>(ErrorText::AddPicturesFirst) + 1,
              "one entry per ErrorText, in its order");

}  // namespace

// The span covers a static array, so it stays valid for the whole run and callers may keep it.
std::span<const ErrorEntry> NumberedErrorMessages() {
  return kNumbered;
}

// Entry i is the row for ErrorText i, the same rows that ErrorTextEntry reads.
std::span<const ErrorEntry> SharedNumberMessages() {
  return kSharedNumber;
}

// The lookup scans the message table in order, and the first row whose code matches wins. The
// returned view points into a static literal, so it never dangles.
TextView ErrorMessage(ErrorCode code) {
  // A code listed in two rows would only ever show the first one's message.
  for (const ErrorEntry& entry : kNumbered)
    if (entry.code == code) return entry.message;
  // A number without a row, for example InvalidValue (90) or HostMessage (699), gets an empty view
  // rather than a failure.
  return {};
}

// The text argument must be one of the declared enumerators. The static_assert on kSharedNumber
// proves each has a row, and nothing here checks the range. The reference points into static
// storage. For example, ErrorText::ContentTooLarge (18) gives the 64KB message, reported as
// InvalidValue (90).
const ErrorEntry& ErrorTextEntry(ErrorText text) {
  return kSharedNumber[static_cast<size_t>(text)];
}

// These are the raw texts of ErrorDetail in enumerator order, with placeholders still unfilled;
// entry i belongs to ErrorDetail i.
std::span<const char16_t* const> ErrorDetails() {
  return kDetails;
}

// The text is found by the enumerator's value, in the order that the kDetails static_assert
// counts, and is handed with part to replaceAll for "%1". With the default empty part, a text
// holding no "%1", such as ErrorDetail::Variable, comes back as it is.
Text ErrorDetailText(ErrorDetail detail, TextView part) {
  return replaceAll(kDetails[static_cast<size_t>(detail)], u"%1", part);
}

// "%1" is filled first and only then "%2", so the second pass also runs over whatever part brought
// in. For example, SurfaceTooLarge with "絵" and "20000×100" gives 「絵」を20000×100の大きさにはできません… Its
// "%" and "2" sit in separate literals that join into one "%2".
Text ErrorDetailText(ErrorDetail detail, TextView part, TextView second) {
  return replaceAll(ErrorDetailText(detail, part), u"%2", second);
}

}  // namespace orv
