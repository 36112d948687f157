// Variables and their stores.
#include "core/variable_store.h"

#include <algorithm>

namespace orv {

// The innermost live guard; guards form a stack through outer_, pushed by the constructor and
// popped by the destructor, so they must end in the reverse order they began.
AppendGuard* AppendGuard::active = nullptr;

AppendGuard::AppendGuard(Variable* entry) : entry_(entry), outer_(active) {
  active = this;
}

AppendGuard::~AppendGuard() {
  active = outer_;
}

// Walks every live guard, innermost first. A guard on this entry copies the old text only on the
// first write it sees; once a removal marks it, later writes to that entry leave it alone.
void AppendGuard::beforeWrite(Variable* entry, bool removing) {
  for (AppendGuard* g = AppendGuard::active; g; g = g->outer_) {
    if (g->entry_ != entry || g->removed_) continue;
    if (!g->saved_) {
      g->old_ = entry->Value();
      g->saved_ = true;
    }
    if (removing) g->removed_ = true;
  }
}

// Value() runs first so that a pending number or a parsed form is written into valueText before it
// is moved out. The number state goes back to Unknown, so a later numberValue parses the emptied
// text.
Text Variable::takeValue() {
  Text taken = std::move(const_cast<Text&>(Value()));
  valueText.clear();
  parsed.clear();
  numberState = NumberState::Unknown;
  return taken;
}

// The version rises on each write, and the number state becomes Unknown, so the next numberValue
// parses the new text again.
void Variable::setValue(Text value) {
  if (AppendGuard::active) AppendGuard::beforeWrite(this, false);
  valueText = std::move(value);
  textPending = false;
  parsed.clear();
  numberState = NumberState::Unknown;
  ++version;
}

void Variable::setNumber(Text value, double n) {
  if (AppendGuard::active) AppendGuard::beforeWrite(this, false);
  valueText = std::move(value);
  textPending = false;
  parsed.clear();
  numberState = NumberState::Exact;
  number = n;
  ++version;
}

// The text is parsed as it is first, then width-folded. The result is kept as Number, not Exact,
// because the text need not be the number's own written form.
bool Variable::readNumber(double& out) {
  if (numberState == NumberState::Unknown) {
    auto parsedNumber = parseStrictNumber(Value());
    // Full-width digits count as digits in arithmetic.
    if (!parsedNumber) parsedNumber = parseStrictNumber(asciiWidthFold(Value()));
    if (parsedNumber) {
      number = *parsedNumber;
      numberState = NumberState::Number;
    } else {
      numberState = NumberState::NotNumber;
    }
  }
  if (numberState == NumberState::NotNumber) return false;
  out = number;
  return true;
}

// Used both for fresh entries and for spare ones taken back from clear(), whose old values it
// empties.
void Variable::reset(TextView name, Text folded) {
  Name.assign(name);
  key = std::move(folded);
  emptyValue();
}

void Variable::emptyValue() {
  valueText.clear();
  textPending = false;
  parsed.clear();
  numberState = NumberState::Unknown;
  number = 0;
  ++version;
}

Variable* VariableStore::findFolded(const Text& key) const {
  // A clear key bit proves the key absent. A set bit may belong to another key, so the real search
  // still follows.
  if (!(keyBits_ & keyBit(key))) return nullptr;
  if (!index_.empty()) {
    auto it = index_.find(TextView(key));
    return it == index_.end() ? nullptr : it->second;
  }
  for (const auto& e : entries_)
    if (sameText(e->key, key)) return e.get();
  return nullptr;
}

// When a key is added, its bit, keysChanged and a new shape are all set. With kLinearLimit 8, the
// ninth entry builds the index from all nine; each later entry is inserted one by one.
Variable* VariableStore::obtainFolded(const Text& key, TextView name) {
  if (Variable* found = findFolded(key)) return found;
  std::unique_ptr<Variable> entry;
  if (!spare_.empty()) {
    entry = std::move(spare_.back());
    spare_.pop_back();
  } else {
    entry = std::make_unique<Variable>();
  }
  entry->reset(name, key);
  keyBits_ |= keyBit(key);
  ++keysChanged_;
  shape_ = NewShape();
  Variable* raw = entry.get();
  entries_.push_back(std::move(entry));
  if (!index_.empty()) {
    index_.emplace(TextView(raw->key), raw);
  } else if (entries_.size() > kLinearLimit) {
    for (const auto& e : entries_) index_.emplace(TextView(e->key), e.get());
  }
  return raw;
}

// Guards hear of the removal before the entry is destroyed. The key's bit stays set until clear().
// The generation is raised by the callers.
void VariableStore::eraseAt(size_t position) {
  Variable* entry = entries_[position].get();
  if (AppendGuard::active) AppendGuard::beforeWrite(entry, true);
  if (!index_.empty()) index_.erase(TextView(entry->key));
  entries_.erase(entries_.begin() + static_cast<long>(position));
  ++keysChanged_;
  shape_ = NewShape();
}

bool VariableStore::remove(TextView name) {
  const Text key = foldKey(name);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->key != key) continue;
    eraseAt(i);
    ++generation_;
    return true;
  }
  return false;
}

void VariableStore::removeIf(const std::function<bool(const Variable&)>& condition) {
  bool removed = false;
  // After an erase, i stays where it is, because the next entry has moved into position i.
  for (size_t i = 0; i < entries_.size();) {
    if (!condition(*entries_[i])) {
      ++i;
      continue;
    }
    eraseAt(i);
    removed = true;
  }
  if (removed) ++generation_;
}

// Only up to 32 entries whose text capacity is under 256 go to spare_; the rest are destroyed by
// entries_.clear().
void VariableStore::clear() {
  for (auto& e : entries_) {
    if (AppendGuard::active) AppendGuard::beforeWrite(e.get(), true);
    // Large values are let go; small entries are kept for reuse.
    if (spare_.size() < 32 && e->valueText.capacity() < 256) {
      e->parsed.clear();
      spare_.push_back(std::move(e));
    }
  }
  entries_.clear();
  index_.clear();
  keyBits_ = 0;
  ++generation_;
  ++keysChanged_;
  shape_ = NewShape();
}

int VariableStore::positionOf(const Text& key) const {
  if (!(keyBits_ & keyBit(key))) return -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (sameText(entries_[i]->key, key)) return static_cast<int>(i);
  return -1;
}

// Swapping with an empty Text frees the text's capacity, which clear() alone would keep.
void VariableStore::releaseValue(Variable& entry) {
  if (AppendGuard::active) AppendGuard::beforeWrite(&entry, false);
  Text().swap(entry.valueText);
  entry.emptyValue();
}

std::unique_ptr<VariableStore> VariableStore::copyNamesAndValues() const {
  auto copy = std::make_unique<VariableStore>();
  // Value() writes out any pending number or parsed form, so each copy holds plain text whose
  // number state is Unknown.
  for (const auto& e : entries_) copy->obtainFolded(e->key, e->Name)->setValue(e->Value());
  return copy;
}

}  // namespace orv
