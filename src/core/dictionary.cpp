// The keyed, ordered dictionary and the registration and lookup routines.
#include "core/dictionary.h"

#include <algorithm>

#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

// Stores command entries under a case-folded key: the key map owns each entry, and a second list
// keeps insertion order for scans. Adding never replaces an entry: a key already present keeps its
// entry and the add returns null, while obtain returns the existing entry or creates an empty one
// under the given name. Every change to the set of keys bumps keysChanged_. Removals and clear
// also bump generation_, since they destroy entries whose addresses callers may hold. Register
// fills the dictionary with one entry per comma-separated alias, BindRow later swaps the handler
// for a whole row, and LookupPartial finds the command named inside a longer word.
xxCmdData* Dictionary::add(xxCmdData entry) {
  Text name = entry.Name;
  return addUnder(name, std::move(entry));
}

xxCmdData* Dictionary::addUnder(TextView name, xxCmdData entry) {
  Text key = foldKey(name);
  auto [it, inserted] = byKey_.try_emplace(std::move(key), nullptr);
  // On a duplicate key the existing entry stays as it was, and the entry passed in is dropped.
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
  // order_ holds the same raw pointers, so this one must leave it before the map frees the entry.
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
  byKey_.clear();
  order_.clear();
  ++generation_;
  ++keysChanged_;
}

void Register(Dictionary& dict, HandlerRef handler, TextView names, int argc, TextView particles,
              int row) {
  // When argc is 0, it becomes the number of commas in the particle list; for example "を,に" gives
  // 1.
  if (!particles.empty() && argc == 0)
    argc = static_cast<int>(std::count(particles.begin(), particles.end(), u','));
  TextList joshi = particles.empty() ? TextList{} : split(particles, u",");
  // Every name between the commas (an empty one included), read in place.
  for (size_t start = 0;;) {
    const size_t comma = names.find(u',', start);
    const TextView alias = names.substr(start, comma == TextView::npos ? comma : comma - start);
    xxCmdData e;
    e.Name = Text(alias);
    e.Flags = argc;
    // Only the last alias may take the list by move; earlier aliases copy it.
    e.Joshi = comma == TextView::npos ? std::move(joshi) : joshi;
    e.FuncPnt = handler;
    e.row = row;
    // An alias whose folded key already exists is skipped without notice.
    dict.addUnder(alias, std::move(e));
    if (comma == TextView::npos) break;
    start = comma + 1;
  }
}

bool BindRow(Dictionary& dict, TextView name, HandlerRef handler) {
  xxCmdData* named = dict.find(name);
  if (!named) return false;
  // Row 0 marks an entry outside any row, so only that entry is rebound.
  if (named->row == 0) {
    named->FuncPnt = handler;
    return true;
  }
  // A row's entries were added one after another (Register), and entries added later
  // belong to no row, so the row is the run of entries around `named`: found by address,
  // without reading the other entries.
  const auto& entries = dict.entries();
  auto first = std::find(entries.begin(), entries.end(), named);
  while (first != entries.begin() && (*(first - 1))->row == named->row) --first;
  for (auto it = first; it != entries.end() && (*it)->row == named->row; ++it)
    (*it)->FuncPnt = handler;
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
    // An empty name would be found in every word, so it is skipped.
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
  // Null when no entry's name occurs in the word.
  return best;
}

}  // namespace orv
