// The keyed, ordered dictionary and the registration and lookup routines.
#include "core/dictionary.h"

#include <algorithm>

#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

namespace {
AppendGuard* activeGuard = nullptr;
}

AppendGuard::AppendGuard(xxCmdData* entry) : entry_(entry), outer_(activeGuard) {
  activeGuard = this;
}

AppendGuard::~AppendGuard() {
  activeGuard = outer_;
}

void AppendGuard::beforeWrite(xxCmdData* entry, bool removing) {
  for (AppendGuard* g = activeGuard; g; g = g->outer_) {
    if (g->entry_ != entry || g->removed_) continue;
    if (!g->saved_) {
      g->old_ = entry->Value();
      g->saved_ = true;
    }
    if (removing) g->removed_ = true;
  }
}

Text xxCmdData::takeValue() {
  Text taken = std::move(const_cast<Text&>(Value()));
  valueText.clear();
  parsed.clear();
  return taken;
}

void xxCmdData::setValue(Text value) {
  if (activeGuard) AppendGuard::beforeWrite(this, false);
  valueText = std::move(value);
  textPending = false;
  parsed.clear();
  numberState = NumberState::Unknown;
  ++version;
}

void xxCmdData::setNumber(Text value, double n) {
  if (activeGuard) AppendGuard::beforeWrite(this, false);
  valueText = std::move(value);
  textPending = false;
  parsed.clear();
  numberState = NumberState::Number;
  number = n;
  ++version;
}

void xxCmdData::setNumber(double n) {
  if (activeGuard) AppendGuard::beforeWrite(this, false);
  textPending = true;
  parsed.clear();
  numberState = NumberState::Number;
  number = n;
  ++version;
}

bool xxCmdData::numberValue(double& out) {
  if (numberState == NumberState::Unknown) {
    auto parsed = parseStrictNumber(Value());
    // Full-width digits count as digits in arithmetic.
    if (!parsed) parsed = parseStrictNumber(asciiWidthFold(Value()));
    if (parsed) {
      number = *parsed;
      numberState = NumberState::Number;
    } else {
      numberState = NumberState::NotNumber;
    }
  }
  if (numberState != NumberState::Number) return false;
  out = number;
  return true;
}

xxCmdData* Dictionary::add(xxCmdData entry) {
  Text name = entry.Name;
  return addUnder(name, std::move(entry));
}

xxCmdData* Dictionary::addUnder(TextView name, xxCmdData entry) {
  Text key = foldKey(name);
  auto [it, inserted] = byKey_.try_emplace(std::move(key), nullptr);
  if (!inserted) return nullptr;
  it->second = std::make_unique<xxCmdData>(std::move(entry));
  order_.push_back(it->second.get());
  ++keysChanged_;
  return it->second.get();
}

xxCmdData* Dictionary::obtain(TextView name) {
  Text key = foldKey(name);
  auto it = byKey_.find(key);
  if (it != byKey_.end()) return it->second.get();
  auto entry = std::make_unique<xxCmdData>();
  entry->Name = Text(name);
  xxCmdData* raw = entry.get();
  byKey_.emplace(std::move(key), std::move(entry));
  order_.push_back(raw);
  ++keysChanged_;
  return raw;
}

xxCmdData* Dictionary::find(TextView name) const {
  return findFolded(foldKey(name));
}

xxCmdData* Dictionary::findFolded(const Text& key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second.get();
}

bool Dictionary::remove(TextView name) {
  auto it = byKey_.find(foldKey(name));
  if (it == byKey_.end()) return false;
  if (activeGuard) AppendGuard::beforeWrite(it->second.get(), true);
  order_.erase(std::find(order_.begin(), order_.end(), it->second.get()));
  byKey_.erase(it);
  ++generation_;
  ++keysChanged_;
  return true;
}

void Dictionary::removeIf(const std::function<bool(const xxCmdData&)>& condition) {
  bool removed = false;
  for (auto it = byKey_.begin(); it != byKey_.end();) {
    if (!condition(*it->second)) {
      ++it;
      continue;
    }
    if (activeGuard) AppendGuard::beforeWrite(it->second.get(), true);
    order_.erase(std::find(order_.begin(), order_.end(), it->second.get()));
    it = byKey_.erase(it);
    removed = true;
  }
  if (removed) {
    ++generation_;
    ++keysChanged_;
  }
}

void Dictionary::clear() {
  if (activeGuard)
    for (xxCmdData* e : order_) AppendGuard::beforeWrite(e, true);
  byKey_.clear();
  order_.clear();
  ++generation_;
  ++keysChanged_;
}

std::unique_ptr<Dictionary> Dictionary::copyNamesAndValues() const {
  auto copy = std::make_unique<Dictionary>();
  for (const xxCmdData* e : order_) {
    xxCmdData c;
    c.Name = e->Name;
    c.setValue(e->Value());
    copy->add(std::move(c));
  }
  return copy;
}

void Register(Dictionary& dict, HandlerRef handler, TextView names, int argc, TextView particles,
              int row) {
  if (!particles.empty() && argc == 0)
    argc = static_cast<int>(std::count(particles.begin(), particles.end(), u','));
  TextList joshi = particles.empty() ? TextList{} : split(particles, u",");
  for (const Text& alias : split(names, u",")) {
    xxCmdData e;
    e.Name = alias;
    e.Flags = argc;
    e.Joshi = joshi;
    e.FuncPnt = handler;
    e.row = row;
    dict.add(std::move(e));
  }
}

bool BindRow(Dictionary& dict, TextView name, HandlerRef handler) {
  xxCmdData* named = dict.find(name);
  if (!named) return false;
  if (named->row == 0) {
    named->FuncPnt = handler;
    return true;
  }
  for (xxCmdData* e : dict.entries())
    if (e->row == named->row) e->FuncPnt = handler;
  return true;
}

xxCmdData* LookupExact(const Dictionary& dict, TextView word) {
  return dict.find(word);
}

xxCmdData* LookupPartial(const Dictionary& dict, TextView word) {
  Text folded = foldKey(word);
  xxCmdData* first = nullptr;
  Text firstKey;
  xxCmdData* best = nullptr;
  size_t bestLength = 0;
  for (xxCmdData* e : dict.entries()) {
    Text key = foldKey(e->Name);
    if (key.empty() || folded.find(key) == Text::npos) continue;
    if (!first) {
      first = best = e;
      bestLength = key.size();
      firstKey = std::move(key);
    } else if (key.size() > bestLength && key.find(firstKey) != Text::npos) {
      // A longer name holding the one found first is the command the word means
      // (再開する is 再開, not 開).
      best = e;
      bestLength = key.size();
    }
  }
  return best;
}

}  // namespace orv
