// The script checker: reads a script as preparation does and reports what the run would
// meet too late or never say.
#include "host/script_check.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/prepare.h"
#include "library/libraries.h"
#include "ui/headless_ui.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {
namespace {

// Collects what preparation reports instead of showing it.
class CollectingUi : public HeadlessUi {
 public:
  explicit CollectingUi(Orv*& engine) : engine_(engine) {}
  int messageBox(TextView, TextView, MsgButtons, MsgIcon) override { return kOk; }
  int errorBox(TextView, TextView, MsgButtons, MsgIcon) override {
    if (engine_) reports.push_back({engine_->error.line, engine_->error.message});
    return kOk;
  }
  std::optional<Text> inputBox(TextView, TextView, TextView) override { return std::nullopt; }
  std::vector<CheckFinding> reports;

 private:
  Orv*& engine_;
};

Text quoted(TextView word) {
  return u"「" + Text(word) + u"」";
}

bool isLoopEnd(const Text& text) {
  return text.find(u"繰り返") != Text::npos && text.find(u"終わり") != Text::npos;
}

bool opensIfBlock(const Text& text) {
  return startsWith(text, u"もし") && text != u"もし終わり" && endsWith(text, u"なら");
}

bool isDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// A name as a variable may have it: no brackets, operators, separators or blanks, not a
// number, no "の" (an object's property).
bool isBareName(TextView word) {
  if (word.empty() || IsNumber(word)) return false;
  static constexpr TextView kNotInNames =
      u"「」（）()［］[]｛｝{}＋－×÷*/+-=＝<>＜＞&＆,、，。 　\"'”“！!？?：:￥\\％%＾^";
  for (char16_t c : word)
    if (kNotInNames.find(c) != TextView::npos) return false;
  if (word.find(u'の') != TextView::npos) return false;
  return !isDigit(word.front());
}

// Names of two characters or more that differ by one character, changed, added or left
// out; not a digit, as ボタン1 and ボタン2 or 値1 and 値2 are meant to differ.
bool oneSlipApart(TextView a, TextView b) {
  if (a == b || a.size() < 2 || b.size() < 2) return false;
  if (a.size() == b.size()) {
    size_t differ = 0, at = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) ++differ, at = i;
    return differ == 1 && !isDigit(a[at]) && !isDigit(b[at]);
  }
  if (a.size() + 1 == b.size()) std::swap(a, b);
  if (b.size() + 1 != a.size()) return false;
  size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  return !isDigit(a[i]) && a.substr(i + 1) == b.substr(i);
}

// The statements a "もし" line runs itself (its one-line form), split as the engine does.
TextList oneLineParts(const Text& condition) {
  Text c = replaceAll(condition, u"　", u" ");
  size_t a = c.find(u"なら");
  if (a == Text::npos) return {};
  auto after = [&c](size_t from) {
    return from < c.size() ? trim(TextView(c).substr(from)) : Text();
  };
  size_t negation = c.find(u"でないなら");
  if (negation == Text::npos) return {after(a + 2)};
  if (negation > a) {
    size_t from = a + 2;
    Text then = negation > from ? trim(TextView(c).substr(from, negation - from)) : Text();
    return {then, after(negation + 5)};
  }
  return {after(negation + 5)};
}

// The condition of a "もし" line, without the comparison word written before "なら".
std::optional<Text> conditionText(const Text& object) {
  Text c = replaceAll(object, u"　", u" ");
  size_t a = c.find(u"なら");
  if (a == Text::npos || a == 0) return std::nullopt;
  size_t p = c.rfind(u' ', a - 1);
  if (p == Text::npos) return std::nullopt;
  return c.substr(0, p);
}

// Whether a condition holds anything the engine splits into two sides: a comparison
// operator or a subject marker outside 「」, or bracketed groups.
bool hasComparison(const Text& condition) {
  if (condition.find(u'［') != Text::npos || condition.find(u'[') != Text::npos) return true;
  int depth = 0;
  for (size_t i = 0; i < condition.size(); ++i) {
    const char16_t c = condition[i];
    if (c == u'「') ++depth;
    if (c == u'」') --depth;
    if (depth > 0) continue;
    if (TextView(u"＝＜＞=<>！!≠≦≧").find(c) != TextView::npos) return true;
    if ((c == u'は' || c == u'が') && i + 1 < condition.size() &&
        (condition[i + 1] == u'、' || condition[i + 1] == u' '))
      return true;
  }
  return false;
}

