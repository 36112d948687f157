// The keyed, ordered dictionary that holds commands, functions and system properties.
// Keys are folded (letter case and character width), entries keep their insertion order,
// and an entry never moves in memory once added, so a pointer to it stays good until it
// is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/handlers.h"
#include "util/numbers.h"
#include "util/text.h"

namespace orv {

// What an entry's handler reference is: one of the three handler shapes, or, for a
// user procedure, the index of its first body line.
struct HandlerRef {
  CommandHandler command = nullptr;
  FunctionHandler function = nullptr;
  PropertyHandler property = nullptr;
  long line = 0;
};

// The entry record of the command, function and system-property dictionaries.
struct xxCmdData {
  Text Name;
  int Num = 0;    // program unit of a procedure
  int Flags = 0;  // registered argument count
  HandlerRef FuncPnt;
  TextList Joshi;  // particle list, in registration order
  int row = 0;     // the table row that registered it (aliases share it)
  // A further name a script gave a command ("宣言"); it may be given again.
  bool declared = false;
};

class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Adds an entry under its Name; nullptr when the key exists already.
  xxCmdData* add(xxCmdData entry);
  // Adds an entry under `key` rather than under its Name, so that a second name can stand
  // for an entry that keeps its own; nullptr when the key exists already.
  xxCmdData* addUnder(TextView key, xxCmdData entry);
  // Adds or returns the existing entry for `name`.
  xxCmdData* obtain(TextView name);
  xxCmdData* find(TextView name) const;
  // Lookup with a key already folded by foldKey.
  xxCmdData* findFolded(const Text& key) const;
  bool remove(TextView name);
  // Removes every entry `condition` holds for, whatever key it was added under.
  void removeIf(const std::function<bool(const xxCmdData&)>& condition);
  void clear();

  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // Entries in insertion order.
  const std::vector<xxCmdData*>& entries() const { return order_; }
  // Changes whenever an entry is removed or the dictionary cleared, so that a pointer
  // cached from this dictionary can be checked for validity.
  uint64_t generation() const { return generation_; }
  // Changes whenever a key is added or removed, so that a lookup by name cached from this
  // dictionary (a partial lookup, a statement's resolution) can be checked with one
  // comparison.
  uint64_t keysChanged() const { return keysChanged_; }

 private:
  std::unordered_map<Text, std::unique_ptr<xxCmdData>> byKey_;
  std::vector<xxCmdData*> order_;
  uint64_t generation_ = 0;
  uint64_t keysChanged_ = 0;
};

// Registers one table row: `names` is a comma-separated alias list ("作れ,作"),
// `particles` a comma-separated particle list or empty. A non-empty particle list with a
// count of 0 stores the number of commas in the list.
void Register(Dictionary& dict, HandlerRef handler, TextView names, int argc, TextView particles,
              int row = 0);

// Every entry registered by the same row as `name` gets `handler`: a family of handlers
// binds itself to rows of a table by their primary names. False when no entry is `name`.
bool BindRow(Dictionary& dict, TextView name, HandlerRef handler);

xxCmdData* LookupExact(const Dictionary& dict, TextView word);

// The command whose name occurs inside `word`: the first in registration order, except
// that a later name which contains the first one found (the longest such) wins, so a
// longer command is never hidden by a shorter one registered before it.
xxCmdData* LookupPartial(const Dictionary& dict, TextView word);

}  // namespace orv
