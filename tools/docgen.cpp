// Writes what is made from the engine's own tables, so that no name can be missing from
// them: the reference pages (one per family of handlers, with the hand-written notes of
// docs/reference/notes merged in), the error page, the manual pages, and the syntax
// files for editors (GtkSourceView and TextMate).
//
//   orvanta_docgen reference NOTES_DIR OUT_DIR
//   orvanta_docgen man ja|en OUT_FILE
//   orvanta_docgen gtksourceview OUT_FILE
//   orvanta_docgen textmate OUT_FILE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/engine.h"
#include "host/start.h"
#include "host/usage.h"
#include "library/archives.h"
#include "library/arrays.h"
#include "library/create.h"
#include "library/dates.h"
#include "library/declarations.h"
#include "library/dialogs.h"
#include "library/drawing.h"
#include "library/encodings.h"
#include "library/files.h"
#include "library/libraries.h"
#include "library/network.h"
#include "library/objects.h"
#include "library/pictures.h"
#include "library/settings.h"
#include "library/strings.h"
#include "library/system.h"
#include "library/tables.h"
#include "ui/headless_ui.h"
#include "util/error_catalogue.h"

using namespace orv;

namespace {

// One reference page per family. file names both the generated page and its notes file under
// NOTES_DIR. bind registers that family's handlers on an engine, and collectEntries calls the
// binds in list order to find out which entries each family owns.
struct Family {
  std::string file;   // page name
  std::string title;  // Japanese title
  std::function<void(Orv&)> bind;
};

// The families in the order the library binds them; rows no family binds belong to the
// language core (bound by the tables themselves) or are not built.
const std::vector<Family>& families() {
  // Built once and kept for the program's life. The order matters twice: collectEntries credits an
  // entry to the first family whose bind changes its handler, and pages() lists the families in
  // this order on the index.
  static const std::vector<Family> list = {
      {"arrays", "配列・表・CSV・辞書", RegisterArrays},
      {"encodings", "文字コードと符号化", RegisterEncodings},
      {"strings", "文字列", RegisterStrings},
      {"dates", "日付・時刻・数値・色", RegisterDates},
      {"files", "ファイルとフォルダ", RegisterFiles},
      {"create", "オブジェクトの作成", RegisterCreate},
      {"objects", "オブジェクトとウィンドウ", RegisterObjects},
      {"dialogs", "入力・メッセージ・ダイアログ", RegisterDialogs},
      {"pictures", "画像", RegisterPictures},
      {"drawing", "描画とタートル", RegisterDrawing},
      {"settings", "設定（レジストリ・INI）", RegisterSettings},
      {"network", "ネットワーク", RegisterNetwork},
      {"archives", "圧縮と解凍", RegisterArchives},
      {"system", "システムとプログラム", RegisterSystem},
      {"declarations", "拡張（宣言・DLL・参照）", RegisterDeclarations},
  };
  return list;
}

// One row of the reference tables. A command or function entry is keyed by kind plus row, so all
// names on one row merge into one Entry. count is copied from Flags. family must equal a page's
// file for the entry to be printed; kana rows get an empty family and so appear on no page.
struct Entry {
  std::string kind;  // 命令, 関数, システム変数
  int row = 0;
  std::vector<std::string> names;  // primary first, then aliases
  std::vector<std::string> kana;   // kana rows that spell it
  std::string particles;
  int count = 0;
  std::string family;
};

std::string utf8(TextView t) {
  return toUtf8(t);
}

// Compares all three handler slots, so a bind that changes any one of them counts as that family's
// binding.
bool sameCommand(const HandlerRef& a, const HandlerRef& b) {
  return a.command == b.command && a.function == b.function && a.property == b.property;
}

// Every command, function and system property, each with its family.
std::vector<Entry> collectEntries() {
  // This engine starts with only the tables registered. Handlers present before any family binds
  // are the baseline, so an entry that no family changes falls through to "core" or "notbuilt"
  // below.
  HeadlessUi ui;
  Orv engine(ui);
  RegisterCommandTable(engine);
  RegisterFunctionTable(engine);
  RegisterPropertyTable(engine);
  std::map<const xxCmdData*, std::string> familyOf;
  // Maps each command and function entry to its current handler. Properties are not in the
  // snapshot, so property rows never get a family here and always go to the "properties" page.
  auto snapshot = [&] {
    std::map<const xxCmdData*, HandlerRef> s;
    for (Dictionary* d : {&engine.commands, &engine.functions})
      for (const xxCmdData* e : d->entries()) s[e] = e->FuncPnt;
    return s;
  };
  // Each family's bind is diffed against the state left by the previous family. An entry missing
  // from before is looked up with operator[], which compares it against a value-initialized
  // HandlerRef.
  auto before = snapshot();
  for (const Family& f : families()) {
    f.bind(engine);
    auto after = snapshot();
    for (const auto& [entry, handler] : after)
      if (!sameCommand(before[entry], handler) && !familyOf.count(entry)) familyOf[entry] = f.file;
    // Moving after into before makes the next comparison see only what the next family changes.
    before = std::move(after);
  }
  // What the full library binds beyond the families listed here still finds a page.
  HeadlessUi fullUi;
  // This second engine opens the full library. It is used only to decide "core" versus "notbuilt"
  // for entries that no listed family claimed.
  Orv full(fullUi);
  OpenLibraries(full);

  std::vector<Entry> entries;
  // Maps kind and row to an index in entries. The first name seen on a row becomes the primary
  // name, and later names on the same row become aliases.
  std::map<std::pair<std::string, int>, size_t> byRow;
  const std::vector<KanaRow>& kanaRows = KanaRows(engine);
  std::set<int> kanaRowNumbers;
  for (const KanaRow& k : kanaRows) kanaRowNumbers.insert(k.spells);
  auto add = [&](const char* kind, const Dictionary& d, const Dictionary& fullDictionary) {
    for (const xxCmdData* e : d.entries()) {
      const std::pair<std::string, int> key{kind, e->row};
      auto it = byRow.find(key);
      // For an alias, only the name is added; particles, count and family all come from the row's
      // first entry.
      if (it != byRow.end()) {
        entries[it->second].names.push_back(utf8(e->Name));
        continue;
      }
      Entry entry;
      entry.kind = kind;
      entry.row = e->row;
      entry.names.push_back(utf8(e->Name));
      // Particles are joined with 、; for example, Joshi {を, に} gives "を、に".
      for (size_t i = 0; i < e->Joshi.size(); ++i)
        entry.particles += (i ? "、" : "") + utf8(e->Joshi[i]);
      entry.count = e->Flags;
      if (auto f = familyOf.find(e); f != familyOf.end()) {
        entry.family = f->second;
      } else {
        // Looked up by name in the full engine. If the name is absent, or if either the command or
        // the function slot is still a not-built marker, the entry goes to the "notbuilt" page.
        const xxCmdData* bound = fullDictionary.find(e->Name);
        const bool builtNow = bound && bound->FuncPnt.command != CommandNotBuilt &&
                              bound->FuncPnt.function != FunctionNotBuilt;
        entry.family = builtNow ? "core" : "notbuilt";
      }
      byRow[key] = entries.size();
      entries.push_back(entry);
    }
  };
  // Commands are added before functions. Because kind is part of the key, a name that is both a
  // command and a function yields two entries.
  add("命令", engine.commands, full.commands);
  add("関数", engine.functions, full.functions);
  // The names of one property row follow each other and share its handler (every row not
  // built yet shares one handler, so those stay apart).
  const xxCmdData* previous = nullptr;
  for (const xxCmdData* e : engine.properties.entries()) {
    // Aliases are found only by adjacency: consecutive property names with the same built handler
    // merge. The first property always starts a new entry because previous is null, so
    // entries.back() is always a property entry when alias is true.
    const bool alias = previous && previous->FuncPnt.property == e->FuncPnt.property &&
                       e->FuncPnt.property != PropertyNotBuilt;
    previous = e;
    if (alias) {
      entries.back().names.push_back(utf8(e->Name));
      continue;
    }
    Entry entry;
    entry.kind = "システム変数";
    entry.row = e->row;
    entry.names.push_back(utf8(e->Name));
    entry.family = "properties";
    entries.push_back(entry);
  }
  // Kana rows join the row they spell.
  for (const KanaRow& k : kanaRows) {
    // A kana row is attached only when both the command row it spells and its own command entry
    // exist. Its names then become the target's kana list, and its own entry drops out of every
    // page while still feeding allNames.
    auto spelled = byRow.find({"命令", k.spells});
    auto own = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return e.kind == "命令" && e.names.front() == utf8(k.name);
    });
    if (spelled == byRow.end() || own == entries.end()) continue;
    Entry& target = entries[spelled->second];
    for (const std::string& n : own->names) target.kana.push_back(n);
    own->family.clear();  // listed with the row it spells
  }
  return entries;
}