class Checker {
 public:
  Checker(Orv& engine, const LineTable& lines) : engine_(engine), lines_(lines) {}

  std::vector<CheckFinding> run() {
    indexNames();
    blocks();
    for (size_t i = 0; i < lines_.size(); ++i) statement(lines_[i], static_cast<long>(i) + 1);
    return std::move(findings_);
  }

 private:
  void add(long line, Text message) { findings_.push_back({line, std::move(message)}); }

  // The names the script defines: procedures (and their parameters), labels, and every
  // variable it writes (assignments, the へ/に-arguments commands store into, loop counters).
  void indexNames() {
    for (const StatementRecord& r : lines_) {
      if (r.kind == kProcedureHeader) {
        Text rest = r.text.substr(4);
        size_t open = rest.find_first_of(u"（(");
        Text name = trim(rest.substr(0, open));
        if (startsWith(name, u"!")) name = name.substr(1);  // asks for write-back
        procedures_.insert(foldKey(name));
        if (open != Text::npos) {
          Text list = rest.substr(open + 1);
          for (char16_t& c : list)
            if (TextView(u"、，,）) 　").find(c) != TextView::npos) c = u',';
          for (const Text& piece : split(list, u",")) {
            Text name = trim(piece);
            for (TextView particle :
                 {u"として", u"から", u"まで", u"を", u"に", u"へ", u"で", u"と"})
              if (endsWith(name, particle) && name.size() > particle.size()) {
                name.resize(name.size() - particle.size());
                break;
              }
            if (!name.empty()) written_.insert(foldKey(name));
          }
        }
      } else if (r.kind == kLabel) {
        labels_.insert(foldKey(r.text));
      } else if (r.kind == kAssignment || r.kind == kObjectAssignment) {
        Text name = r.verb;
        size_t index = name.find_first_of(u"（(［[");
        if (index != Text::npos) name.resize(index);
        written_.insert(foldKey(trim(name)));
      } else if (r.kind == kCommand) {
        // "宣言" and "参照" add commands and procedures while the script runs: what they
        // add cannot be known here.
        const xxCmdData* command = LookupExact(engine_.commands, r.verb);
        if (!command) command = LookupPartial(engine_.commands, r.verb);
        if (command && (command == LookupExact(engine_.commands, u"宣言") ||
                        command == LookupExact(engine_.commands, u"参照")))
          namesGrowAtRunTime_ = true;
        // A command may store into the name it is given with へ or に ("Xに入力").
        Text name = trim(r.target);
        size_t index = name.find_first_of(u"（(［[");
        if (index != Text::npos) name.resize(index);
        if (isBareName(name)) written_.insert(foldKey(name));
      }
    }
  }

  // Blocks, procedures and loops that open and never close, and ends with nothing open.
  void blocks() {
    struct Open {
      long line;
      int kind;  // 0 もし, 1 loop, 2 分岐
    };
    std::vector<Open> open;
    long procedure = 0;  // the header's line while a procedure is open
    auto closeAll = [&](long) {
      for (const Open& o : open) add(o.line, unclosedMessage(o.kind));
      open.clear();
    };
    for (size_t i = 0; i < lines_.size(); ++i) {
      const StatementRecord& r = lines_[i];
      const long line = static_cast<long>(i) + 1;
      const Text& t = r.text;
      if (r.kind == kProcedureHeader) {
        closeAll(line);
        if (procedure)
          add(procedure, u"手順" +
                             quoted(lines_[static_cast<size_t>(procedure - 1)].text.substr(4)) +
                             u"に「終わり」がありません。次の手順までがこの手順になります。");
        procedure = line;
        continue;
      }
      if (r.kind == kProcedureEnd) {
        closeAll(line);
        if (!procedure) add(line, u"手順の外に「終わり」があります。");
        procedure = 0;
        continue;
      }
      if (t == u"もし終わり" || t == u"分岐終わり" || isLoopEnd(t)) {
        const int kind = t == u"もし終わり" ? 0 : t == u"分岐終わり" ? 2 : 1;
        auto it =
            std::find_if(open.rbegin(), open.rend(), [&](const Open& o) { return o.kind == kind; });
        if (it == open.rend()) {
          add(line, quoted(t) + u"に対応する始まりがありません。");
        } else {
          for (auto inner = open.rbegin(); inner != it; ++inner)
            add(inner->line, unclosedMessage(inner->kind));
          open.erase(std::prev(it.base()), open.end());
        }
        continue;
      }
      if (t == u"他なら" || t == u"でないなら" || startsWith(t, u"他でもし")) {
        if (std::none_of(open.begin(), open.end(), [](const Open& o) { return o.kind == 0; }))
          add(line, quoted(t) + u"が「もし」のブロックの外にあります。");
      }
      if (r.kind == kIf && opensIfBlock(t))
        open.push_back({line, 0});
      else if (t.find(u"について分岐") != Text::npos)
        open.push_back({line, 2});
      else if (OpensLoopBlock(engine_, r))
        open.push_back({line, 1});
    }
    closeAll(static_cast<long>(lines_.size()));
    if (procedure)
      add(procedure, u"手順" + quoted(lines_[static_cast<size_t>(procedure - 1)].text.substr(4)) +
                         u"に「終わり」がありません。スクリプトの最後までがこの手順になります。");
  }

