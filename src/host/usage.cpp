// The options of orvalis, for --help and the manual pages.
#include "host/usage.h"

#include <cstdlib>
#include <cstring>

namespace orv {

const std::vector<OptionHelp>& CommandLineOptions() {
  // Built once and shared. Its order is the order in both --help and the manual page. Each entry
  // holds the names, an argument placeholder ("" for none), the Japanese text and the English
  // text.
  static const std::vector<OptionHelp> options = {
      {"-h, --help", "", "この説明を表示して終わる", "show this help and exit"},
      {"-v, -V, --version", "", "版を表示して終わる", "show the version and exit"},
      {"-e", "TEXT", "TEXT をスクリプトとして実行する（後の語はスクリプトのコマンドライン）",
       "run TEXT as the script (the words after it are the script's command line)"},
      {"-", "", "スクリプトを標準入力から読む", "read the script from standard input"},
      {"-i, --interactive", "",
       "対話モード: 一行ずつ実行し、変数と手順を覚え、値とエラーをすぐに表示する",
       "interactive mode: run each line as it is typed, keep variables and procedures, "
       "show values and errors at once"},
      {"--check", "",
       "実行せずにスクリプトを調べ、気になる所を一行ずつ「ファイル:行: 警告: 内容」の形で"
       "標準エラーに書く（見つかれば終了状態 1）",
       "check the script without running it: each finding is one line "
       "\"file:line: 警告: message\" on standard error (exit status 1 when any is found)"},
      {"-w, --warnings", "", "--check と同じ警告を書いてから実行する（実行には影響しない）",
       "print the findings of --check, then run the script as usual"},
      {"--error-format", "gnu|box",
       "gnu: 実行時のエラーを「ファイル:行: エラー番号N: メッセージ」の一行で標準エラーに書く"
       "（エディタや CI 向け）",
       "gnu: write run-time errors as one line \"file:line: エラー番号N: message\" on standard "
       "error, for editors and CI"},
      {"--headless", "",
       "画面なしで実行する: メッセージは標準出力、エラーは標準エラー、入力は標準入力",
       "run without a display: message boxes print to standard output, error boxes to "
       "standard error, input boxes read standard input"},
      {"--drive", "STEPS",
       "手順ファイル STEPS のとおりに利用者の操作（クリック、入力、待ち、画面の保存）をする",
       "act as the user from the step file STEPS: click, type, press keys, wait, close "
       "windows, save pictures of windows and print properties"},
      {"--record-midi", "FILE",
       "実行中に送る MIDI メッセージ（演奏、MIDI ファイル）をすべて標準 MIDI ファイル FILE にも書く",
       "also write every MIDI message the run sends (演奏, MIDI files) to FILE, a standard "
       "MIDI file"},
      {"--text-encoding", "utf8|cp932",
       "新しいテキストファイルの書き方: utf8 は UTF-8 と LF、cp932 は CP932 と CR LF。"
       "指定がなければ、UTF-8 のスクリプトは UTF-8、CP932 のスクリプトは CP932 で書く",
       "how new text files are written: utf8 is UTF-8 with LF, cp932 is CP932 with CR LF. "
       "Without it a UTF-8 script writes UTF-8 and a CP932 script writes CP932"},
      {"--pack", "SCRIPT [FILE...] -o PROGRAM",
       "SCRIPT を実行するプログラム PROGRAM を作る（FILE を添付）。PROGRAM が .orx なら"
       "スクランブルしたスクリプトを書く",
       "write PROGRAM, a copy of orvalis that runs SCRIPT with the FILEs attached; when "
       "PROGRAM ends in .orx, write the scrambled form of SCRIPT instead"},
      {"--protect", "CATEGORIES",
       "制限する命令の種類（0 レジストリ、1 ファイルの書き込み、2 システム操作、3 拒否せず"
       "確認する）。\"\" で解除",
       "keep scripts from running restricted commands of these categories (0 registry "
       "writes, 1 file writes, 2 system operations, 3 ask instead of refusing); \"\" clears"},
      {"--restrict", "on|off",
       "制限スイッチ: on の間は保存、宣言、解凍、ダウンロードなどが何もしない",
       "the restriction switch: while it is on, saving, declaring, extracting, downloads and "
       "the like do nothing, and packaged programs do not start"},
      {"--show-settings", "", "保護と制限スイッチの設定と、その保存場所を表示する",
       "show the protection, the switch and where the settings are kept"},
      {"--", "", "オプションの終わり", "end of options"},
      {"/run", "FILE", "FILE を実行する（名前だけ書くのと同じ）",
       "run FILE (the same as naming it)"},
  };
  return options;
}

bool PrefersJapanese() {
  // The first of these variables that is set and non-empty decides alone. For example, LC_ALL=C
  // with LANG=ja_JP gives English, because LC_ALL wins. If LC_ALL is empty and LANG=ja_JP, the
  // result is Japanese. With none set, the result is English.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::strncmp(value, "ja", 2) == 0;
  }
  return false;
}

