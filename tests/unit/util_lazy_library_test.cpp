#include <gtest/gtest.h>
#include <string.h>

#include "util/lazy_library.h"

namespace orv {
namespace {

TEST(LazyLibrary, LoadsOnFirstUseAndFindsFunctions) {
  static LazyLibrary c("the C library", {"libnot-there.so.9", "libc.so.6"});
  ASSERT_TRUE(c.load());  // the second name serves when the first is missing
  EXPECT_EQ(c.error(), "");
  EXPECT_EQ(ORV_LAZY(c, strlen)("abcd"), 4u);
}

TEST(LazyLibrary, AMissingLibrarySaysWhy) {
  LazyLibrary missing("a test library", {"libnot-there.so.9"});
  EXPECT_FALSE(missing.load());
  EXPECT_NE(missing.error().find("a test library"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("libnot-there.so.9"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace orv