  static Text unclosedMessage(int kind) {
    if (kind == 0) return u"「もし」のブロックに「もし終わり」がありません。";
    if (kind == 1) return u"繰り返しに「繰り返し終わり」がありません。";
    return u"「分岐」に「分岐終わり」がありません。";
  }

  void statement(const StatementRecord& r, long line) {
    if (r.text.empty()) return;
    long opens = std::count(r.text.begin(), r.text.end(), u'「');
    long closes = std::count(r.text.begin(), r.text.end(), u'」');
    if (opens != closes) {
      add(line, opens > closes
                    ? u"「」の「が閉じていません（」が" + intText(opens - closes) + u"ヶ所不足）。"
                    : u"「」の」が多すぎます（「が" + intText(closes - opens) + u"ヶ所不足）。");
      return;  // the rest of the line cannot be read reliably
    }
    switch (r.kind) {
      case kCommand:
        command(r, line);
        break;
      case kJoined:
        joined(r.text, line);
        break;
      case kIf: {
        if (auto condition = conditionText(r.object); condition && !hasComparison(*condition))
          add(line,
              u"条件" + quoted(trim(*condition)) +
                  u"に比較（＝、＜、＞、が、は など）がありません。実行すると条件は読めません。");
        for (const Text& part : oneLineParts(r.object)) text(part, line);
        break;
      }
      case kAssignment:
      case kPropertyAssignment:
      case kObjectAssignment:
        readsIn(r.object, line);
        break;
      default:
        break;
    }
  }

  void text(const Text& statement, long line) {
    if (statement.empty()) return;
    StatementRecord r = ClassifyStatement(statement, &engine_.properties);
    if (r.kind == kJoined)
      joined(statement, line);
    else if (r.kind == kCommand)
      command(r, line);
  }

  void joined(const Text& t, long line) {
    size_t p = FindLastOutside(t, u"。");
    if (!p) {
      text(trim(t), line);
      return;
    }
    Text head = t.substr(0, p - 1);
    if (head.find(u"なら") != Text::npos) return;  // a もし in front: the engine runs none of it
    joined(head, line);
    text(trim(TextView(t).substr(p)), line);
  }

  void command(const StatementRecord& r, long line) {
    // Case lines of "分岐" and block words are read by their blocks.
    if (endsWith(r.text, u"の場合")) return;
    if (r.text == u"他なら" || r.text == u"でないなら" || startsWith(r.text, u"他でもし") ||
        r.text == u"もし終わり" || r.text == u"分岐終わり" || isLoopEnd(r.text))
      return;  // the block check says what is wrong with them
    if (r.verb.empty() && r.object.empty()) return;
    if (!namesGrowAtRunTime_ && !resolves(r))
      add(line, u"知らない命令です: " + quoted(r.verb.empty() ? r.text : r.verb));
    if (r.kind == kCommand && r.verb.find(u"飛") != Text::npos && !r.target.empty() &&
        LookupPartial(engine_.commands, r.verb) == LookupExact(engine_.commands, u"飛べ")) {
      Text label = trim(r.target);
      if (!endsWith(label, u"：")) label += u"：";
      if (isBareName(trim(r.target)) && !labels_.count(foldKey(label)))
        add(line, u"ラベル" + quoted(label) + u"がありません。");
    }
    readsIn(r.object, line);
  }