// Hand-written notes: "### NAME" sections of a Markdown file, by NAME.
std::map<std::string, std::string> readNotes(const std::string& path, std::string& intro) {
  std::map<std::string, std::string> notes;
  std::ifstream in(path);
  std::string line, current, text;
  bool inIntro = true;
  auto flush = [&] {
    if (!current.empty()) notes[current] = text;
    text.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0) {
      // At the first heading, the text gathered so far becomes intro; the flush that follows
      // stores nothing because current is still empty.
      if (inIntro) intro = text, text.clear();
      inIntro = false;
      flush();
      // The name is everything after "### ", including any trailing spaces, and it must match an
      // entry's primary name exactly.
      current = line.substr(4);
      continue;
    }
    text += line + "\n";
  }
  if (inIntro)
    intro = text;
  else
    flush();
  return notes;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// Opens the file in binary mode, so "\n" is written unchanged on every platform.
bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

struct Page {
  std::string file, title;
};

// The page order is core, then the families, then properties, then notbuilt.
std::vector<Page> pages() {
  std::vector<Page> list = {{"core", "言語の基本（表示・繰り返し・条件・手順）"}};
  for (const Family& f : families()) list.push_back({f.file, f.title});
  list.push_back({"properties", "システム変数"});
  list.push_back({"notbuilt", "まだ使えない名前"});
  return list;
}

