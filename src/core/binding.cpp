// Binding by particle.
#include "core/binding.h"

#include <algorithm>

#include "core/dictionary.h"
#include "util/brackets.h"

namespace orv {
namespace {

const Text kSep(1, ParticleSeparator);

// Wraps the particle at 1-based `pos` (of length `len`) in separators.
void markAt(Text& m, size_t pos, size_t len) {
  m.insert(pos - 1 + len, kSep);
  m.insert(pos - 1, kSep);
}

// Whether 1-based `pos` lies inside a particle marked already ("で" in a marked "まで"):
// an odd number of separators stand before it.
bool insideMarked(const Text& m, size_t pos) {
  return std::count(m.begin(), m.begin() + (pos - 1), ParticleSeparator) % 2 == 1;
}

// Whether the occurrence of `length` characters at 1-based `pos` is a whole marked particle.
bool isMarkedParticle(const Text& m, size_t pos, size_t length) {
  return pos > 1 && m[pos - 2] == ParticleSeparator && pos - 1 + length < m.size() &&
         m[pos - 1 + length] == ParticleSeparator;
}

// The last occurrence of `find` outside brackets that is not a part of a longer marked
// particle, or 0.
size_t lastUnmarked(const Text& m, const Text& find) {
  size_t a = FindLastOutside(m, find);
  while (a != 0 && insideMarked(m, a) && !isMarkedParticle(m, a, find.size()))
    a = a > 1 ? FindLastOutside(m, find, a - 1) : 0;
  return a;
}

// The last occurrence of `p` (preferring `p` + "、") outside brackets, or 0.
size_t lastParticle(const Text& m, const Text& p) {
  size_t a = lastUnmarked(m, p + u"、");
  if (a == 0) a = lastUnmarked(m, p);
  return a;
}

Text dropCommaAfterSeparators(const Text& m) {
  return replaceAll(m, kSep + u"、", kSep);
}

}  // namespace

TextList BindParticles(StatementRecord& record, const TextList& particles) {
  record.boundBy = -1;
  TextList names = particles;
  Text m = record.marked;
  for (const Text& p : names) {
    if (p.empty()) continue;
    size_t a = lastParticle(m, p);
    if (a == 0) continue;
    if (a > 1 && m[a - 2] == ParticleSeparator) continue;  // marked already
    markAt(m, a, p.size());
  }
  m = dropCommaAfterSeparators(m);
  record.marked = m;

  TextList pieces = split(m, kSep);
  TextList slots(names.size());
  for (size_t i = 1; i < pieces.size(); i += 2) {
    Text& q = pieces[i];
    Text before = trim(pieces[i - 1]);
    if (q.size() == 1) {
      if (q == u"を") {
        record.object = before;
      } else if (q == u"へ" || q == u"に") {
        record.target = before;
        q = u"へ";
      }
    }
    for (size_t k = 0; k < names.size(); ++k) {
      const Text& n = names[k];
      if (n == q || (n == u"に" && q == u"へ")) slots[k] = before;
    }
  }
  record.verb = pieces.size() % 2 == 1 ? pieces.back() : Text();
  record.slots = std::move(slots);
  return pieces;
}

const TextList& BindExtra(StatementRecord& record, const TextList& particles) {
  for (size_t i = 0; i < record.bindings.size(); ++i) {
    const auto& b = record.bindings[i];
    if (!sameTexts(b.particles, particles)) continue;
    // The record holds this binding already: a statement inside a loop is cut only once
    // and costs nothing more afterwards.
    if (record.boundBy == static_cast<int>(i)) return record.slots;
    if (!sameText(b.markedBefore, record.marked)) continue;
    record.marked = b.markedAfter;
    record.slots = b.slots;
    record.object = b.object;
    record.target = b.target;
    record.verb = b.verb;
    record.boundBy = static_cast<int>(i);
    return record.slots;
  }
  StatementRecord::Binding b;
  b.particles = particles;
  b.markedBefore = record.marked;
  BindParticles(record, particles);
  b.markedAfter = record.marked;
  b.slots = record.slots;
  b.object = record.object;
  b.target = record.target;
  b.verb = record.verb;
  if (record.bindings.size() < 8) {
    record.bindings.push_back(std::move(b));
    record.boundBy = static_cast<int>(record.bindings.size()) - 1;
  }
  return record.slots;
}

TextList BindFunctionArguments(TextView args, const xxCmdData& entry) {
  Text s(args);
  for (const Text& p : entry.Joshi) {
    if (p.empty()) continue;
    // Search leftwards, skipping occurrences that are marked already.
    size_t found = 0;
    for (const Text& form : {p + u"、", p}) {
      size_t before = 0;
      while (true) {
        size_t a = FindLastOutside(s, form, before);
        if (a == 0) break;
        size_t next = a - 1 + p.size();
        if (next < s.size() && s[next] == ParticleSeparator) {
          if (a == 1) break;
          before = a - 1;
          continue;
        }
        found = a;
        break;
      }
      if (found) break;
    }
    if (found) markAt(s, found, p.size());
  }
  long marks = static_cast<long>(std::count(s.begin(), s.end(), ParticleSeparator));
  if (marks < entry.Flags || marks == 0) return SplitArguments(args);

  s = dropCommaAfterSeparators(s);
  TextList pieces = split(s, kSep);
  TextList out(entry.Joshi.size());
  for (size_t i = 1; i < pieces.size(); i += 2) {
    Text q = pieces[i] == u"に" ? Text(u"へ") : pieces[i];
    for (size_t k = 0; k < entry.Joshi.size(); ++k) {
      Text n = entry.Joshi[k] == u"に" ? Text(u"へ") : entry.Joshi[k];
      if (n == q) out[k] = trim(pieces[i - 1]);
    }
  }
  return out;
}

}  // namespace orv
