// Source preparation and statement classification.
#include "core/prepare.h"

#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/paths.h"
#include "util/scrambled_script.h"

namespace orv {
namespace {

constexpr BracketSet kCommentSet{u"（「", u"）」"};

// Cuts a comment: the first "’" outside （）「」, else the first "'".
void cutComment(Text& line) {
  for (TextView mark : {TextView(u"’"), TextView(u"'")}) {
    if (line.find(mark) == Text::npos) continue;
    size_t p = FindOutside(line, mark, 0, kCommentSet);
    if (p) {
      line.resize(p - 1);
      return;
    }
  }
}

// Counts the round brackets outside 「」 literals; returns false after reporting. A position
// counts as inside 「」 only when the line's 「 and 」 balance (counting, not nesting).
bool checkBrackets(Orv& engine, const Text& line, long lineNumber) {
  long quoteOpens = 0, quoteCloses = 0;
  for (char16_t c : line) {
    if (c == u'「') ++quoteOpens;
    if (c == u'」') ++quoteCloses;
  }
  const bool quotesBalance = quoteOpens > 0 && quoteOpens == quoteCloses;
  long open = 0, close = 0, depth = 0;
  for (char16_t c : line) {
    if (c == u'「') ++depth;
    if (c == u'」') --depth;
    if (c != u'（' && c != u'(' && c != u'）' && c != u')') continue;
    if (quotesBalance && depth != 0) continue;
    if (c == u'（' || c == u'(')
      ++open;
    else
      ++close;
  }
  if (open == close) return true;
  ReportMessage(
      engine,
      open > close ? ErrorText::MissingClosingParentheses : ErrorText::MissingOpeningParentheses,
      MsgIcon::Information, intText(open > close ? open - close : close - open), {}, lineNumber);
  return false;
}

// The first "は" followed by "、", " " or "　" outside brackets (1-based), or 0.
size_t findTopicMarker(const Text& line) {
  size_t from = 0;
  while (true) {
    size_t p = FindOutside(line, u"は", from, kFullSet);
    if (!p) return 0;
    if (p < line.size()) {
      char16_t next = line[p];
      if (next == u'、' || next == u' ' || next == u'　') return p;
    }
    from = p;
  }
}

}  // namespace

StatementRecord ClassifyStatement(TextView lineView, const Dictionary* properties) {
  StatementRecord r;
  if (lineView.empty()) return r;
  Text line(lineView);
  r.text = line;
  r.marked = line;

  if (startsWith(line, u"手順は　")) {
    r.kind = kProcedureHeader;
    return r;
  }
  if (line == u"終わり") {
    r.kind = kProcedureEnd;
    return r;
  }
  if (line.back() == u'：') {
    r.kind = kLabel;
    return r;
  }
  if (startsWith(line, u"もし　") || startsWith(line, u"もし ") || startsWith(line, u"もし、")) {
    r.kind = kIf;
    r.verb = u"もし";
    r.object = line.substr(3);
    return r;
  }
  if (line.find(u'。') != Text::npos && FindLastOutside(line, u"。")) {
    r.kind = kJoined;
    return r;
  }

  // Assignment: "X は Y" or "X＝Y".
  size_t p = findTopicMarker(line);
  size_t width = 2;
  if (!p) {
    Text normalised = replaceAll(line, u"=", u"＝");
    p = FindOutside(normalised, u"＝", 0, kFullSet);
    width = 1;
  }
  bool hasObjectParticle = line.find(u'を') != Text::npos && FindOutside(line, u"を", 0, kFullSet);
  if (p && !hasObjectParticle) {
    r.verb = trim(TextView(line).substr(0, p - 1));
    r.object = trim(TextView(line).substr(std::min(line.size(), p - 1 + width)));
    if (properties && properties->find(r.verb)) {
      r.kind = kPropertyAssignment;
      r.handler = properties->find(r.verb);
    } else if (r.verb.find(u'の') != Text::npos) {
      r.kind = kObjectAssignment;
    } else {
      r.kind = kAssignment;
    }
    return r;
  }

  // Command statement.
  r.kind = kCommand;
  static const TextList kInitialParticles{u"を", u"へ", u"に"};
  // Kana command words with a particle inside ("そうにゅう"): at the end of a statement
  // the particle is a part of the word, and only what stands before it is cut.
  static const TextList kWordsWithParticles{u"そうにゅう", u"にゅうりょく", u"にほんごしょり",
                                            u"へんこう"};
  for (const Text& word : kWordsWithParticles) {
    if (line.size() <= word.size() || !endsWith(line, word)) continue;
    r.marked = line.substr(0, line.size() - word.size());
    BindParticles(r, kInitialParticles);
    r.verb = word;
    return r;
  }
  TextList pieces = BindParticles(r, kInitialParticles);
  size_t found = pieces.size() / 2;
  if (found == 0) {
    size_t space = line.find(u'　');
    if (space == Text::npos) space = line.find(u' ');
    if (space == Text::npos) {
      r.verb = line;
    } else {
      r.verb = line.substr(0, space);
      r.object = line.substr(space + 1);
    }
  } else if (found == 1 && !r.target.empty() &&
             (line.find(u"へ　") != Text::npos || line.find(u"へ ") != Text::npos ||
              trim(r.verb).empty())) {
    // 前へ　100 names the command "前へ" with the argument 100; 前へ alone names it
    // without one.
    r.verb = pieces[0] + u"へ";
    r.object = trim(pieces[2]);
  } else {
    r.verb = trim(r.verb);
  }
  return r;
}

LineTable PrepareProgram(Orv& engine, TextView program) {
  Text source;
  source.reserve(program.size());
  for (char16_t c : program)
    if (c != u'\t') source.push_back(c);

  TextList lines = split(source, kCrLf);
  Text buffer;
  size_t pending = 0;
  bool checking = true;
  for (size_t j = 0; j < lines.size() && checking; ++j) {
    Text& line = lines[j];
    cutComment(line);
    if (!line.empty() && line.back() == u'、') {
      buffer += line;
      line.clear();
      ++pending;
    } else if (!line.empty() && line.back() == u'_') {
      buffer.append(line, 0, line.size() - 1);
      buffer += kCrLf;
      line.clear();
      ++pending;
    } else if (pending == 0) {
      if (!checkBrackets(engine, line, static_cast<long>(j) + 1)) {
        checking = false;  // the rest keeps its raw form
        continue;
      }
      line = trim(line);
    } else {
      // This line ends a continued group: the statement stands at the group's first line.
      lines[j - pending] = buffer + line;
      line.clear();
      buffer.clear();
      pending = 0;
    }
  }

  LineTable table;
  table.reserve(lines.size());
  for (const Text& line : lines) table.push_back(ClassifyStatement(line, &engine.properties));
  return table;
}

std::optional<Text> ReadScrambledScript(Orv& engine, TextView path) {
  auto bytes = readFileBytes(toSystemPathIgnoringCase(path));
  if (!bytes) {
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, path);
    return std::nullopt;
  }
  if (ScrambledScriptDamaged(*bytes)) {
    ReportMessage(engine, ErrorText::DamagedPackagedProgram, MsgIcon::Error, path);
    return std::nullopt;
  }
  return UnscrambleScript(*bytes);
}

}  // namespace orv
