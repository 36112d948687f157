// Regular expressions on PCRE2 in 16-bit mode (script texts are UTF-16).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "util/text.h"

namespace orv {

class Regex {
 public:
  struct Options {
    bool ignoreCase = true;
    bool multiline = false;
  };
  // A match: the whole match and its groups, as (start, length) in code units; a group
  // that did not take part has start npos.
  struct Match {
    std::vector<std::pair<size_t, size_t>> groups;
  };

  // Compiles `pattern`; nullptr with `error` set (the engine's message and offset) when
  // the pattern is rejected, and `errorNumber` (when given) set to the number scripts
  // see for that kind of rejection: 5017 syntax, 5018 misplaced quantifier, 5019
  // missing "]", 5020 missing ")", 5021 bad range in a class. PCRE2 is loaded on the
  // first call; when it cannot be, every pattern is rejected as 5017 with the loader's
  // reason as `error`. Compiled patterns are cached.
  static std::shared_ptr<const Regex> compile(TextView pattern, Options options, Text& error,
                                              int* errorNumber = nullptr);

  // Whether PCRE2 could be loaded (it is loaded on first use).
  static bool available();

  // The number of capturing groups of the pattern.
  size_t groupCount() const;

  bool test(TextView subject) const;
  // The first match at or after `start`.
  std::optional<Match> find(TextView subject, size_t start = 0) const;
  // Every match, left to right; after an empty match the search moves on one character,
  // so an empty match never repeats at the same place.
  std::vector<Match> findAll(TextView subject) const;
  // `subject` with the first match (every match when `global`) replaced by `replacement`,
  // in which $1 … $99 stand for groups, $& for the match, $` and $' for the text before
  // and after it and $$ for "$"; a reference to a group that does not exist stays as
  // written, a group that took no part gives "".
  Text replace(TextView subject, TextView replacement, bool global = false) const;

  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

 private:
  explicit Regex(void* code) : code_(code) {}
  void* code_;  // pcre2_code_16
};

}  // namespace orv