int writeReference(const std::string& notesDir, const std::string& outDir) {
  const std::vector<Entry> entries = collectEntries();
  std::string index =
      "# リファレンス\n\n"
      "<!-- このページと各ページの一覧は orvanta_docgen がエンジンの表から作ります。"
      "説明と例は notes/ に書きます。 -->\n\n"
      "Orvanta の命令・関数・システム変数を、それを実行する部品（ファミリー）ごとに並べました。"
      "名前はエンジンが使う表から作っているので、漏れはありません。\n\n"
      "- [エラー番号の一覧](errors.md)\n";
  // Names without a description and notes that describe no name, by page: listed on
  // standard error each time the pages are made, so that the gap stays in sight.
  std::vector<std::string> report;
  // Counts entries with no note across all pages, for the summary line.
  int missing = 0;
  for (const Page& page : pages()) {
    std::string intro;
    const auto notes = readNotes(notesDir + "/" + page.file + ".md", intro);
    std::vector<const Entry*> here;
    for (const Entry& e : entries)
      if (e.family == page.file) here.push_back(&e);
    // A page with no entries gets no file and no index line, and its notes file is not checked for
    // stray sections.
    if (here.empty()) continue;
    index +=
        "- [" + page.title + "](" + page.file + ".md)（" + std::to_string(here.size()) + "）\n";
    std::string out = "# " + page.title + "\n\n";
    out += "<!-- orvanta_docgen が作るページです。直すときは notes/" + page.file +
           ".md を直してください。 -->\n\n";
    if (!intro.empty()) out += intro + "\n";
    out += "| 種類 | 名前 | 別名 | かな書き | 助詞 |\n|---|---|---|---|---|\n";
    for (const Entry* e : here) {
      std::vector<std::string> aliases(e->names.begin() + 1, e->names.end());
      // The link target is the primary name, which matches the "### " heading written for it
      // below.
      out += "| " + e->kind + " | [" + e->names.front() + "](#" + e->names.front() + ") | " +
             join(aliases, "、") + " | " + join(e->kana, "、") + " | " + e->particles + " |\n";
    }
    out += "\n";
    std::set<std::string> described;  // a command and a function may share a name
    std::vector<std::string> undescribed;
    for (const Entry* e : here) {
      out += "### " + e->names.front() + "\n\n";
      out += "- 種類: " + e->kind + "\n";
      if (e->names.size() > 1)
        out += "- 別名: " +
               join(std::vector<std::string>(e->names.begin() + 1, e->names.end()), "、") + "\n";
      if (!e->kana.empty()) out += "- かな書き: " + join(e->kana, "、") + "\n";
      if (!e->particles.empty()) out += "- 助詞: " + e->particles + "\n";
      out += "\n";
      auto note = notes.find(e->names.front());
      // described is per page. If a command and a function share a primary name, the second one
      // points back to the first one's description and is not counted as missing.
      const bool told = !described.insert(e->names.front()).second;
      if (told) {
        out += "（説明は上の「" + e->names.front() + "」にあります。）\n\n";
      } else if (note != notes.end()) {
        out += note->second;
        // Makes the section end with a blank line; for example, a note ending in "text\n" gets one
        // more "\n", while one ending in "\n\n" is left as it is.
        if (out.size() < 2 || out.substr(out.size() - 2) != "\n\n") out += "\n";
      } else {
        out += "（説明はまだ書かれていません。）\n\n";
        undescribed.push_back(e->names.front());
        ++missing;
      }
    }
    if (!undescribed.empty())
      report.push_back(page.file + ": " + std::to_string(undescribed.size()) +
                       " without a description: " + join(undescribed, "、"));
    std::vector<std::string> stray;
    for (const auto& [name, text] : notes)
      if (!described.count(name)) stray.push_back(name);
    if (!stray.empty())
      report.push_back(page.file + ": notes that describe no name here: " + join(stray, "、"));
    // A failed write stops at once: later pages, errors.md and README.md are not written, and no
    // report is printed.
    if (!writeFile(outDir + "/" + page.file + ".md", out)) return 1;
  }

  // The error page.
  std::string intro;
  const auto notes = readNotes(notesDir + "/errors.md", intro);
  std::string errors = "# エラー番号の一覧\n\n";
  errors +=
      "<!-- orvanta_docgen が作るページです。原因と直し方は notes/errors.md に書きます。 -->\n\n";
  if (!intro.empty()) errors += intro + "\n";
  // Each backslash-n pair in a message becomes a space; for example, "a\nb" written with a literal
  // backslash becomes "a b".
  auto messageText = [](const char16_t* m) {
    std::string s = toUtf8(m);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "\\n") == 0) {
        out += " ";
        ++i;
      } else {
        out.push_back(s[i]);
      }
    }
    return out;
  };
  std::map<int, std::vector<std::string>> byNumber;
  std::vector<std::string> unexplained;  // error numbers without a cause and a fix
  // Both catalogues are grouped by ErrorNumber. The std::map orders the sections by number, and
  // messages that share a number keep their catalogue order.
  for (const ErrorEntry& e : NumberedErrorMessages())
    byNumber[ErrorNumber(e.code)].push_back(messageText(e.message));
  for (const ErrorEntry& e : SharedNumberMessages())
    byNumber[ErrorNumber(e.code)].push_back(messageText(e.message));
  for (const auto& [number, messages] : byNumber) {
    errors += "### " + std::to_string(number) + "\n\n";
    for (const std::string& m : messages) errors += "> " + m + "\n>\n";
    // Each message was written as "> m\n>\n". Dropping the last ">\n" leaves "> m\n", and the
    // added "\n" then closes the quote with a blank line.
    errors.resize(errors.size() - 2);
    errors += "\n";
    auto note = notes.find(std::to_string(number));
    if (note == notes.end()) unexplained.push_back(std::to_string(number));
    errors += note != notes.end() ? note->second
                                  : std::string("（原因と直し方はまだ書かれていません。）\n\n");
  }
  if (!unexplained.empty())
    report.push_back("errors: " + std::to_string(unexplained.size()) +
                     " without a description: " + join(unexplained, "、"));
  std::vector<std::string> strayErrors;
  for (const auto& [name, text] : notes)
    if (!byNumber.count(std::atoi(name.c_str())) || std::to_string(std::atoi(name.c_str())) != name)
      strayErrors.push_back(name);
  if (!strayErrors.empty())
    report.push_back("errors: notes that describe no name here: " + join(strayErrors, "、"));
  // The error page and the index are written only after every family page; the gaps are reported
  // only when all writes succeeded.
  if (!writeFile(outDir + "/errors.md", errors)) return 1;
  if (!writeFile(outDir + "/README.md", index)) return 1;
  for (const std::string& line : report) std::fprintf(stderr, "orvanta_docgen: %s\n", line.c_str());
  std::fprintf(stderr, "orvanta_docgen: %zu names, %d without a description\n", entries.size(),
               missing);
  return 0;
}

