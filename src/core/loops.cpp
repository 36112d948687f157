// Loops, jumps, ending, waiting, and running another script or statement.
#include "core/loops.h"

#include <chrono>
#include <optional>
#include <thread>

#include "core/binding.h"
#include "core/conditions.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/media_service.h"
#include "core/prepare.h"
#include "core/procedures.h"
#include "core/quick_number.h"
#include "core/stack_guard.h"
#include "core/statement_loop.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orv {
namespace {

bool isLoopEnd(const Text& text) {
  return text.find(u"繰り返") != Text::npos && text.find(u"終わり") != Text::npos;
}
// The same for a line of a loop's body, asked on every pass: read once per statement.
bool endsLoop(StatementRecord& line) {
  if (line.loopEndMark < 0) line.loopEndMark = isLoopEnd(line.text) ? 1 : 0;
  return line.loopEndMark == 1;
}
bool isLoopStart(const Text& text) {
  return text.find(u"繰り返") != Text::npos && text.find(u"終わり") == Text::npos;
}

// The line that closes the loop opened at `line`, counting nested loops; the last line
// when there is none.
long findLoopEnd(const LineTable& lines, long line) {
  int nesting = 0;
  for (long n = line + 1; n < static_cast<long>(lines.size()); ++n) {
    const StatementRecord& r = lines[static_cast<size_t>(n)];
    if (isLoopEnd(r.text)) {
      if (nesting == 0) return n;
      --nesting;
    } else if (isLoopStart(r.text) && r.kind != kJoined) {
      ++nesting;
    }
  }
  return static_cast<long>(lines.size()) - 1;
}

// How a pass ended; Clean: it ran every line and no statement stopped, jumped or exited.
enum class PassEnd { Normal, ProcedureEnd, JumpedOut, Clean };

// What follows the statement of line `n` in a pass: a jump to a label inside the loop goes
// on from there, one outside it leaves the loop; a stop ends the pass. Returns how the pass
// ended, or nothing when it goes on with the line after `n`.
std::optional<PassEnd> afterLine(ProgramState& st, long loopLine, long lastLine, long& n,
                                 long& end) {
  if (st.jumpPending) {
    long target = st.currentLine + 1;
    if (target <= loopLine || target > lastLine) {
      end = st.currentLine;
      return PassEnd::JumpedOut;
    }
    st.jumpPending = false;
    n = st.currentLine;
  }
  if (st.stop) {
    end = n;
    return PassEnd::Normal;
  }
  return std::nullopt;
}

// One pass of a block body from line `from` on; returns how it ended, leaving the line it
// ended at in `end`.
PassEnd runBlockPass(Orv& engine, long loopLine, long lastLine, long& end, long from) {
  ProgramState& st = engine.state;
  const long unitIndex = st.currentUnit;
  for (long n = from;; ++n) {
    LineTable& lines = st.units[static_cast<size_t>(unitIndex)].lines;
    if (n >= static_cast<long>(lines.size())) {
      end = static_cast<long>(lines.size()) - 1;
      return PassEnd::Normal;
    }
    st.currentLine = n;
    StatementRecord& line = lines[static_cast<size_t>(n)];
    if (endsLoop(line)) {
      end = n;
      return PassEnd::Normal;
    }
    if (line.kind == kProcedureEnd) {
      end = n;
      return PassEnd::ProcedureEnd;
    }
    if (!st.exitProcedure && !st.exitLoop) {
      ExecuteStatement(engine, line);
      if (auto how = afterLine(st, loopLine, lastLine, n, end)) return *how;
    } else if (st.stop) {
      end = n;
      return PassEnd::Normal;
    }
  }
}

// The lines a pass runs when nothing jumps: from the line after the loop's to the first line
// that ends the loop or the procedure, read once for the whole loop. The lines are reached
// through the table as it was then; a pass that finds the table replaced or a statement
// that jumps, stops or exits goes on the general way.
class BodyLines {
 public:
  BodyLines(ProgramState& st, long loopLine) : unit_(st.currentUnit), first_(loopLine + 1) {
    LineTable& lines = st.units[static_cast<size_t>(unit_)].lines;
    table_ = TableMark(lines);
    const long size = static_cast<long>(lines.size());
    for (endLine_ = first_; endLine_ < size; ++endLine_) {
      StatementRecord& line = lines[static_cast<size_t>(endLine_)];
      if (endsLoop(line)) break;
      if (line.kind == kProcedureEnd) {
        endKind_ = PassEnd::ProcedureEnd;
        break;
      }
    }
    // A body that runs to the end of the table ends its passes the general way.
    endsTable_ = endLine_ >= size;
  }

