// Regular expressions: every match, replacement with references, rejection numbers.
#include <gtest/gtest.h>

#include "util/regex.h"

namespace orv {
namespace {

std::shared_ptr<const Regex> compiled(TextView pattern, bool ignoreCase = true) {
  Text error;
  auto regex = Regex::compile(pattern, {.ignoreCase = ignoreCase}, error);
  EXPECT_TRUE(regex) << toUtf8(error);
  return regex;
}

TEST(Regex, FindAllStepsOverEmptyMatchesAndSurrogatePairs) {
  auto regex = compiled(u"x*");
  // "a😀b": the emoji is one character of two code units; an empty match lands before
  // each character and at the end, never between the halves of the pair.
  auto matches = regex->findAll(u"a\U0001F600b");
  std::vector<size_t> starts;
  for (const auto& m : matches) starts.push_back(m.groups[0].first);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 3, 4}));
  EXPECT_EQ(compiled(u"a")->findAll(u"aAa").size(), 3u);
  EXPECT_TRUE(compiled(u"z")->findAll(u"abc").empty());
}

TEST(Regex, ReplaceFillsReferences) {
  const struct {
    const char16_t* pattern;
    const char16_t* subject;
    const char16_t* replacement;
    bool global;
    const char16_t* expected;
  } cases[] = {
      {u"a", u"aAa", u"x", false, u"xAa"},
      {u"a", u"aAa", u"x", true, u"xxx"},
      {u"(\\w)(\\d)", u"a1b2", u"$2$1", true, u"1a2b"},
      {u"b", u"abc", u"[$`|$&|$']", false, u"a[a|b|c]c"},
      {u"b", u"abc", u"$$1 $ $", false, u"a$1 $ $c"},
      {u"(b)", u"abc", u"$12 $2", false, u"ab2 $2c"},  // $12 falls back to $1 then "2"
      {u"x*", u"ab", u"-", true, u"-a-b-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compiled(c.pattern)->replace(c.subject, c.replacement, c.global), c.expected)
        << toUtf8(c.pattern) << " / " << toUtf8(c.replacement);
  }
  // Eleven groups: $11 names the eleventh.
  auto many = compiled(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)");
  EXPECT_EQ(many->groupCount(), 11u);
  EXPECT_EQ(many->replace(u"abcdefghijk", u"$11$10$1"), u"kja");
}

TEST(Regex, RejectedPatternsCarryTheirNumber) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"(a", 5020}, {u"[a", 5019}, {u"*a", 5018}, {u"[z-a]", 5021}, {u"a\\", 5017}};
  for (const auto& [pattern, number] : cases) {
    Text error;
    int got = 0;
    EXPECT_FALSE(Regex::compile(pattern, {}, error, &got)) << toUtf8(pattern);
    EXPECT_EQ(got, number) << toUtf8(pattern);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orv
