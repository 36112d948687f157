/*
 * Checks that LazyLibrary tries its file names in turn, resolves functions and data symbols
 * through ORV_LAZY, and gives an error text naming both the library's description and each name it
 * tried when loading fails.
 */
#include <ffi.h>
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

TEST(LazyLibrary, DataObjectsComeAsTheirAddresses) {
  static LazyLibrary ffi("libffi", {"libffi.so.8"});
  // ORV_LAZY on a data symbol yields a pointer to the object itself, so the ffi_type fields can be
  // read straight through it.
  ffi_type* sint32 = ORV_LAZY(ffi, ffi_type_sint32);
  ASSERT_NE(sint32, nullptr);
  EXPECT_EQ(sint32->size, 4u);
  EXPECT_EQ(sint32->type, FFI_TYPE_SINT32);
  EXPECT_EQ(ORV_LAZY(ffi, ffi_type_pointer)->size, sizeof(void*));
}

TEST(LazyLibrary, AMissingLibrarySaysWhy) {
  // Only libnot-there.so.9 is listed, so load() has no second name to fall back on and must fail.
  LazyLibrary missing("a test library", {"libnot-there.so.9"});
  EXPECT_FALSE(missing.load());
  EXPECT_NE(missing.error().find("a test library"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("libnot-there.so.9"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace orv