namespace {

// Used only by the usage text; the manual page writes its own formatted synopsis.
const char* kSynopsis = "orvalis [OPTIONS] [SCRIPT.orv [ARGUMENTS...]]";

struct Notes {
  const char* intro;
  const char* withoutScript;
  const char* status;
  const char* environment;
};

const Notes& notes(bool japanese) {
  static const Notes ja{
      "orvalis は日本語で書くスクリプト言語 Orvanta の実行環境です。スクリプト（.orv）を"
      "読んで実行します。オプションはスクリプトの名前より前に書きます。",
      "スクリプトを指定しないと、orvalis はファイル名を尋ねます。",
      "終了状態: 0 は正常、1 はスクリプトがエラーを報告した（--check では気になる所が"
      "あった）、2 はコマンドラインの誤りかスクリプトを読めなかった。",
      "環境変数: ORVANTA_TEXT_ENCODING=cp932|utf8 は --text-encoding と同じ。"
      "ORVANTA_DRIVE_ROOT はドライブ文字（C:）が指すフォルダ。"};
  static const Notes en{
      "orvalis runs scripts (.orv) of Orvanta, a scripting language written in Japanese. "
      "Options come before the script's name.",
      "Without a script, orvalis asks for one.",
      "Exit status: 0 success, 1 the script reported an error (with --check: something was "
      "found), 2 a wrong command line or a script that cannot be read.",
      "Environment: ORVANTA_TEXT_ENCODING=cp932|utf8 does what --text-encoding does; "
      "ORVANTA_DRIVE_ROOT is the folder a drive letter (C:) stands for."};
  // Both language versions are static, so the returned reference stays valid.
  return japanese ? ja : en;
}

// Breaks `text` into lines of at most `width` columns (a Japanese character counts two),
// each after `indent` blanks.
std::string wrap(const std::string& text, size_t indent, size_t width) {
  // Each flushed line starts with `indent` blanks, so the space left for text is width minus
  // indent. For example, 80 columns with an indent of 6 leave 74.
  std::string out, line;
  size_t columns = 0;
  auto flush = [&] {
    out += std::string(indent, ' ') + line + "\n";
    line.clear();
    columns = 0;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The length of each UTF-8 sequence is read from its first byte, and i steps by that length,
    // so continuation bytes are never taken as the start of a character. Sequences of three or
    // more bytes count two columns.
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const size_t cells = length >= 3 ? 2 : 1;
    // Latin words break at blanks only.
    if (c == ' ' && columns > 0) {
      // At a blank, the coming word is measured, blank included, up to the next blank. If it would
      // pass the limit, the line is flushed and the blank is dropped. Example: at 70 of 74
      // columns, " option" (7) makes 77, so the line breaks. A blank at the start of a line is
      // kept.
      size_t next = text.find(' ', i + 1);
      size_t word = (next == std::string::npos ? text.size() : next) - i;
      if (columns + word > width - indent) {
        flush();
        ++i;
        continue;
      }
    }
    // Only a two-column character breaks a line in the middle of text. A Latin word longer than a
    // line is not broken and runs past the width.
    if (columns + cells > width - indent && cells == 2) flush();
    line += text.substr(i, length);
    columns += cells;
    i += length;
  }
  // The last partial line is flushed here; empty text gives an empty string.
  if (!line.empty()) flush();
  return out;
}

std::string manEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A backslash becomes \e and a hyphen becomes \-, so groff prints them as they are, not as an
    // escape or a breakable hyphen.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out.push_back(c);
  }
  // roff reads a line that starts with "." or "'" as a request; \& in front keeps it as text. Only
  // the first character of the result is checked.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::string UsageText(bool japanese) {
  const Notes& n = notes(japanese);
  std::string out = std::string(japanese ? "使い方: " : "Usage: ") + kSynopsis + "\n\n";
  out += wrap(n.intro, 0, 80) + "\n";
  out += japanese ? "オプション:\n" : "Options:\n";
  for (const OptionHelp& o : CommandLineOptions()) {
    std::string head = std::string("  ") + o.names;
    // argument is a C string, so testing its first character tells an empty placeholder from a
    // real one.
    if (*o.argument) head += std::string(" ") + o.argument;
    out += head + "\n";
    // Each option's description is wrapped to 80 columns under a six-blank indent, below a head
    // line of "  names ARGUMENT".
    out += wrap(japanese ? o.japanese : o.english, 6, 80);
  }
  // The notes on running without a script, the exit status and the environment follow after one
  // blank line.
  out += "\n" + wrap(n.withoutScript, 0, 80) + wrap(n.status, 0, 80) + wrap(n.environment, 0, 80);
  return out;
}