// Every name a script may write as a statement word, function or property, longest
// first, so that an editor's pattern prefers the longer name.
std::vector<std::string> allNames() {
  // The set removes duplicates. The stable sort then puts longer UTF-8 byte lengths first, and
  // names of equal length keep the set's byte order.
  std::set<std::string> names;
  for (const Entry& e : collectEntries()) {
    for (const std::string& n : e.names) names.insert(n);
    for (const std::string& n : e.kana) names.insert(n);
  }
  std::vector<std::string> list(names.begin(), names.end());
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return list;
}

// Longer words come first, so in the alternation a compound such as もし終わり is tried before もし.
const std::vector<std::string> kControlWords = {
    "もし終わり", "繰り返し終わり", "分岐終わり", "について分岐", "他でもし",
    "でないなら", "他の場合",       "他なら",     "手順は",       "終わり",
    "もし",       "なら",           "抜ける"};

// Escapes byte by byte. The bytes of a UTF-8 multibyte character are all 0x80 or above, so they
// never match the ASCII metacharacter set.
std::string regexEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Only &, < and > are replaced, which is enough for the pattern's use as element text.
std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out.push_back(c);
  }
  return out;
}

// Escapes only quote and backslash, so each backslash from regexEscape is doubled; for example,
// "a.b" becomes regex "a\.b" and then JSON "a\\.b".
std::string jsonEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string alternation(const std::vector<std::string>& words) {
  std::vector<std::string> escaped;
  for (const std::string& w : words) escaped.push_back(regexEscape(w));
  return join(escaped, "|");
}