  PassEnd pass(Orv& engine, long loopLine, long lastLine, long& end) const {
    ProgramState& st = engine.state;
    for (long n = first_; n < endLine_; ++n) {
      if (!unchanged(st)) [[unlikely]]
        return runBlockPass(engine, loopLine, lastLine, end, n);
      st.currentLine = n;
      ExecuteStatementInline(engine, table_.begin[n]);
      if (st.jumpOrExitPending() || st.stop) [[unlikely]] {
        // A jump to a line of these (the end of a もし block, a label in the body) goes
        // on here, as the general way would.
        if (st.jumpPending && !st.stop && !st.exitProcedure && !st.exitLoop && !st.exitBlock &&
            st.currentLine + 1 >= first_ && st.currentLine + 1 <= endLine_ &&
            st.currentLine + 1 <= lastLine) {
          st.jumpPending = false;
          n = st.currentLine;
          continue;
        }
        if (auto how = afterLine(st, loopLine, lastLine, n, end)) return *how;
        return runBlockPass(engine, loopLine, lastLine, end, n + 1);
      }
    }
    if (endsTable_ || !unchanged(st)) [[unlikely]]
      return runBlockPass(engine, loopLine, lastLine, end, endLine_);
    st.currentLine = end = endLine_;
    return endKind_;
  }

 private:
  bool unchanged(const ProgramState& st) const {
    return table_.marks(st.units[static_cast<size_t>(unit_)].lines);
  }

  long unit_;
  long first_;
  TableMark table_;
  long endLine_ = 0;
  bool endsTable_ = false;
  // How a pass that ran every line without a stop, jump or exit ends.
  PassEnd endKind_ = PassEnd::Clean;
};

// A loop's counter: the variable found by its name, kept by the loop statement for every
// start, and again wherever it is now.
class LoopCounter {
 public:
  LoopCounter(const Text& name, const Text& key, bool plain, NameCache& names)
      : name_(name), key_(key), plain_(plain), names_(names) {}

  bool empty() const { return name_.empty(); }

  // Sets the counter to its start value.
  void start(Orv& engine, double value) {
    if (Variable* entry = find(engine)) [[likely]]
      entry->setNumber(value);
    else
      SetVariableNumber(engine, name_, value);
  }

  // Adds 1 to the counter; returns its new value.
  double advance(Orv& engine) {
    Variable* entry = find(engine);
    double next = 0;
    if (entry) [[likely]] {
      double current = 0;
      next = (entry->numberValue(current) ? current : ToNumber(entry->Value())) + 1;
      entry->setNumber(next);
    } else {
      next = ToNumber(GetVariable(engine, name_, {})) + 1;
      SetVariableNumber(engine, name_, next);
    }
    return next;
  }

 private:
  Variable* find(Orv& engine) {
    return plain_ ? FindCached(engine.locals.get(), engine.globals, key_, names_) : nullptr;
  }

  const Text& name_;
  const Text& key_;
  bool plain_;
  NameCache& names_;  // where the counter was found, for the next pass
};

bool loopFlagsSet(const ProgramState& st) {
  return st.stop || st.exitProcedure || st.exitLoop;
}

// The passes of a block loop with a counter and an end value, the commonest loop, kept
// apart from CommandRepeat so that what a pass needs stays at hand. Window messages are
// delivered after every pass; the loop ends when the counter reaches the end value (or
// starts beyond it). Returns true when a jump left the loop.
[[gnu::noinline]] bool runPassesToEnd(Orv& engine, const BodyLines body, long loopLine,
                                      long lastLine, long& end, LoopCounter& counter,
                                      double endValue) {
  ProgramState& st = engine.state;
  CheckStack();  // once: every pass runs at this depth
  for (;;) {
    const PassEnd how = body.pass(engine, loopLine, lastLine, end);
    if (how != PassEnd::Clean) {
      if (how == PassEnd::JumpedOut) return true;
      if (how == PassEnd::ProcedureEnd || loopFlagsSet(st)) return false;
    }
    engine.deliverEvents();
    if (st.stop || counter.advance(engine) >= endValue) return false;
  }
}

void runOneLinePass(Orv& engine, std::vector<StatementRecord>& parts) {
  for (StatementRecord& part : parts) {
    ExecuteStatement(engine, part);
    ProgramState& st = engine.state;
    if (st.stop || st.exitProcedure || st.exitLoop) return;
  }
}

}  // namespace

