// User procedures: indexed when a unit is loaded, called as commands, as functions and
// as event procedures, with positional or particle parameters, a local store of their
// own, and by-reference write-back for procedures whose name begins with "!".
#pragma once

#include <memory>
#include <unordered_map>

#include "core/statement.h"
#include "ui/object_layer.h"

namespace orv {

class Orv;
struct ParameterList;
struct BoundArguments;

// One indexed procedure. A call holds its own reference, so a procedure whose index is
// rebuilt while it runs ("実行" of another script) finishes as it was written.
struct Procedure {
  Text name;  // as written, with the "!" that asks for by-reference write-back
  int unit = 0;
  long firstLine = 0;  // the first line of the body
  Text parameterText;  // the parameter list as written, separators made commas
  std::shared_ptr<const ParameterList> parameters;
  bool writesBack() const { return !name.empty() && name[0] == u'!'; }

  // Where the body ends in the line table it was last run from, found once for that
  // table: the body's lines run straight from it while the table stays the same.
  struct BodyLines {
    TableMark table;
    long end = 0;  // the line of "終わり", or the table's size
  };
  mutable BodyLines body;
};
using ProcedureRef = std::shared_ptr<const Procedure>;

// The procedures a run knows, by folded name (the "!" left out). Every change moves its
// generation, so a statement that resolved a name against it can tell with one comparison
// whether that resolution still holds.
class ProcedureIndex {
 public:
  ProcedureRef find(TextView name) const;
  ProcedureRef findFolded(const Text& key) const;
  void add(Procedure procedure);  // replaces one of the same name
  void clear();
  uint64_t generation() const { return generation_; }
  size_t size() const { return byKey_.size(); }

  // What the index holds, to be put back after another script's procedures have gone.
  using Snapshot = std::unordered_map<Text, ProcedureRef>;
  Snapshot snapshot() const { return byKey_; }
  void restore(Snapshot saved);

 private:
  std::unordered_map<Text, ProcedureRef> byKey_;
  uint64_t generation_ = 0;
};

// Indexes the procedures of unit `unitNumber`; a later definition replaces an earlier one.
void BuildProcedureIndex(Orv& engine, const ProgramUnit& unit, int unitNumber);

// Calls the procedure `name`: as a statement (`asStatement`, arguments from `record`) or
// as a function (arguments from `args`). False when there is no such procedure.
bool CallProcedure(Orv& engine, TextView name, TextView args, bool asStatement,
                   StatementRecord* record);

// Calls a procedure already found. A call site that keeps `callSite` binds its arguments
// only once for each procedure. The call holds what it runs: `procedure` may be a
// reference that the call itself replaces.
void CallFoundProcedure(Orv& engine, const ProcedureRef& procedure, TextView args, bool asStatement,
                        StatementRecord* record, std::shared_ptr<const BoundArguments>* callSite);

// Runs a procedure's body in its own unit and a run context of its own.
void RunProcedureBody(Orv& engine, const Procedure& procedure, ObjectId eventObject);

// The entry through which events reach procedures: runs `name` when it exists.
bool RunProcedureIfExists(Orv& engine, TextView name, ObjectId eventObject);

}  // namespace orv
