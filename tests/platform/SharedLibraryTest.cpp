// Libraries loaded when a file first needs them: each loads once, and one that cannot be loaded
// or lacks a function makes the file that needs it fail with a message saying which and why.

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {
namespace {

#define ZLIB_PART(X) X(inflate) X(inflateEnd)
struct ZlibPart {
  ZLIB_PART(ORVANEL_LIBRARY_POINTER)
};
#define ZLIB_AND_SPNG(X) X(inflate) X(spng_ctx_new)
struct ZlibAndSpng {
  ZLIB_AND_SPNG(ORVANEL_LIBRARY_POINTER)
};
struct Nothing {
  int (*none)() = nullptr;
};

TEST(SharedLibrary, LoadsOnceAndResolvesEveryFunction) {
  const Result<const ZlibPart*> first =
      LoadSharedLibrary<ZlibPart>("libz.so.1", "tests", ORVANEL_RESOLVE_LIBRARY(ZLIB_PART));
  ASSERT_TRUE(first) << first.Failure().Message();
  EXPECT_NE((*first)->inflate, nullptr);
  EXPECT_NE((*first)->inflateEnd, nullptr);
  EXPECT_EQ(*LoadSharedLibrary<ZlibPart>("libz.so.1", "tests", ORVANEL_RESOLVE_LIBRARY(ZLIB_PART)),
            *first);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionSaysWhich) {
  const Result<const ZlibAndSpng*> lacking =
      LoadSharedLibrary<ZlibAndSpng>("libz.so.1", "tests", ORVANEL_RESOLVE_LIBRARY(ZLIB_AND_SPNG));
  ASSERT_FALSE(lacking);
  EXPECT_EQ(lacking.Failure().Message(), "libz.so.1 lacks a function Orvanel needs");
  const Result<const Nothing*> missing = LoadSharedLibrary<Nothing>(
      "liborvanel-none.so.0", "Imaginary files", [](void*, Nothing*) { return true; });
  ASSERT_FALSE(missing);
  const std::string error = missing.Failure().Message();
  EXPECT_EQ(error.rfind("Imaginary files need liborvanel-none.so.0, which cannot be loaded: ", 0),
            0u)
      << error;
}

}  // namespace
}  // namespace orvanel