namespace {

// What a "繰り返" statement says, read from its text once: the same text binds the same
// particles, so a loop started again (inside another loop, in a procedure) does not read
// its statement again. Only the values are evaluated at every start.
struct LoopPlan : HandlerPlan {
  Text text;  // the statement text the plan was read from
  bool endless = false;
  // Neither a count nor an end value: the error reported at every start.
  enum class Fault : uint8_t { None, Syntax, MissingArguments } fault = Fault::None;
  std::shared_ptr<const ValuePlan> times, upTo, from;  // null when absent
  Text counter;                                        // trimmed; "" for none
  Text counterKey;                                     // folded
  bool counterPlain = false;                           // a name without an index
  mutable NameCache counterNames;
  std::shared_ptr<const ValuePlan> counterValue;  // the counter's own name, read as a value
  // The one-line body: its parts classified once, run by every start of this statement.
  bool oneLine = false;
  bool bracketsMissing = false;  // a one-line body without its 「」
  bool runsNothing = false;      // a one-line body whose first part holds "なら"
  mutable std::vector<StatementRecord> parts;
  // The line that closes the block loop, for the statement at `loopLine` of its table.
  mutable long loopLine = -1;
  mutable long lastLine = -1;
};
constexpr char kLoopPlanOwner = 0;  // its address tells a LoopPlan

std::shared_ptr<const LoopPlan> readLoop(Orv& engine, const StatementRecord& record) {
  auto plan = std::make_shared<LoopPlan>();
  plan->owner = &kLoopPlanOwner;
  plan->text = record.text;
  StatementRecord copy = record;
  if (startsWith(copy.text, u"永遠に")) {
    copy.text = copy.text.substr(3);
    copy.marked = copy.text;
    plan->endless = true;
  }
  const TextList args = BindExtra(copy, {u"回", u"に", u"まで", u"から"});
  auto planOf = [&](const Text& text) { return text.empty() ? nullptr : engine.plans->get(text); };
  plan->times = planOf(args[0]);
  Text counter = copy.target;
  if (args[1] == u"永遠") {
    plan->endless = true;
    counter.clear();
  } else if (startsWith(counter, u"永遠")) {
    plan->endless = true;
    counter = counter.substr(2);
    if (startsWith(counter, u"、")) counter = counter.substr(1);
  }
  if (!plan->endless && args[0].empty() && args[2].empty()) {
    plan->fault = copy.verb.find(u"終わり") != Text::npos ? LoopPlan::Fault::Syntax
                                                          : LoopPlan::Fault::MissingArguments;
    return plan;
  }
  plan->upTo = planOf(args[2]);
  plan->from = planOf(args[3]);
  plan->counter = trim(counter);
  plan->counterKey = foldKey(plan->counter);
  plan->counterPlain = !plan->counter.empty() && plan->counter.find_first_of(u"（(") == Text::npos;
  plan->counterValue = planOf(plan->counter);

  if (!copy.object.empty()) {
    plan->oneLine = true;
    size_t open = copy.object.find(u'「');
    size_t close = copy.object.rfind(u'」');
    if (open == Text::npos || close == Text::npos || close <= open) {
      plan->bracketsMissing = true;
      return plan;
    }
    Text text = copy.object.substr(open + 1, close - open - 1);
    size_t p = FindLastOutside(text, u"。");
    if (p) {
      Text head = text.substr(0, p - 1);
      if (head.find(u"なら") != Text::npos) {
        plan->runsNothing = true;
        return plan;
      }
      plan->parts.push_back(ClassifyStatement(trim(head), &engine.properties));
      plan->parts.push_back(ClassifyStatement(trim(TextView(text).substr(p)), &engine.properties));
    } else {
      plan->parts.push_back(ClassifyStatement(trim(text), &engine.properties));
    }
  }
  return plan;
}

// The statement's plan, read again when the record holds another handler's plan.
std::shared_ptr<const LoopPlan> loopPlanOf(Orv& engine, StatementRecord& record) {
  const std::shared_ptr<const HandlerPlan>& held = record.handlerPlan;
  if (held && held->owner == &kLoopPlanOwner) {
    auto plan = std::static_pointer_cast<const LoopPlan>(held);
    if (sameText(plan->text, record.text)) return plan;
  }
  auto plan = readLoop(engine, record);
  record.handlerPlan = plan;
  return plan;
}

// The value of a loop's count, end or start as a number; a number written as its own
// form is that number without a text made and read again.
double numberOf(Orv& engine, const ValuePlan& plan) {
  if (plan.kind == ValuePlan::kNumber && plan.exactNumber) return plan.number;
  CheckStack();
  return ToNumber(EvaluatePlan(engine, plan));
}

// The line that closes the block loop of `record`, at line `loopLine` of `lines`; kept in
// the plan while the record is that line of the table (the lines around it stay as they
// were prepared).
long loopEndOf(const LoopPlan& plan, const StatementRecord& record, const LineTable& lines,
               long loopLine) {
  const bool inTable = loopLine >= 0 && static_cast<size_t>(loopLine) < lines.size() &&
                       &lines[static_cast<size_t>(loopLine)] == &record;
  if (inTable && plan.loopLine == loopLine) return plan.lastLine;
  const long lastLine = findLoopEnd(lines, loopLine);
  if (inTable) {
    plan.loopLine = loopLine;
    plan.lastLine = lastLine;
  }
  return lastLine;
}

}  // namespace

