// The interactive mode: a line at a time, kept in one running engine.
#include "host/interactive.h"

#include <optional>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/prepare.h"
#include "host/script_check.h"
#include "util/brackets.h"

namespace orv {
namespace {

// How a line changes the depth of the blocks being typed: a block opens with a "もし"
// that ends in "なら", a loop whose body follows, "について分岐" or a procedure header,
// and closes with its end line.
int depthChange(const Orv& engine, const Text& line) {
  if (line == u"もし終わり" || line == u"分岐終わり" || line == u"終わり") return -1;
  if (line.find(u"繰り返") != Text::npos && line.find(u"終わり") != Text::npos) return -1;
  if (startsWith(line, u"手順は　")) return 1;
  if (startsWith(line, u"もし") && endsWith(line, u"なら")) return 1;
  if (line.find(u"について分岐") != Text::npos) return 1;
  return OpensLoopBlock(engine, ClassifyStatement(line, &engine.properties)) ? 1 : 0;
}

std::optional<std::string> readLine(std::FILE* in) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void show(std::FILE* out, const Text& value) {
  std::string s = toUtf8(replaceAll(value, kCrLf, u"\n"));
  std::fprintf(out, "%s\n", s.c_str());
  std::fflush(out);
}

// Whether a command line names nothing the engine could run: then it is read as a value.
bool namesNoCommand(Orv& engine, const StatementRecord& r) {
  // Only a line without particles or blanks reads as a value: "「x」をほげる" is a command
  // the engine does not know, and says so.
  if (r.kind != kCommand || r.text.empty() || r.verb != r.text) return false;
  if (LookupExact(engine.commands, r.verb)) return false;
  if (engine.procedures.find(r.text) || engine.procedures.find(r.verb)) return false;
  return LookupPartial(engine.commands, r.verb) == nullptr;
}

}  // namespace

int RunInteractive(Orv& engine, std::FILE* in, std::FILE* out) {
  std::fprintf(out,
               "Orvanta 対話モード: 一行ずつ実行します。式を書くとその値を表示します。"
               "「終了」または Ctrl+D で終わります。\n");
  std::fflush(out);
  engine.Run(Text(), 0, Text(), 0);  // a fresh run, so that every later line keeps its state
  Text definitions;                  // the procedures typed so far, kept after every chunk
  Text chunk;
  int depth = 0;
  long errorsBefore = engine.errorsReported;
  bool lastFailed = false;
  while (true) {
    std::fputs(depth > 0 ? "...> " : "orvalis> ", out);
    std::fflush(out);
    std::optional<std::string> typed = readLine(in);
    if (!typed) {
      std::fputc('\n', out);
      break;
    }
    const Text line = trim(fromUtf8(*typed));
    if (!chunk.empty()) chunk += kCrLf;
    chunk += line;
    depth += depthChange(engine, line);
    if (depth > 0) continue;
    depth = 0;
    Text program = std::move(chunk);
    chunk.clear();
    if (trim(program).empty()) continue;

    engine.status = kRunning;
    engine.state.stop = false;
    errorsBefore = engine.errorsReported;
    if (startsWith(program, u"手順は　")) {
      // A definition runs nothing: the procedure is indexed for the lines that follow.
      definitions += program + Text(kCrLf);
      engine.Run(definitions, 0, Text(), -1);
      continue;
    }
    const bool oneLine = program.find(kCrLf) == Text::npos;
    const StatementRecord record = ClassifyStatement(program, &engine.properties);
    // "終了" ends the session (a run that goes on keeps its state, so the engine forgets
    // the stop once the line has run). With an argument it is the system's shutdown and
    // runs as written.
    if (oneLine && record.kind == kCommand && record.object.empty() && record.target.empty() &&
        LookupExact(engine.commands, record.verb) &&
        LookupExact(engine.commands, record.verb) == LookupExact(engine.commands, u"終了"))
      break;
    if (oneLine && namesNoCommand(engine, record)) {
      show(out, engine.GetFunc(program));
    } else {
      engine.Run(program + Text(kCrLf) + definitions, 0, Text(), -1);
      if (oneLine && engine.errorsReported == errorsBefore &&
          (record.kind == kAssignment || record.kind == kPropertyAssignment ||
           record.kind == kObjectAssignment))
        show(out, record.verb + u" ＝ " + engine.GetFunc(record.verb));
    }
    lastFailed = engine.errorsReported != errorsBefore;
  }
  return lastFailed ? 1 : 0;
}

}  // namespace orv
