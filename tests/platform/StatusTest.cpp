// The one vocabulary of failures: each wording puts the file and the reason where the messages
// of the readers and writers always had them, and a reason found without the file's name is
// told of the file later.

#include <gtest/gtest.h>

#include <string>

#include "platform/Status.h"

namespace orvanel {
namespace {

TEST(Status, EachWordingPutsTheFileAndTheReasonInPlace) {
  using Wording = Status::Wording;
  const struct {
    Status status;
    const char* message;
  } cases[] = {
      {Refuse("x.npy", "the array is 1-D (5,)"), "x.npy: the array is 1-D (5,)"},
      {Refuse("Floating point overflow"), "Floating point overflow"},
      {Refuse("x.png", "is a PNG picture, not a field", Wording::kFileThenReason),
       "x.png is a PNG picture, not a field"},
      {Refuse("in", "it is a folder", Wording::kCannotOpen), "cannot open in: it is a folder"},
      {Refuse("in", "Input/output error", Wording::kCannotRead),
       "cannot read in: Input/output error"},
      {Refuse("out.bmp", "Permission denied", Wording::kCannotCreate),
       "Cannot create file out.bmp: Permission denied"},
      {Refuse("the picture is too small to save (3 x 3)").About("p.bmp"),
       "p.bmp: the picture is too small to save (3 x 3)"},
      {Refuse("x.mat", "the HDF5 library failed on this file").Adding(" (cancelled)"),
       "x.mat: the HDF5 library failed on this file (cancelled)"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.Ok()) << c.message;
    EXPECT_EQ(c.status.Message(), c.message);
  }
  EXPECT_TRUE(Status().Ok());
  EXPECT_EQ(Status().Message(), "");
  EXPECT_EQ(Refuse("n").About("x.apm").File(), "x.apm");
}

}  // namespace
}  // namespace orvanel