  bool resolves(const StatementRecord& r) const {
    if (LookupExact(engine_.commands, r.verb)) return true;
    if (procedures_.count(foldKey(r.text)) || procedures_.count(foldKey(r.verb))) return true;
    if (LookupPartial(engine_.commands, r.verb)) return true;
    // Words addressed to a plug-in control, a browser element or the host: "X の Y".
    if (r.text.find(u'の') != Text::npos) return true;
    return r.verb == u"\\r";
  }

  // A value read as a bare name, or names in ［］ inside 「」, that no statement writes
  // but that is one typing slip away from a variable the script does write.
  void readsIn(const Text& value, long line) {
    std::vector<Text> names;
    Text v = trim(value);
    if (isBareName(v)) names.push_back(v);
    for (size_t open = v.find(u'［'); open != Text::npos; open = v.find(u'［', open + 1)) {
      size_t close = v.find(u'］', open);
      if (close == Text::npos) break;
      Text inside = trim(TextView(v).substr(open + 1, close - open - 1));
      if (isBareName(inside)) names.push_back(inside);
    }
    if (namesGrowAtRunTime_) return;
    for (const Text& name : names) {
      const Text key = foldKey(name);
      if (written_.count(key) || procedures_.count(key)) continue;
      if (LookupExact(engine_.functions, name) || engine_.properties.find(name) ||
          LookupExact(engine_.commands, name) || !TableValue(kOnOffConstants, name).empty())
        continue;
      for (const Text& known : written_) {
        if (oneSlipApart(key, known)) {
          add(line, quoted(name) + u"に値を入れる文がありません（" + quoted(spelled(known)) +
                        u"の書き間違いでは？）。このままでは名前そのものが文字として使われます。");
          break;
        }
      }
    }
  }

  // A written name as the script spells it.
  Text spelled(const Text& key) const {
    for (const StatementRecord& r : lines_)
      if ((r.kind == kAssignment || r.kind == kObjectAssignment) && foldKey(trim(r.verb)) == key)
        return trim(r.verb);
    return key;
  }

  Orv& engine_;
  const LineTable& lines_;
  std::vector<CheckFinding> findings_;
  std::set<Text> written_;
  std::unordered_set<Text> procedures_, labels_;
  bool namesGrowAtRunTime_ = false;
};

}  // namespace

bool OpensLoopBlock(const Orv& engine, const StatementRecord& r) {
  if (r.kind != kCommand || r.text.find(u"繰り返") == Text::npos ||
      r.text.find(u"終わり") != Text::npos || r.object.find(u'「') != Text::npos)
    return false;
  const xxCmdData* repeat = LookupExact(engine.commands, u"繰り返");
  const xxCmdData* command = LookupExact(engine.commands, r.verb);
  if (!command) command = LookupPartial(engine.commands, r.verb);
  return command && command == repeat;
}

std::vector<CheckFinding> CheckScript(TextView program) {
  Orv* reporting = nullptr;
  CollectingUi ui(reporting);
  Orv engine(ui);
  OpenLibraries(engine);
  reporting = &engine;
  engine.status = kRunning;

  // Preparation stops at the first line whose round brackets do not balance: that line is
  // reported and emptied, and the script prepared again, until every line passes.
  TextList raw = split(program, kCrLf);
  LineTable lines;
  std::vector<CheckFinding> findings;
  for (size_t pass = 0; pass <= raw.size(); ++pass) {
    ui.reports.clear();
    lines = PrepareProgram(engine, join(raw, kCrLf));
    if (ui.reports.empty()) break;
    const CheckFinding& report = ui.reports.front();
    findings.push_back({report.line, replaceAll(report.message, kCrLf, u" ")});
    if (report.line < 1 || static_cast<size_t>(report.line) > raw.size()) break;
    raw[static_cast<size_t>(report.line) - 1].clear();
  }
  std::vector<CheckFinding> more = Checker(engine, lines).run();
  findings.insert(findings.end(), more.begin(), more.end());
  std::stable_sort(findings.begin(), findings.end(),
                   [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
  return findings;
}

std::string FindingLine(const CheckFinding& finding, TextView fileName) {
  return toUtf8(fileName) + ":" + std::to_string(finding.line) +
         ": 警告: " + toUtf8(finding.message);
}

}  // namespace orv