// Each call to allNames rebuilds both engines through collectEntries. The return value is used
// directly as the process exit code.
int writeGtkSourceView(const std::string& path) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Made by orvanta_docgen from the engine's command, function and property tables. -->\n"
      "<language id=\"orvanta\" name=\"Orvanta\" version=\"2.0\" _section=\"Script\">\n"
      "  <metadata>\n"
      "    <property name=\"mimetypes\">text/x-orvanta</property>\n"
      "    <property name=\"globs\">*.orv</property>\n"
      "    <property name=\"line-comment-start\">’</property>\n"
      "  </metadata>\n"
      "  <styles>\n"
      "    <style id=\"comment\" name=\"Comment\" map-to=\"def:comment\"/>\n"
      "    <style id=\"string\" name=\"String\" map-to=\"def:string\"/>\n"
      "    <style id=\"keyword\" name=\"Keyword\" map-to=\"def:keyword\"/>\n"
      "    <style id=\"builtin\" name=\"Built-in name\" map-to=\"def:builtin\"/>\n"
      "    <style id=\"label\" name=\"Label\" map-to=\"def:preprocessor\"/>\n"
      "    <style id=\"number\" name=\"Number\" map-to=\"def:decimal\"/>\n"
      "  </styles>\n"
      "  <definitions>\n"
      "    <context id=\"orvanta\">\n"
      "      <include>\n"
      "        <context id=\"comment\" style-ref=\"comment\" end-at-line-end=\"true\">\n"
      "          <start>[’']</start>\n"
      "        </context>\n"
      "        <context id=\"string\" style-ref=\"string\">\n"
      "          <start>「</start>\n"
      "          <end>」</end>\n"
      "        </context>\n"
      "        <context id=\"label\" style-ref=\"label\">\n"
      "          <match>^\\s*[^\\s「」]+：\\s*$</match>\n"
      "        </context>\n"
      "        <context id=\"number\" style-ref=\"number\">\n"
      "          <match>[0-9０-９]+([.．][0-9０-９]+)?</match>\n"
      "        </context>\n"
      "        <context id=\"keyword\" style-ref=\"keyword\">\n"
      "          <match>" +
      xmlEscape(alternation(kControlWords)) +
      "</match>\n"
      "        </context>\n"
      "        <context id=\"builtin\" style-ref=\"builtin\">\n"
      "          <match>" +
      xmlEscape(alternation(allNames())) +
      "</match>\n"
      "        </context>\n"
      "      </include>\n"
      "    </context>\n"
      "  </definitions>\n"
      "</language>\n";
  return writeFile(path, out) ? 0 : 1;
}