void CommandRepeat(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  st.exitProcedure = false;
  st.exitLoop = false;
  // Held while the loop runs: its body may run this statement again.
  const std::shared_ptr<const LoopPlan> held = loopPlanOf(engine, record);
  const LoopPlan& plan = *held;
  double count = plan.times ? numberOf(engine, *plan.times) : 0;
  if (plan.fault == LoopPlan::Fault::Syntax) {
    ReportMessage(engine, ErrorText::BadIfOrRepeatSyntax, MsgIcon::Information);
    return;
  }
  if (plan.fault == LoopPlan::Fault::MissingArguments) {
    ReportError(engine, ErrorCode::MissingCommandArguments, MsgIcon::Information);
    return;
  }
  const bool endless = plan.endless;
  const bool untilEnd = !endless && plan.upTo;
  const double endValue = untilEnd ? numberOf(engine, *plan.upTo) : 0;
  LoopCounter loopCounter(plan.counter, plan.counterKey, plan.counterPlain, plan.counterNames);
  if (!loopCounter.empty())
    loopCounter.start(engine, numberOf(engine, plan.from ? *plan.from : *plan.counterValue));
  if (plan.bracketsMissing) {
    ReportError(engine, ErrorCode::MissingCornerBrackets, MsgIcon::Information);
    return;
  }
  if (plan.runsNothing) return;

  // The body: the statements written in 「」 in the を-argument, or the following lines.
  const long loopLine = st.currentLine;
  const long unitIndex = st.currentUnit;
  const long lastLine =
      plan.oneLine
          ? loopLine
          : loopEndOf(plan, record, st.units[static_cast<size_t>(unitIndex)].lines, loopLine);
  long end = lastLine;
  bool jumpedOut = false;
  std::optional<BodyLines> bodyLines;
  if (!plan.oneLine) bodyLines.emplace(st, loopLine);

  auto pass = [&]() -> bool {  // false when the loop must end
    if (plan.oneLine) {
      runOneLinePass(engine, plan.parts);
      st.currentLine = loopLine;
      return !loopFlagsSet(st);
    }
    PassEnd how = bodyLines->pass(engine, loopLine, lastLine, end);
    if (how == PassEnd::Clean) return true;
    if (how == PassEnd::JumpedOut) {
      jumpedOut = true;
      return false;
    }
    if (how == PassEnd::ProcedureEnd) return false;
    return !loopFlagsSet(st);
  };
  if (untilEnd && !loopCounter.empty() && bodyLines) {
    jumpedOut = runPassesToEnd(engine, *bodyLines, loopLine, lastLine, end, loopCounter, endValue);
  } else if (endless || untilEnd) {
    // The end value is reached when the counter equals it; a counter that starts beyond
    // it stops too instead of running for ever.
    while (pass()) {
      engine.deliverEvents();
      if (st.stop) break;
      if (!loopCounter.empty() && loopCounter.advance(engine) >= endValue && untilEnd) break;
    }
  } else {
    for (double i = 0; i < count; ++i) {
      if (!pass()) break;
      if (!loopCounter.empty()) loopCounter.advance(engine);
    }
  }

  st.exitLoop = false;
  if (jumpedOut) return;  // jump pending stays set: the enclosing runner goes to the label
  if (!plan.oneLine && !st.stop) st.jumpTo(end);
}

