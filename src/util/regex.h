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
  // the pattern is rejected. Compiled patterns are cached.
  static std::shared_ptr<const Regex> compile(TextView pattern, Options options, Text& error);

  bool test(TextView subject) const;
  // The first match at or after `start`.
  std::optional<Match> find(TextView subject, size_t start = 0) const;

  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

 private:
  explicit Regex(void* code) : code_(code) {}
  void* code_;  // pcre2_code_16
};

}  // namespace orv