// The fixed patterns already have their backslashes doubled in the C++ literals; only the
// generated alternations pass through jsonEscape.
int writeTextMate(const std::string& path) {
  std::string out =
      "{\n"
      "  \"name\": \"Orvanta\",\n"
      "  \"scopeName\": \"source.orvanta\",\n"
      "  \"fileTypes\": [\"orv\"],\n"
      "  \"comment\": \"Made by orvanta_docgen from the engine's command, function and "
      "property tables.\",\n"
      "  \"patterns\": [\n"
      "    {\"name\": \"comment.line.orvanta\", \"match\": \"[’'].*$\"},\n"
      "    {\"name\": \"string.quoted.corner.orvanta\", \"begin\": \"「\", \"end\": \"」\"},\n"
      "    {\"name\": \"entity.name.label.orvanta\", \"match\": "
      "\"^\\\\s*[^\\\\s「」]+：\\\\s*$\"},\n"
      "    {\"name\": \"constant.numeric.orvanta\", \"match\": "
      "\"[0-9０-９]+([.．][0-9０-９]+)?\"},\n"
      "    {\"name\": \"keyword.control.orvanta\", \"match\": \"" +
      jsonEscape(alternation(kControlWords)) +
      "\"},\n"
      "    {\"name\": \"support.function.orvanta\", \"match\": \"" +
      jsonEscape(alternation(allNames())) +
      "\"}\n"
      "  ]\n"
      "}\n";
  return writeFile(path, out) ? 0 : 1;
}

}  // namespace

// Each mode needs its exact argument count. For man, any language word other than "ja" passes
// false. Wrong arguments print the usage line and exit with 2.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "reference") return writeReference(args[1], args[2]);
  if (args.size() == 3 && args[0] == "man")
    return writeFile(args[2], ManualPage(args[1] == "ja", VersionText())) ? 0 : 1;
  if (args.size() == 2 && args[0] == "gtksourceview") return writeGtkSourceView(args[1]);
  if (args.size() == 2 && args[0] == "textmate") return writeTextMate(args[1]);
  std::fprintf(stderr,
               "usage: orvanta_docgen reference NOTES_DIR OUT_DIR | man ja|en FILE | "
               "gtksourceview FILE | textmate FILE\n");
  return 2;
}
