// PCRE2 wrapper.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "util/regex.h"

#include <pcre2.h>

#include <map>
#include <mutex>

namespace orv {
namespace {

PCRE2_SPTR16 ptr(TextView t) { return reinterpret_cast<PCRE2_SPTR16>(t.data()); }

}  // namespace

Regex::~Regex() { pcre2_code_free_16(static_cast<pcre2_code_16*>(code_)); }

std::shared_ptr<const Regex> Regex::compile(TextView pattern, Options options, Text& error) {
  static std::mutex mutex;
  static std::map<std::pair<Text, int>, std::shared_ptr<const Regex>> cache;
  int flagsKey = (options.ignoreCase ? 1 : 0) | (options.multiline ? 2 : 0);
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(Text(pattern), flagsKey);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  int errorCode = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code =
      pcre2_compile_16(ptr(pattern), pattern.size(), flags, &errorCode, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR16 buffer[256];
    int n = pcre2_get_error_message_16(errorCode, buffer, 256);
    error = n > 0 ? Text(reinterpret_cast<char16_t*>(buffer), static_cast<size_t>(n)) : Text();
    error += u" (" + intText(static_cast<long long>(offset)) + u")";
    return nullptr;
  }
  pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
  std::shared_ptr<const Regex> regex(new Regex(code));
  if (cache.size() > 1000) cache.clear();
  cache.emplace(std::move(key), regex);
  return regex;
}

std::optional<Regex::Match> Regex::find(TextView subject, size_t start) const {
  auto* code = static_cast<pcre2_code_16*>(code_);
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  int rc = pcre2_match_16(code, ptr(subject), subject.size(), start, 0, data, nullptr);
  std::optional<Match> result;
  if (rc > 0) {
    Match m;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    for (int i = 0; i < rc; ++i) {
      if (ov[2 * i] == PCRE2_UNSET)
        m.groups.emplace_back(TextView::npos, 0);
      else
        m.groups.emplace_back(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
    }
    result = std::move(m);
  }
  pcre2_match_data_free_16(data);
  return result;
}

bool Regex::test(TextView subject) const { return find(subject).has_value(); }

}  // namespace orv
