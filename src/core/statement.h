// Prepared statements, program units and the state every command handler works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/variable_store.h"
#include "util/text.h"

namespace orv {

class Orv;
struct xxCmdData;
struct ValuePlan;
struct IfPlan;
struct BranchPlan;
struct BoundArguments;
struct Procedure;
struct Variable;
struct AssignmentTarget;

// The kind of a prepared statement.
enum StatementKind : int32_t {
  kCommand = 0,
  kAssignment = 1,          // X は Y, X＝Y
  kPropertyAssignment = 2,  // X is a system property
  kObjectAssignment = 3,    // the left side holds "の"
  kIf = 4,
  kJoined = 5,  // several statements joined by "。"
  kProcedureHeader = 6,
  kProcedureEnd = 7,
  kLabel = 8,
  kWholeTextProcedure = 9,  // a command statement resolved as a call of the procedure `text`
  kVerbProcedure = 10,      // ... resolved as a call of the procedure `verb`
};

// Marks a recognised particle inside `marked`.
inline constexpr char16_t ParticleSeparator = u'\u0003';

// What a command statement's resolution depended on: the keys of the command dictionary
// ("宣言" and "参照" add names) and the procedure index. A resolution made under another
// stamp is made again.
struct ResolutionStamp {
  uint64_t commands = UINT64_MAX;
  uint64_t procedures = UINT64_MAX;
  bool operator==(const ResolutionStamp&) const = default;
};

// What a handler read from its statement once and keeps with the record, so that a
// statement run again (in a loop, in a procedure) is not read again. `owner` names the
// handler that made it: a record may be handed on to another handler, which then makes
// its own.
struct HandlerPlan {
  virtual ~HandlerPlan() = default;
  const void* owner = nullptr;
};

struct StatementRecord;

// A statement's short way, chosen by its handler once it has read the statement: runs the
// statement and returns true, or returns false, having done nothing, when what the choice
// rested on no longer holds; the statement then runs the general way. A record that is read
// again starts without one.
using QuickRun = bool (*)(Orv& engine, StatementRecord& record);

// One prepared statement; also the invocation record every command handler receives.
struct StatementRecord {
  int32_t kind = kCommand;
  xxCmdData* handler = nullptr;  // the resolved command, or the system property (kind 2)
  ResolutionStamp resolvedAt;    // when `handler` or a procedure kind was resolved
  Text text;
  Text marked;
  TextList slots;
  Text verb;
  Text object;
  Text target;
  Text extra;

  // The compiled value of `object` for assignments, kept so that a line inside a loop
  // is not re-read on every pass.
  std::shared_ptr<const ValuePlan> objectPlan;
  // The folded key of `verb` for assignments.
  Text verbKey;
  // Where the variable a plain assignment writes was found last; an indexed assignment's
  // target read once.
  NameCache targetNames;
  std::shared_ptr<const AssignmentTarget> assignmentTarget;
  // A procedure call's arguments, bound once, and the procedure it was resolved to.
  std::shared_ptr<const BoundArguments> procedureArguments;
  std::shared_ptr<const Procedure> procedure;
  // What a "もし" statement says, read once from `object`: whoever gives the record
  // another object drops it.
  std::shared_ptr<const IfPlan> ifPlan;
  // The statements of a one-line "もし", classified once for the plan they come from.
  struct OneLineParts {
    std::shared_ptr<const IfPlan> plan;
    std::shared_ptr<StatementRecord> thenStatement, elseStatement;
  };
  std::shared_ptr<OneLineParts> oneLineParts;
  // Where a "について分岐" finds its cases and its end, read once.
  std::shared_ptr<const BranchPlan> branchPlan;

  // Bindings a handler asked for before: binding the same particles on the same text
  // gives the same result, so a statement inside a loop is cut only once.
  struct Binding {
    TextList particles;
    Text markedBefore;
    Text markedAfter;
    TextList slots;
    Text object, target, verb;
    // The slots' compiled values, made when a handler first evaluates them.
    std::vector<std::shared_ptr<const ValuePlan>> plans;
  };
  std::vector<Binding> bindings;
  int boundBy = -1;  // the binding whose result the record holds now, -1 for none
  int8_t loopEndMark = -1;  // whether the line closes a loop: -1 not yet known
  // The plan of a slot evaluated while no binding is kept.
  std::shared_ptr<const ValuePlan> unkeptSlotPlan;
  // What the handler read from the statement (see HandlerPlan).
  std::shared_ptr<const HandlerPlan> handlerPlan;
  QuickRun quickRun = nullptr;
};

using LineTable = std::vector<StatementRecord>;

// Where a line table's records lay when a runner read them. A runner that keeps pointers
// into the table asks, after every statement, whether they still lie there: a table that
// was replaced or emptied meanwhile has moved its begin or its end.
struct TableMark {
  StatementRecord* begin = nullptr;
  StatementRecord* end = nullptr;
  TableMark() = default;
  explicit TableMark(LineTable& lines) : begin(lines.data()), end(std::to_address(lines.end())) {}
  bool marks(const LineTable& lines) const {
    return lines.data() == begin && std::to_address(lines.end()) == end;
  }
};

// Number of enclosing "もし" blocks of each line, and where blocks end: for a block's
// opening line the line of its "もし終わり", for a line inside a block that of the
// innermost block around it (-1 outside every block, -2 for a block never closed).
struct BlockDepthTable {
  std::vector<int32_t> depth;
  std::vector<int32_t> close;
};

// The lines of one loaded script.
struct ProgramUnit {
  LineTable lines;
  Text fileName;
  BlockDepthTable blocks;
};

// Where execution is and what its runners were asked to do. A procedure call, an event
// procedure, "実行", "日本語処理" and a statement run for the host each run in a context of
// their own (see NestedRun), so that nothing they do to these reaches their caller.
struct RunContext {
  long currentUnit = 0;
  long currentLine = 0;
  bool jumpPending = false;
  bool exitProcedure = false;
  bool exitLoop = false;
  bool exitBlock = false;
  // The command statement now executing.
  const StatementRecord* currentStatement = nullptr;

  // Whether a jump or an exit of any kind is pending, asked of the four flags at once.
  bool jumpOrExitPending() const {
    uint32_t flags = 0;
    std::memcpy(&flags, &jumpPending, sizeof flags);
    return flags != 0;
  }
};
static_assert(offsetof(RunContext, exitProcedure) == offsetof(RunContext, jumpPending) + 1 &&
                  offsetof(RunContext, exitLoop) == offsetof(RunContext, jumpPending) + 2 &&
                  offsetof(RunContext, exitBlock) == offsetof(RunContext, jumpPending) + 3,
              "the four flags lie side by side");

// What every command handler works on besides its record: the current run context, the
// loaded units and the stop flag that ends every runner.
struct ProgramState : RunContext {
  Orv* engine = nullptr;
  std::vector<ProgramUnit> units;
  bool stop = false;

  ProgramUnit& unit() { return units[static_cast<size_t>(currentUnit)]; }
  // Whether unit `number` exists; compared by address, which asks no division by the size
  // of a unit, as this is asked at every procedure call.
  bool hasUnit(long number) const {
    return number >= 0 && units.data() + number < std::to_address(units.end());
  }
  // Moves execution: the running runner continues after `line`.
  void jumpTo(long line) {
    currentLine = line;
    jumpPending = true;
  }
};

}  // namespace orv
