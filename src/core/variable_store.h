// Variables and the stores that hold them: the global store and the local store of each
// procedure call. Keys are folded (letter case and character width), entries keep their
// insertion order, and an entry never moves in memory once added, so a pointer to it stays
// good until it is removed; the store's generation tells a cached pointer whether it still is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/variable_value.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/text.h"

namespace orv {

// One variable. A number stored by setNumber is written out as text only when the text is
// read, so a loop that keeps counting in a variable does not format every intermediate
// value; and a value whose text is its number's own written form can be handed on as a
// number (to a parameter, to TheAnswer) without being formatted and parsed again.
struct Variable {
  Text Name;  // as first written
  Text key;   // folded

  const Text& Value() const {
    if (textPending) {
      formatNumberInto(valueText, number);
      textPending = false;
    }
    if (parsed.stale()) parsed.writeOut(valueText);
    return valueText;
  }
  // The text moved out; the variable holds an empty text until its next write.
  Text takeValue();

  void setValue(Text value);
  // Stores a value whose number is already known (`value` is formatNumber(number)).
  void setNumber(Text value, double number);
  // Stores a number, writing its text form only when it is read.
  inline void setNumber(double number);
  // The value as a number when it is one (IsNumber), cached.
  bool numberValue(double& out) {
    if (numberState >= NumberState::Number) {  // Number or Exact
      out = number;
      return true;
    }
    return readNumber(out);
  }
  // The number when the text is exactly its written form (formatNumber), so that the
  // number stands for the text wherever it goes.
  bool exactNumber(double& out) const {
    if (numberState != NumberState::Exact) return false;
    out = number;
    return true;
  }
  // An element was written through the parsed form: the number read before is gone.
  void elementWritten() {
    numberState = NumberState::Unknown;
    ++version;
  }

  // The value read as a number, kept beside its text so arithmetic does not parse the same
  // text twice. Exact: the text is the number's own written form.
  // Ordered so that the states holding a number come last.
  enum class NumberState : uint8_t { Unknown, NotNumber, Number, Exact };
  NumberState numberState = NumberState::Unknown;
  double number = 0;
  uint32_t version = 0;  // counts writes of the value

  mutable Text valueText;
  mutable bool textPending = false;  // valueText is still to be made from `number`

  // The variable's fields, rows or keys, kept beside its text while it is used as an
  // array, a table or a dictionary; every whole-value write forgets them.
  ParsedValue parsed;

 private:
  friend class VariableStore;
  void reset(TextView name, Text folded);
  void emptyValue();
  // numberValue for a value not read as a number yet, or not one.
  bool readNumber(double& out);
};

// A value on its way from an evaluation to where it is kept (a variable, a parameter,
// TheAnswer): a text, or a number whose text is its own written form, made only when
// something reads it as text.
class ScriptValue {
 public:
  ScriptValue& operator=(Text text) {
    text_ = std::move(text);
    isNumber_ = pending_ = false;
    return *this;
  }
  void setNumber(double number) {
    number_ = number;
    isNumber_ = pending_ = true;
  }
  void clear() {
    text_.clear();
    isNumber_ = pending_ = false;
  }
  const Text& text() const {
    if (pending_) {
      formatNumberInto(text_, number_);
      pending_ = false;
    }
    return text_;
  }
  Text takeText() {
    text();
    isNumber_ = false;
    return std::move(text_);
  }
  bool exactNumber(double& out) const {
    if (!isNumber_) return false;
    out = number_;
    return true;
  }
  void storeInto(Variable& variable) {
    if (isNumber_)
      variable.setNumber(number_);
    else
      variable.setValue(takeText());
  }

 private:
  mutable Text text_;
  double number_ = 0;
  bool isNumber_ = false;
  mutable bool pending_ = false;
};

// While a variable is being extended in place, keeps its old text if anything writes or
// removes the variable in between.
class AppendGuard {
 public:
  explicit AppendGuard(Variable* entry);
  ~AppendGuard();
  AppendGuard(const AppendGuard&) = delete;
  AppendGuard& operator=(const AppendGuard&) = delete;
  bool saved() const { return saved_; }
  bool removed() const { return removed_; }
  Text takeSaved() { return std::move(old_); }

  // Called before the guarded entry's value changes or the entry goes away.
  static void beforeWrite(Variable* entry, bool removing);
  // The innermost guard, null while nothing is extended in place.
  static AppendGuard* active;