namespace {

// What a "抜ける" statement says: what it leaves and the value it hands back.
struct ExitPlan : HandlerPlan {
  enum class Leaves : uint8_t { Procedure, Loop, Block };
  Leaves leaves = Leaves::Procedure;
  std::shared_ptr<const ValuePlan> value;  // null when the statement hands back nothing
  // The value's arithmetic inside any parentheses (owned by `value`), null when the value
  // is not arithmetic: then it is always a number.
  const ValuePlan* arithmetic = nullptr;
};
constexpr char kExitPlanOwner = 0;  // its address tells an ExitPlan

}  // namespace

namespace {

// Marks what the statement leaves, in the context that runs now: the value may have run a
// procedure.
void markLeaving(ProgramState& st, const ExitPlan& plan) {
  bool& flag = plan.leaves == ExitPlan::Leaves::Block  ? st.exitBlock
               : plan.leaves == ExitPlan::Leaves::Loop ? st.exitLoop
                                                       : st.exitProcedure;
  flag = true;
}

// Hands back the value and marks what the statement leaves.
void leaveWith(Orv& engine, const ExitPlan& plan) {
  double number = 0;
  if (plan.arithmetic) {
    engine.TheAnswer.setNumber(ArithmeticValue(engine, *plan.arithmetic));
  } else if (plan.value && QuickNumber(engine, *plan.value, number)) {
    engine.TheAnswer.setNumber(number);
  } else if (plan.value) {
    ScriptValue answer;
    EvaluatePlanValue(engine, *plan.value, answer);
    engine.TheAnswer = std::move(answer);
  }
  markLeaving(engine.state, plan);
}

// The short way of a "抜ける" read before, while the statement still means it.
bool exitQuickly(Orv& engine, StatementRecord& record) {
  if (!(record.resolvedAt == engine.resolutionStamp())) return false;
  engine.state.currentStatement = &record;
  const auto& plan = static_cast<const ExitPlan&>(*record.handlerPlan);
  double number = 0;
  if (!plan.arithmetic && plan.value && QuickNumber(engine, *plan.value, number)) {
    // Reading the number ran nothing, so the plan is still there.
    engine.TheAnswer.setNumber(number);
    markLeaving(engine.state, plan);
    return true;
  }
  // Held while the value runs, which may read this statement again and drop the plan.
  const std::shared_ptr<const HandlerPlan> held = record.handlerPlan;
  leaveWith(engine, static_cast<const ExitPlan&>(*held));
  return true;
}

}  // namespace

