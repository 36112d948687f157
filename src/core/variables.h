// Variables: untyped texts kept by name in a global store and, while a procedure runs,
// a local store. An index reads or writes an element of an array text, a cell of a
// two-dimensional table, or an entry of a dictionary text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/statement.h"

namespace orv {

class Orv;
class ScriptValue;
struct ValuePlan;
struct Variable;

// An index text read once: its pieces (split at the separators, each compiled) and the
// whole text compiled (a dictionary key may hold a separator).
struct IndexPlan {
  std::vector<std::shared_ptr<const ValuePlan>> pieces;
  std::shared_ptr<const ValuePlan> whole;
};
std::shared_ptr<const IndexPlan> MakeIndexPlan(Orv& engine, TextView index);

// The target of an assignment read once: a plain name, or a name with an index.
struct AssignmentTarget {
  Text name;      // as written
  Text base;      // the variable's name
  Text baseKey;   // folded
  std::shared_ptr<const IndexPlan> index;  // null for a plain name
  bool malformed = false;  // an opening parenthesis without its closing one
  // Where the variable was found last.
  mutable NameCache names;
};
std::shared_ptr<const AssignmentTarget> MakeAssignmentTarget(Orv& engine, TextView name);
void SetVariableAt(Orv& engine, const AssignmentTarget& target, Text value);
// The value of the element `index` of the variable `e`, found by `key` (named `name` in
// errors).
Text GetVariableAt(Orv& engine, Variable* e, TextView name, const Text& key,
                   const IndexPlan& index);
// The same value in `out`, as a number when the element's text is a number's own written
// form, so that arithmetic need not read it again.
void GetVariableAt(Orv& engine, Variable* e, TextView name, const Text& key, const IndexPlan& index,
                   ScriptValue& out);

// The value of `name`, or of its element `index` (an index text such as "2", "2、3" or
// 「key」). `found` tells whether the variable exists.
Text GetVariable(Orv& engine, TextView name, TextView index, bool* found = nullptr);

// Stores `value` under `name`, which may carry an index in parentheses (配列（2）).
void SetVariable(Orv& engine, TextView name, Text value);

// The value of `key` in the dictionary text held by the variable `name` ("" when either
// is missing), read without copying or searching the whole text.
Text GetDictionaryEntry(Orv& engine, TextView name, TextView key);
// Writes `value` under `key` into the dictionary text held by the variable `name` (made
// when no store knows it); an empty key changes nothing.
void SetDictionaryEntry(Orv& engine, TextView name, TextView key, TextView value);

// Stores a number that was just computed (its text form is formatNumber(number)).
void SetVariableNumber(Orv& engine, TextView name, double number);

// Command and property handlers: "入れ", "計算", "足せ", "引け", "ここだけの変数".
void CommandPut(StatementRecord& record, ProgramState& state);
void CommandCalculate(StatementRecord& record, ProgramState& state);
void CommandAdd(StatementRecord& record, ProgramState& state);
void CommandSubtract(StatementRecord& record, ProgramState& state);
void PropertyLocalVariables(Orv& engine, StatementRecord& record);

}  // namespace orv