 private:
  Variable* entry_;
  AppendGuard* outer_;
  Text old_;
  bool saved_ = false;
  bool removed_ = false;
};

void Variable::setNumber(double n) {
  if (AppendGuard::active) AppendGuard::beforeWrite(this, false);
  textPending = true;
  parsed.clear();
  numberState = NumberState::Exact;
  number = n;
  ++version;
}

class VariableStore {
 public:
  VariableStore() = default;
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  Variable* find(TextView name) const { return findFolded(foldKey(name)); }
  // Lookup with a key already folded by foldKey.
  Variable* findFolded(const Text& key) const;
  // Adds or returns the variable `name`.
  Variable* obtain(TextView name) { return obtainFolded(foldKey(name), name); }
  // The same with the key already folded.
  Variable* obtainFolded(const Text& key, TextView name);
  bool remove(TextView name);
  // Removes every variable `condition` holds for.
  void removeIf(const std::function<bool(const Variable&)>& condition);
  // Removes every variable. The emptied entries are kept for the next variables, so a
  // store reused call after call allocates nothing once warm.
  void clear();

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Variables in insertion order.
  const std::vector<std::unique_ptr<Variable>>& entries() const { return entries_; }
  // Changes whenever a variable is removed or the store cleared, so that a pointer cached
  // from this store can be checked for validity.
  uint64_t generation() const { return generation_; }
  // Changes whenever a variable is added or removed: a lookup by name made before is still
  // right while it holds.
  uint64_t keysChanged() const { return keysChanged_; }

  // A copy with every variable's Name and Value (used to keep a local store aside).
  std::unique_ptr<VariableStore> copyNamesAndValues() const;

  // Which keys the store holds, in which order: two stores of one shape hold the same keys
  // at the same positions, so a name found at a position in one is found there in the
  // other. Every change of keys gives the store a shape never used before.
  uint64_t shape() const { return shape_; }
  // The shape a caller vouches for: the keys now held are exactly those that `shape` stands
  // for (a procedure's parameters, in order).
  void adoptShape(uint64_t shape) { shape_ = shape; }
  static uint64_t NewShape() { return ++lastShape_; }
  Variable* at(size_t position) const { return entries_[position].get(); }
  // The position of the variable with folded key `key`, or -1.
  int positionOf(const Text& key) const;
  // Large values and parsed forms let go, the keys kept: a store put aside for the next
  // call of the same procedure, which writes every value before anything reads it. Small
  // values stay as they are, as emptying them would cost more than it frees.
  void releaseLargeValues() {
    for (auto& e : entries_)
      if (e->valueText.capacity() >= 256 || e->parsed.form() != ParsedValue::Form::None)
        releaseValue(*e);
  }

 private:
  // Small stores (most local stores) are searched in order; larger ones keep a hash index.
  static constexpr size_t kLinearLimit = 8;
  void eraseAt(size_t position);
  void releaseValue(Variable& entry);
  // One bit per key shape (length and end characters) of every key added since the store
  // was last emptied: a name whose bit is clear is surely absent, which makes the frequent
  // question "is this call form a variable?" cost a few instructions.
  static uint64_t keyBit(const Text& key) {
    if (key.empty()) return 1;
    return uint64_t{1} << ((key.size() * 7 + key.front() + key.back() * 3) & 63);
  }
  uint64_t keyBits_ = 0;

  std::vector<std::unique_ptr<Variable>> entries_;
  std::unordered_map<TextView, Variable*> index_;  // keys view each Variable's own key
  std::vector<std::unique_ptr<Variable>> spare_;
  uint64_t generation_ = 0;
  uint64_t keysChanged_ = 0;
  uint64_t shape_ = NewShape();
  static inline uint64_t lastShape_ = 0;
};

// Where a name was found last: its position in the local store of a shape, or its global
// variable while the global store has lost no entry. One comparison tells whether it holds.
struct NameCache {
  uint64_t localShape = 0;  // 0: not asked yet
  int32_t localPosition = -1;
  Variable* global = nullptr;
  uint64_t globalGeneration = 0;
  // The global store's keys when the name was not among them.
  uint64_t globalMissingAt = UINT64_MAX;
};

// The variable with folded key `key`: the local store's (when one is installed) before the
// global store's, asking `cache` first and keeping the answer in it.
inline Variable* FindCached(const VariableStore* locals, const VariableStore& globals,
                            const Text& key, NameCache& cache) {
  if (locals) {
    if (cache.localShape != locals->shape()) {
      cache.localShape = locals->shape();
      cache.localPosition = locals->positionOf(key);
    }
    if (cache.localPosition >= 0) return locals->at(static_cast<size_t>(cache.localPosition));
  }
  if (cache.global && cache.globalGeneration == globals.generation()) [[likely]]
    return cache.global;
  if (cache.globalMissingAt == globals.keysChanged()) return nullptr;
  Variable* e = globals.findFolded(key);
  if (e) {
    cache.global = e;
    cache.globalGeneration = globals.generation();
  } else {
    cache.global = nullptr;
    cache.globalMissingAt = globals.keysChanged();
  }
  return e;
}

}  // namespace orv