void CommandExit(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  // Held while the value runs, which may run this statement again and replace the plan.
  std::shared_ptr<const HandlerPlan> held = record.handlerPlan;
  if (!held || held->owner != &kExitPlanOwner) {
    static const TextList kParticles{u"から", u"で"};
    const TextList& args = BindExtra(record, kParticles);
    const Text& from = args[0].empty() ? record.object : args[0];
    auto made = std::make_shared<ExitPlan>();
    made->owner = &kExitPlanOwner;
    made->leaves = sameText(from, u"もし")       ? ExitPlan::Leaves::Block
                   : sameText(from, u"繰り返し") ? ExitPlan::Leaves::Loop
                                                 : ExitPlan::Leaves::Procedure;
    if (!args[1].empty()) {
      made->value = SlotPlan(engine, record, 1);
      const ValuePlan* inner = made->value.get();
      while (inner->kind == ValuePlan::kParenthesised) inner = inner->left.get();
      if (inner->kind == ValuePlan::kArithmetic) made->arithmetic = inner;
    }
    record.handlerPlan = made;
    held = std::move(made);
  }
  // Only the statement's own handler takes its short way: a record handed to this one
  // by another keeps the general way.
  if (st.currentStatement == &record && record.handler &&
      record.handler->FuncPnt.command == CommandExit)
    record.quickRun = exitQuickly;
  leaveWith(engine, static_cast<const ExitPlan&>(*held));
}

void CommandJump(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  if (!endsWith(record.target, u"：")) record.target += u"：";
  const LineTable& lines = st.unit().lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == kLabel && lines[i].text == record.target) {
      st.jumpTo(static_cast<long>(i));
      return;
    }
  }
  ReportError(engine, ErrorCode::LabelNotFound, MsgIcon::Error, record.target);
}

void CommandEnd(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  if (record.object.empty()) {
    st.stop = true;
  } else if (engine.endTheSystem) {
    engine.endTheSystem(engine, record.object);
  }
}

void CommandWait(StatementRecord&, ProgramState& st) {
  Orv& engine = *st.engine;
  engine.ui.prepareWindowsForWaiting();
  while (true) {
    engine.deliverEvents();
    if (st.stop) return;
    // Nothing could ever deliver an event: waiting would never end.
    if (!engine.hasEventSources()) return;
    engine.ui.pollMedia();
    engine.ui.waitForEvents(20);
  }
}

void CommandWaitSeconds(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  if (record.object.empty()) {
    ReportError(engine, ErrorCode::InvalidCommandNumber, MsgIcon::Information);
    return;
  }
  float seconds = static_cast<float>(ToNumber(Evaluate(engine, record.object)));
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  while (!st.stop) {
    engine.deliverEvents();
    auto now = Clock::now();
    if (now >= until) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    engine.ui.waitForEvents(static_cast<int>(std::min<long long>(left, 10)));
  }
}

void CommandRest(StatementRecord&, ProgramState& st) {
  st.engine->deliverEvents();
}

void CommandExecute(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  Text f = Evaluate(engine, record.object);
  Text program;
  if (Extension(FileNamePart(f)) == u"orx") {
    auto text = ReadScrambledScript(engine, f);
    if (!text) return;
    program = std::move(*text);
  } else {
    if (Extension(FileNamePart(f)).empty()) f += u".orv";
    auto bytes = readFileBytes(toSystemPathIgnoringCase(f));
    if (!bytes) {
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, f);
      return;
    }
    program = decodeTextFile(*bytes);
  }
  NestedRun context(engine);
  LineTable saved = std::move(st.units[0].lines);
  Text savedFile = st.units[0].fileName;
  // The other script's procedures are its own: they leave with it.
  ProcedureIndex::Snapshot savedProcedures = engine.procedures.snapshot();

  context.run([&] { engine.Run(program, 0, f, -1); });

  st.units[0].lines = std::move(saved);
  st.units[0].fileName = savedFile;
  BuildBlockTable(engine, st.units[0]);
  engine.procedures.restore(std::move(savedProcedures));
}

void CommandOrder(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  const Text& target = record.target;
  if (target == u"MCI" || target == u"ＭＣＩ") {
    if (MediaService* media = EngineMediaService(engine))
      engine.TheAnswer = media->command(engine, Evaluate(engine, record.object));
    else
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                  ErrorDetailText(ErrorDetail::MediaCommandsNotBuilt));
  } else if (target == u"Orv" || target == u"Ｏｒｖ") {
    ExecuteText(engine, Evaluate(engine, record.object));
  }
}

}  // namespace orv
