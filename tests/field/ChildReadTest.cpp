// Reads in a child process: what the reader gives comes back whole, and a reader that dies takes
// only the child with it, leaving the caller's field as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "field/ChildRead.h"

namespace orvanel {
namespace {

// A field unlike the default one in every member that crosses the pipe.
std::unique_ptr<LoadedField> Patterned() {
  auto field = std::make_unique<LoadedField>();
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      field->samples[x][y] = ApSample{std::uint8_t(x ^ y), std::uint8_t((x + 7 * y) % 240)};
  field->lastCol = 200;
  field->lastRow = 17;
  field->scaleX = 1.25f;
  field->scaleY = 0.5f;
  field->mapHeader = MapSize{300, 18};
  // The length 44 covers the whole literal, including the embedded NUL; without it the string
  // would stop at the NUL and the note would not test crossing whole.
  field->note = std::string("a note\nwith a second line and a NUL \0 inside", 44);
  return field;
}

TEST(ChildRead, GivesBackWhatTheReaderGave) {
  const std::unique_ptr<LoadedField> expected = Patterned();
  auto out = std::make_unique<LoadedField>();
  std::string error = "untouched";
  // The reader copies expected into the child's field, and out gets it only from the child, within
  // the 10 s limit.
  ASSERT_TRUE(ReadInChildProcess(
      [&](LoadedField* loaded, std::string*) {
        *loaded = *expected;
        return true;
      },
      std::chrono::seconds(10), "x: failed", out.get(), &error))
      << error;
  EXPECT_EQ(std::memcmp(&out->samples, &expected->samples, sizeof(FieldGrid)), 0);
  EXPECT_EQ(out->lastCol, expected->lastCol);
  EXPECT_EQ(out->lastRow, expected->lastRow);
  EXPECT_EQ(out->scaleX, expected->scaleX);
  EXPECT_EQ(out->scaleY, expected->scaleY);
  EXPECT_EQ(out->mapHeader, expected->mapHeader);
  EXPECT_EQ(out->note, expected->note);
}

TEST(ChildRead, RefusalsAndDeathsLeaveTheFieldAsItWas) {
  struct Case {
    const char* name;
    FieldReader read;
    std::string error;
  };
  const std::string failure = "x.mat: the library failed on this file";
  // Builds the expected text for a child ended by signal s: its number and the name strsignal
  // gives for it.
  auto killedBy = [&](int s) {
    return failure + " (killed by signal " + std::to_string(s) + ", " + strsignal(s) + ")";
  };
  const Case cases[] = {
      {"refusal",
       [](LoadedField* loaded, std::string* error) {
         loaded->lastCol = 3;  // what a refusing reader leaves behind stays in the child
         *error = "x.mat: the variable is 3-D";
         return false;
       },
       "x.mat: the variable is 3-D"},
      {"abort", [](LoadedField*, std::string*) -> bool { std::abort(); }, killedBy(SIGABRT)},
      {"segfault",
       [](LoadedField*, std::string*) -> bool {
         // raise delivers SIGSEGV in the child; the return only satisfies the bool signature and
         // is not reached.
         std::raise(SIGSEGV);
         return true;
       },
       killedBy(SIGSEGV)},
      {"exit without an answer", [](LoadedField*, std::string*) -> bool { _exit(3); },
       failure + " (it exited with status 3)"},
      {"exit 0 without an answer", [](LoadedField*, std::string*) -> bool { _exit(0); },
       failure + " (it gave no complete answer)"},
      {"exception", [](LoadedField*, std::string*) -> bool { throw std::bad_alloc(); },
       failure + " (it exited with status 1)"},
      {"endless loop",
       [](LoadedField*, std::string*) -> bool {
         // pause keeps the child waiting forever, so only the 1 s limit ends it.
         for (;;) pause();
       },
       failure + " (it gave no answer within 1 s)"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<LoadedField> before = Patterned();
    // out starts as a copy of the patterned field, so any change a failed read made to it would
    // show against before.
    auto out = std::make_unique<LoadedField>(*before);
    std::string error;
    EXPECT_FALSE(ReadInChildProcess(c.read, std::chrono::seconds(1), failure, out.get(), &error))
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(std::memcmp(&out->samples, &before->samples, sizeof(FieldGrid)), 0) << c.name;
    EXPECT_EQ(out->lastCol, before->lastCol) << c.name;
    EXPECT_EQ(out->note, before->note) << c.name;
  }
}

}  // namespace
}  // namespace orvanel