std::string ManualPage(bool japanese, const std::string& version) {
  const Notes& n = notes(japanese);
  std::string out;
  // The date field of .TH is left empty.
  out += ".TH ORVALIS 1 \"\" \"orvalis " + version + "\" \"" +
         (japanese ? std::string("ユーザーコマンド") : std::string("User Commands")) + "\"\n";
  out += japanese ? ".SH 名前\n" : ".SH NAME\n";
  out += japanese
             ? "orvalis \\- 日本語で書くスクリプト言語 Orvanta の実行環境\n"
             : "orvalis \\- run scripts of Orvanta, a scripting language written in Japanese\n";
  out += japanese ? ".SH 書式\n" : ".SH SYNOPSIS\n";
  out += ".B orvalis\n[\\fIOPTIONS\\fR] [\\fISCRIPT.orv\\fR [\\fIARGUMENTS\\fR...]]\n";
  out += japanese ? ".SH 説明\n" : ".SH DESCRIPTION\n";
  out += manEscape(n.intro) + "\n.PP\n" + manEscape(n.withoutScript) + "\n";
  out += japanese ? ".SH オプション\n" : ".SH OPTIONS\n";
  for (const OptionHelp& o : CommandLineOptions()) {
    // Each option becomes a .TP paragraph, with its names in bold and its argument in italics.
    out += ".TP\n.B " + manEscape(o.names);
    if (*o.argument) out += std::string(" \\fI") + manEscape(o.argument) + "\\fR";
    out += "\n" + manEscape(japanese ? o.japanese : o.english) + "\n";
  }
  out += japanese ? ".SH 終了状態\n" : ".SH EXIT STATUS\n";
  out += manEscape(n.status) + "\n";
  out += japanese ? ".SH 環境\n" : ".SH ENVIRONMENT\n";
  out += manEscape(n.environment) + "\n";
  out += japanese ? ".SH 関連項目\n" : ".SH SEE ALSO\n";
  out += japanese ? "/usr/share/doc/orvanta にチュートリアルとリファレンスがあります。\n"
                  : "The tutorial and reference in /usr/share/doc/orvanta.\n";
  return out;
}

}  // namespace orv
