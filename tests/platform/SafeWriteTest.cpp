// The safe-write path: a write completes, or every existing file stays byte for byte as it was,
// the message says why, and no temporary is left. Each case compares the whole scratch folder
// before and after.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/InterruptCleanup.h"
#include "platform/SafeWrite.h"
#include "support/Files.h"
#include "support/FolderSnapshot.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using test::Folder;
using test::Link;
using test::PlainCreateMode;
using test::SameTree;
using test::ScratchDir;
using test::SmallFileSystem;
using test::Snapshot;
using test::Tree;
using test::WriteFile;

// ---------------------------------------------------------------------------------------------
// Contents that tell old from new

// Bytes that differ from every old content and from each other.
std::string Pattern(std::size_t size, unsigned seed) {
  // Each byte is the top byte of a 32-bit state that takes one linear congruential step per byte.
  // The top byte is used because the low bits of a power-of-two modulus generator repeat quickly.
  // The seed is offset by one so that seed 0 does not start the state at zero, and it is scaled so
  // that nearby seeds start far apart.
  std::string bytes(size, '\0');
  std::uint32_t state = 2654435761u * (seed + 1);
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = char(state >> 24);
  }
  return bytes;
}

// A view of the string's own bytes with no copy. It is valid only while the string lives, which
// holds for kNew and the other constants it is used on.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Binding a Unix-domain socket leaves a socket file at the path after the descriptor is closed,
// which gives the cases a target that is not a regular file.
void Socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The memcpy below copies the terminating NUL as well, so the path must be strictly shorter than
  // sun_path.
  ASSERT_LT(path.size(), sizeof address.sun_path) << path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

// Gives the owner back what the cases took away, so that the scratch folder can be removed.
void RestoreOwnerPermissions(const std::string& root) {
  // Errors are ignored so that one unreadable entry does not stop the rest. Only real folders get
  // owner_all added, which lets the scratch folder's removal enter and empty them. Links are
  // skipped so that permissions are never changed through a link on something outside.
  std::error_code ignored;
  for (const auto& item : fs::recursive_directory_iterator(root, ignored))
    if (item.is_directory(ignored) && !item.is_symlink(ignored))
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

// ---------------------------------------------------------------------------------------------
// Forked children, for what changes the whole process: privileges, limits, signals

struct ChildEnd {
  // True only when the child ended through exit. It stays false when it was killed, or when the
  // pipe or fork failed.
  bool exited = false;
  int signal = 0;      // the signal that ended it, or 0
  std::string report;  // everything it wrote to the parent
};

// Runs body in a child; body writes its report to the descriptor it gets. whileRunning, if given,
// runs in the parent with the child's pid and the reading end before the parent reads the rest.
ChildEnd RunInChild(const std::function<void(int toParent)>& body,
                    const std::function<void(pid_t, int fromChild)>& whileRunning = {}) {
  // If pipe fails, the default ChildEnd comes back, and Decode turns it into a "did not report"
  // outcome.
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t pid = fork();
  // In the child: it keeps only the writing end, runs body, and leaves with _exit. That skips
  // atexit handlers and stdio flushing, so buffered parent output is not printed twice and the
  // child never returns into the test runner.
  if (pid == 0) {
    close(channel[0]);
    body(channel[1]);
    _exit(0);
  }
  // The parent must drop its own writing end. Otherwise read below never sees end of file, even
  // after the child is gone.
  close(channel[1]);
  ChildEnd end;
  if (pid > 0 && whileRunning) whileRunning(pid, channel[0]);
  char buffer[4096];
  // Reads until end of file, which comes when the child exits or dies. Reads interrupted by a
  // signal are retried, and any other error stops with what has arrived so far.
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    end.report.append(buffer, std::size_t(n));
  }
  close(channel[0]);
  int status = 0;
  // The child is reaped only after its report is drained. A child that writes more than the pipe
  // holds would otherwise block while the parent waits for it.
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    end.exited = WIFEXITED(status);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

// Loops because write may accept fewer bytes than asked. On an error or a zero return the rest is
// dropped, and the parent then sees a shortened report.
void Report(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

// What one save gave: whether it completed, and the message it produced when it did not.
struct Outcome {
  bool saved = false;
  std::string error;
};

// A report of an outcome: "1" when saved, else "0" and the message.
std::string Encode(const Outcome& o) { return o.saved ? "1" : "0" + o.error; }
// A child that was killed or wrote nothing reads as a failure whose message names the signal. A
// case that expects a specific reason then fails with that message shown, rather than passing by
// accident.
Outcome Decode(const ChildEnd& end) {
  if (!end.exited || end.report.empty())
    return {false, "<the child did not report; signal " + std::to_string(end.signal) + ">"};
  return {end.report[0] == '1', end.report.substr(1)};
}

// The user nobody, whom permission bits stop as they stop any user but root.
bool BecomeNobody() {
  // Supplementary groups and the group are dropped before the user, because once the effective
  // user is nobody the process may no longer change its groups. Only effective ids change, and
  // only in a forked child, so the parent stays root.
  const passwd* nobody = getpwnam("nobody");
  return nobody && setgroups(0, nullptr) == 0 && setegid(nobody->pw_gid) == 0 &&
         seteuid(nobody->pw_uid) == 0;
}

// ---------------------------------------------------------------------------------------------
// One file

enum class Who { kAnyone, kRootOnly, kUnprivileged };

// One single-file save. prepare builds the folder contents, and the save writes kNew to target.
// The whole folder is then expected unchanged on failure, or changed only at replaced on success.
struct SaveCase {
  const char* name;
  std::function<void(const std::string& root)> prepare;
  std::string target;  // relative to the scratch folder; "" stands for the empty name itself
  // By the cases below, kFile follows links to the file they name, while kScratchCopy refuses
  // anything at the name that is not a regular file, links included.
  OutputKind kind;
  const char* reason;         // the save fails with this reason, or succeeds when null
  std::string replaced = "";  // on success, the file that gets the new bytes
  mode_t mode = 0;            // and its mode, kPlainMode for what a plain create gives
  // kRootOnly cases are skipped without root. kUnprivileged cases run as nobody in a child when
  // the process is root, and run directly otherwise, since permission bits already apply then.
  Who who = Who::kAnyone;
};

constexpr mode_t kPlainMode = 01000000;
const std::string kOld = "old contents, longer than some and shorter than other new ones\n";
// 3000 bytes, longer than kOld, so a replacement both changes and lengthens the file.
const std::string kNew = Pattern(3000, 1);

// Lets gtest print a case by its name rather than by the raw bytes of its std::function members.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

const std::string kName250(250, 'n');
// 255 bytes is the usual per-component name limit on Linux file systems, and 256 is one past it.
// The 256-byte name is expected to fail with "File name too long".
const std::string kName255(255, 'm');
const std::string kName256(256, 'x');

// The helpers are copied into the case lambdas by [=] because the vector outlives this call.
// Failing cases leave replaced, mode and who at their defaults.
std::vector<SaveCase> SaveCases() {
  const auto none = [](const std::string&) {};
  const auto file = [](const std::string& root) { WriteFile(root + "/file", kOld); };
  const auto folders = [](const std::string& root) {
    Folder(root, "a");
    Folder(root, "b");
    WriteFile(root + "/b/file", kOld, 0640);
  };
  constexpr auto kFile = OutputKind::kFile;
  constexpr auto kScratch = OutputKind::kScratchCopy;
  constexpr auto kAnyone = Who::kAnyone;
  // Success cases name the file that really changes in replaced. For links that is the file at the
  // end of the link, and the link itself must stay as it was.
  return {
      {"NewFile", none, "new.bin", kFile, nullptr, "new.bin", kPlainMode, kAnyone},
      {"ReplacesAFileKeepingItsMode",
       [](const std::string& root) { WriteFile(root + "/old.bin", kOld, 0604); }, "old.bin", kFile,
       nullptr, "old.bin", 0604, kAnyone},
      {"ReplacesALargerFile",
       [](const std::string& root) { WriteFile(root + "/big.bin", Pattern(100000, 9)); }, "big.bin",
       kFile, nullptr, "big.bin", 0644, kAnyone},
      {"LinkToAFile",
       [=](const std::string& root) {
         // "file" gets the default mode that WriteFile gives it, which the case records as 0644.
         file(root);
         Link(root, "link", "file");
       },
       "link", kFile, nullptr, "file", 0644, kAnyone},
      {"LinkToAFileInAnotherFolder",
       [=](const std::string& root) {
         folders(root);
         Link(root, "a/link", "../b/file");
       },
       "a/link", kFile, nullptr, "b/file", 0640, kAnyone},
      {"AbsoluteLink",
       [=](const std::string& root) {
         folders(root);
         Link(root, "link", root + "/b/file");
       },
       "link", kFile, nullptr, "b/file", 0640, kAnyone},
      // "file" exists beside us and beside the link: the link means the one beside it.
      {"RelativeLinkIsReadFromItsOwnFolder",
       [=](const std::string& root) {
         file(root);
         Folder(root, "a");
         WriteFile(root + "/a/file", kOld + "a");
         Link(root, "a/link", "file");
       },
       "a/link", kFile, nullptr, "a/file", 0644, kAnyone},
      {"DanglingLinkCreatesItsTarget",
       [=](const std::string& root) {
         folders(root);
         Link(root, "link", "b/new");
       },
       "link", kFile, nullptr, "b/new", kPlainMode, kAnyone},
      {"DanglingLinkIntoAMissingFolder",
       [](const std::string& root) { Link(root, "link", "missing/new"); }, "link", kFile,
       "No such file or directory"},
      {"ChainOfLinks",
       [=](const std::string& root) {
         folders(root);
         Link(root, "l1", "a/l2");
         Link(root, "a/l2", "../b/l3");
         Link(root, "b/l3", "file");
       },
       "l1", kFile, nullptr, "b/file", 0640, kAnyone},
      {"LinkLoop",
       [](const std::string& root) {
         Link(root, "l1", "l2");
         Link(root, "l2", "l1");
       },
       "l1", kFile, "Too many levels of symbolic links"},
      {"LinkToItself", [](const std::string& root) { Link(root, "self", "self"); }, "self", kFile,
       "Too many levels of symbolic links"},
      {"LinkToAFolder",
       [=](const std::string& root) {
         folders(root);
         Link(root, "link", "b");
       },
       "link", kFile, "is not a regular file"},
      {"Folder", folders, "b", kFile, "is not a regular file"},
      {"Pipe", [](const std::string& root) { mkfifo((root + "/pipe").c_str(), 0644); }, "pipe",
       kFile, "is not a regular file"},
      {"LinkToAPipe",
       [](const std::string& root) {
         mkfifo((root + "/pipe").c_str(), 0644);
         Link(root, "link", "pipe");
       },
       "link", kFile, "is not a regular file"},
      {"Socket", [](const std::string& root) { Socket(root + "/sock"); }, "sock", kFile,
       "is not a regular file"},
      {"DeviceNode",
       [](const std::string& root) {
         // mknod of a character device needs root, hence kRootOnly. The ASSERT only leaves this
         // lambda, and then the save case goes on.
         ASSERT_EQ(mknod((root + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       "null", kFile, "is not a regular file", "", 0, Who::kRootOnly},
      {"MissingFolder", none, "missing/out.bin", kFile, "No such file or directory"},
      {"EmptyName", none, "", kFile, "No such file or directory"},
      {"TrailingSlash", folders, "b/", kFile, "No such file or directory"},
      {"ReadOnlyFile",
       [](const std::string& root) {
         // The scratch folder is opened to everyone so that nobody may create names in it. Any
         // refusal then comes from the 0444 mode of ro.bin, not from the folder.
         chmod(root.c_str(), 0777);
         WriteFile(root + "/ro.bin", kOld, 0444);
       },
       "ro.bin", kFile, "Permission denied", "", 0, Who::kUnprivileged},
      {"LinkToAReadOnlyFile",
       [](const std::string& root) {
         chmod(root.c_str(), 0777);
         WriteFile(root + "/ro.bin", kOld, 0444);
         Link(root, "link", "ro.bin");
       },
       "link", kFile, "Permission denied", "", 0, Who::kUnprivileged},
      {"ReadOnlyFolder",
       [](const std::string& root) {
         chmod(root.c_str(), 0777);
         // 0555 lets nobody enter the folder but not create in it, so the new file cannot be made.
         Folder(root, "ro", 0555);
       },
       "ro/new.bin", kFile, "Permission denied", "", 0, Who::kUnprivileged},
      {"RootReplacesAReadOnlyFile",
       [](const std::string& root) { WriteFile(root + "/ro.bin", kOld, 0444); }, "ro.bin", kFile,
       nullptr, "ro.bin", 0444, Who::kRootOnly},
      {"NameOf250Bytes", none, kName250, kFile, nullptr, kName250, kPlainMode, kAnyone},
      {"NameOf255Bytes",
       [](const std::string& root) { WriteFile(root + "/" + kName255, kOld, 0600); }, kName255,
       kFile, nullptr, kName255, 0600, kAnyone},
      {"NameOf256Bytes", none, kName256, kFile, "File name too long"},

      // The converted copies beside a table are the program's own: never written through.
      {"ScratchCopyNew", file, "t.re1", kScratch, nullptr, "t.re1", kPlainMode, kAnyone},
      {"ScratchCopyReplaced",
       [](const std::string& root) { WriteFile(root + "/t.re1", kOld, 0600); }, "t.re1", kScratch,
       nullptr, "t.re1", 0600, kAnyone},
      {"ScratchCopyLinkedToTheSourceTable",
       [](const std::string& root) {
         WriteFile(root + "/t.re", kOld);
         Link(root, "t.re1", "t.re");
       },
       "t.re1", kScratch, "is not a regular file"},
      {"ScratchCopyDanglingLink", [](const std::string& root) { Link(root, "t.re1", "nowhere"); },
       "t.re1", kScratch, "is not a regular file"},
      {"ScratchCopyFolder", [](const std::string& root) { Folder(root, "t.re1"); }, "t.re1",
       kScratch, "is not a regular file"},
      {"ScratchCopyPipe", [](const std::string& root) { mkfifo((root + "/t.re1").c_str(), 0644); },
       "t.re1", kScratch, "is not a regular file"},
  };
}

// Parameterised over SaveCases(); each instance builds its own scratch folder.
class SafeSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SafeSave, CompletesOrLeavesEverythingAsItWas) {
  const SaveCase& c = GetParam();
  // Decides both the skip of kRootOnly cases and whether kUnprivileged cases need a child.
  const bool root = geteuid() == 0;
  if (c.who == Who::kRootOnly && !root) GTEST_SKIP() << "needs root";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  c.prepare(dir.Path());
  const Tree before = Snapshot(dir.Path());
  // An empty target stays empty rather than being joined to the scratch path, so the save sees the
  // empty name itself.
  const std::string target = c.target.empty() ? "" : dir.File(c.target);

  // o.saved is what Done returns for the save's result, and o.error receives its message when the
  // save fails.
  const auto save = [&] {
    Outcome o;
    o.saved = Done(SaveFileAtomically(target, BytesOf(kNew), c.kind), &o.error);
    return o;
  };
  // Opening a pipe for writing would block: that ends the test program rather than the run.
  alarm(30);
  Outcome outcome;
  // As root, a permission case must run under another user. The save runs in a child that became
  // nobody, and only the encoded outcome comes back.
  if (c.who == Who::kUnprivileged && root)
    outcome = Decode(RunInChild([&](int toParent) {
      Report(toParent, BecomeNobody() ? Encode(save()) : "0<cannot become nobody>");
    }));
  else
    outcome = save();
  // Cancels the alarm before the comparisons, so a slow snapshot cannot end the program.
  alarm(0);

  // A failure must leave the tree exactly as before, with no temporary beside it. A success
  // changes only c.replaced. For example in LinkToAFile, "file" becomes kNew with 0644 and "link"
  // still points at it.
  Tree expected = before;
  if (c.reason) {
    EXPECT_FALSE(outcome.saved);
    // The message names the target as given, not the file a link resolves to, followed by the
    // system's reason.
    EXPECT_EQ(outcome.error, "Cannot create file " + target + ": " + c.reason);
  } else {
    EXPECT_TRUE(outcome.saved) << outcome.error;
    expected[c.replaced] = {'f', kNew, c.mode == kPlainMode ? PlainCreateMode() : c.mode};
  }
  // The whole folder is compared, so a stray temporary, a replaced link or a changed mode anywhere
  // fails the case.
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), expected));
  // Read-only folders such as "ro" would otherwise keep the scratch folder from being removed.
  RestoreOwnerPermissions(dir.Path());
}

// Instances are named after each case's name, so those names must be unique and usable as gtest
// names.
INSTANTIATE_TEST_SUITE_P(Targets, SafeSave, ::testing::ValuesIn(SaveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Failures of the system itself

TEST(SafeSaveOnAFullDisk, ReportsNoSpaceAndKeepsTheFile) {
  // A mount needs root, so the case is skipped rather than failed without it.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // A tmpfs mounted under the scratch folder. The case relies on it having less room than the 256
  // KiB written below.
  const SmallFileSystem small(dir.File("small"));
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.Error();
  WriteFile(dir.File("small/keep"), kOld);
  const Tree before = Snapshot(dir.Path());

  const std::string big = Pattern(256 * 1024, 2);
  // Both replacing an existing file and creating a new one must fail with ENOSPC. After each, keep
  // still holds kOld and no partly written temporary remains.
  for (const char* name : {"small/keep", "small/new"}) {
    std::string error;
    EXPECT_FALSE(Done(SaveFileAtomically(dir.File(name), BytesOf(big), OutputKind::kFile), &error));
    EXPECT_EQ(error, "Cannot create file " + dir.File(name) + ": No space left on device");
    EXPECT_TRUE(SameTree(Snapshot(dir.Path()), before)) << name;
  }
}

// The file-size limit holds for root too; without the signal ignored it would kill the process.
TEST(SafeSaveOverTheSizeLimit, ReportsFileTooLargeAndKeepsTheFile) {
  // The limit and the SIGXFSZ disposition belong to the whole process, so they are set in a child
  // and do not affect the rest of the run.
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteFile(dir.File("keep"), kOld);
  const Tree before = Snapshot(dir.Path());

  const ChildEnd end = RunInChild([&](int toParent) {
    // Starts the child from the default action, which ends the process. The save is expected to
    // guard against that itself.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    // The hard limit read here is kept as it is, and only the soft limit drops to 4096 bytes,
    // below the 64 KiB written.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<std::uint8_t> bytes(64 * 1024, 7);
    Outcome o;
    // Uses the default output kind, with bytes well over the limit, so the write hits EFBIG.
    o.saved = Done(SaveFileAtomically(dir.File("keep"), bytes), &o.error);
    Report(toParent, Encode(o));
  });
  // A normal exit shows that SIGXFSZ did not end the child.
  EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
  const Outcome outcome = Decode(end);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.error, "Cannot create file " + dir.File("keep") + ": File too large");
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), before));
}

// ---------------------------------------------------------------------------------------------
// Interrupts

struct InterruptCase {
  // signal is the signal sent to the writing child, and outputs is how many of the two targets it
  // opens, 1 or 2.
  int signal;
  int outputs;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
  *os << strsignal(c.signal) << ", " << c.outputs << " outputs";
}

class InterruptedWrite : public ::testing::TestWithParam<InterruptCase> {};

// A child writes large outputs while the parent interrupts it. The child must die by that same
// signal, with every temporary gone and big.apm unchanged.
TEST_P(InterruptedWrite, LeavesNoTemporaryAndTheTargetsUnchanged) {
  const InterruptCase c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteFile(dir.File("big.apm"), kOld);
  const Tree before = Snapshot(dir.Path());

  bool temporarySeen = false;
  const ChildEnd end = RunInChild(
      [&](int toParent) {
        // Must come before any Open so that the handlers exist while temporaries are on disk.
        InstallInterruptCleanup();
        OutputSet set;
        std::vector<OutputSet::OutputId> ids;
        for (const char* name : {"big.apm", "second.apm"}) {
          // Opens only the first c.outputs of the two names. big.apm exists already, while
          // second.apm would be a new file.
          if (int(ids.size()) == c.outputs) break;
          if (const auto id = set.Open(dir.File(name))) ids.push_back(*id);
        }
        const std::vector<std::uint8_t> row(256 * 1024, 0x5A);
        // A map of gigabytes, row by row: the parent interrupts it early on.
        for (int i = 0; i < 1024; ++i) {
          for (const OutputSet::OutputId id : ids) (void)set.Write(id, row);
          // Reported after the second row, when temporaries exist and hold data, so the parent
          // checks them mid-write.
          if (i == 1) Report(toParent, "w");
        }
        Report(toParent, "not interrupted");
      },
      [&](pid_t child, int fromChild) {
        // Blocks until the child reports, then lists the scratch folder for names starting
        // ".orvanel-". If the child ends without reporting, read returns 0, nothing is scanned,
        // and the case fails on temporarySeen.
        char started = 0;
        if (read(fromChild, &started, 1) == 1) {
          for (const auto& item : fs::directory_iterator(dir.Path()))
            temporarySeen |= item.path().filename().string().starts_with(".orvanel-");
        }
        kill(child, c.signal);
      });

  // The cleanup must end the process by the signal it caught, not by a normal exit. end.report
  // shows whether the child ran to "not interrupted".
  EXPECT_EQ(end.signal, c.signal) << end.report;
  EXPECT_TRUE(temporarySeen) << "no temporary while the write was on";
  // Taken after the child is reaped: the temporaries are removed, big.apm keeps kOld, and
  // second.apm was never created.
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), before));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWrite,
                         ::testing::Values(InterruptCase{SIGINT, 1}, InterruptCase{SIGTERM, 1},
                                           InterruptCase{SIGINT, 2}, InterruptCase{SIGTERM, 2}),
                         [](const auto& info) {
                           // Gives names such as Int1Outputs and Term2Outputs.
                           return std::string(info.param.signal == SIGINT ? "Int" : "Term") +
                                  std::to_string(info.param.outputs) + "Outputs";
                         });

// A program started with interrupts ignored (nohup, a background job) keeps them ignored.
TEST(InterruptCleanup, LeavesAnIgnoredSignalIgnored) {
  // The child sets one signal ignored and the other to default, installs the cleanup, then reads
  // both dispositions without changing them. SIGINT must stay ignored, and only SIGTERM gets a
  // handler.
  const ChildEnd end = RunInChild([](int toParent) {
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    InstallInterruptCleanup();
    struct sigaction interrupt {};
    struct sigaction terminate {};
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &terminate);
    Report(toParent, std::string(interrupt.sa_handler == SIG_IGN ? "ignored" : "handled") + " " +
                         (terminate.sa_handler == SIG_DFL ? "default" : "handled"));
  });
  EXPECT_EQ(end.report, "ignored handled");
}

// ---------------------------------------------------------------------------------------------
// Injected failures

enum class Call { kNone, kOpen, kWrite, kFsync, kFchmod, kClose, kRename, kLink, kStandardOutput };

// The default fault names kNone. Fails is never called with kNone, so such a fault never fires and
// every call goes to the system.
struct Fault {
  Call call = Call::kNone;
  int occurrence = 0;  // which call of that kind fails, from 0
  int error = EIO;
  std::size_t partial = 0;  // a failing write first writes this many bytes, then fails
};

// The real system calls, except one that fails; standard output is kept instead of written.
class FaultyCalls {
 public:
  // Starts from the system's calls and wraps each one. The lambdas capture this, which is why
  // copying is deleted: a copy's calls would still count and report on the original.
  explicit FaultyCalls(Fault fault, bool sync = true) : fault_(fault) {
    calls_ = FileSystemCalls::System();
    calls_.open = [this](const char* path, int flags, mode_t mode) {
      return Fails(Call::kOpen) ? FailTheCall() : ::open(path, flags, mode);
    };
    calls_.write = [this](int fd, const void* data, std::size_t size) -> ssize_t {
      // Standard output never reaches descriptor 1; it is kept for comparison. The hook is cleared
      // by exchange before it runs, so it runs once at most.
      if (fd == STDOUT_FILENO) {
        if (beforeStandardOutput) std::exchange(beforeStandardOutput, nullptr)();
        if (Fails(Call::kStandardOutput)) return FailTheCall();
        standardOutput_.append(static_cast<const char*>(data), size);
        return ssize_t(size);
      }
      // A partial fault writes fault_.partial bytes and returns that short count, then the next
      // write to a file fails. For example, with partial 1000 on a 70000-byte write, 1000 bytes
      // land and the following call fails with ENOSPC. With partial 0, or one at least as large as
      // the write, the call fails at once.
      if (std::exchange(failNextWrite_, false)) return FailTheCall();
      if (Fails(Call::kWrite)) {
        if (fault_.partial == 0 || fault_.partial >= size) return FailTheCall();
        failNextWrite_ = true;
        return ::write(fd, data, fault_.partial);
      }
      return ::write(fd, data, size);
    };
    // With sync false the real fsync is skipped and reported as done, although the call still
    // counts toward a kFsync fault.
    calls_.fsync = [this, sync](int fd) {
      return Fails(Call::kFsync) ? FailTheCall() : sync ? ::fsync(fd) : 0;
    };
    calls_.fchmod = [this](int fd, mode_t mode) {
      return Fails(Call::kFchmod) ? FailTheCall() : ::fchmod(fd, mode);
    };
    // The descriptor is really closed before the result is replaced, so a failing close still
    // releases it.
    calls_.close = [this](int fd) {
      const int closed = ::close(fd);
      return Fails(Call::kClose) ? FailTheCall() : closed;
    };
    calls_.rename = [this](const char* from, const char* to) {
      return Fails(Call::kRename) ? FailTheCall() : ::rename(from, to);
    };
    calls_.link = [this](const char* from, const char* to) {
      return Fails(Call::kLink) ? FailTheCall() : ::link(from, to);
    };
  }
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  // Points into this object, so it must outlive every OutputSet given these calls.
  const FileSystemCalls* Calls() const { return &calls_; }
  // Whether the chosen occurrence was reached. A fault beyond the calls a run makes never fires.
  bool Fired() const { return fired_; }
  const std::string& StandardOutput() const { return standardOutput_; }

  // Runs once, when the first bytes go to standard output.
  std::function<void()> beforeStandardOutput;

 private:
  // Counts only calls of the faulted kind, because the && skips the increment for others. The
  // occurrence is 0-based: with occurrence 2, the third such call fails and later ones pass again.
  bool Fails(Call call) {
    if (call != fault_.call || counts_[std::size_t(call)]++ != fault_.occurrence) return false;
    fired_ = true;
    return true;
  }
  // Behaves as a failing system call: errno holds the chosen error and -1 comes back.
  int FailTheCall() const {
    errno = fault_.error;
    return -1;
  }

  Fault fault_;
  FileSystemCalls calls_;
  // One counter per Call value, nine in all, indexed by the enum's value.
  std::array<int, 9> counts_{};
  bool fired_ = false;
  bool failNextWrite_ = false;
  std::string standardOutput_;
};

// One output set. Outputs are opened in order, each written once, then committed. The case states
// where that must stop and what is on disk at the end.
struct SetCase {
  const char* name;
  std::function<void(const std::string& root)> prepare;
  std::vector<std::string> targets;  // relative to the scratch folder, or "-"
  Fault fault;
  int refusedAt;        // the output whose Open fails, or -1
  const char* failing;  // the output named in the message, or null when the set is written
  const char* reason;   // "{root}" stands for the scratch folder
  bool filesReplaced;   // the files hold their new bytes in the end
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// Replaces every "{root}", six characters, with the scratch path, so reasons can name absolute
// paths.
std::string Expand(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// Every output gets more than the write buffer holds, so that each reaches its file in one call.
std::string NewContents(std::size_t output) { return Pattern(70000 + 10000 * output, 10 + output); }

// Three files with different old bytes and modes 0640, the default, and 0600, so a file restored
// with the wrong bytes or mode shows.
void ThreeFiles(const std::string& root) {
  WriteFile(root + "/a", kOld + "a", 0640);
  WriteFile(root + "/b", kOld + "b");
  Folder(root, "sub");
  WriteFile(root + "/sub/c", kOld + "c", 0600);
}

std::vector<SetCase> SetCases() {
  const std::vector<std::string> abc = {"a", "b", "sub/c"};
  const std::vector<std::string> ab = {"a", "b"};
  // Occurrences count only calls of one kind, from 0. kWrite 2 is the third write to a file, which
  // is sub/c's single write. kOpen 1 is refused while opening output 1, "b". kFchmod 0 is refused
  // while opening output 0, "a".
  return {
      {"AllComplete", ThreeFiles, {"a", "new", "sub/c"}, {}, -1, nullptr, nullptr, true},
      {"LastOneInAMissingFolder",
       ThreeFiles,
       {"a", "new", "missing/c"},
       {},
       2,
       "missing/c",
       "No such file or directory",
       false},
      {"LastOneIsAPipe",
       [](const std::string& root) {
         // "p" is a named pipe, so the third Open is refused after two outputs were opened.
         ThreeFiles(root);
         mkfifo((root + "/p").c_str(), 0644);
       },
       {"a", "new", "p"},
       {},
       2,
       "p",
       "is not a regular file",
       false},
      {"LastOneFailsPartWayThroughItsWrite",
       ThreeFiles,
       abc,
       {Call::kWrite, 2, ENOSPC, 1000},
       -1,
       "sub/c",
       "No space left on device",
       false},
      {"LastOneFailsToSync",
       ThreeFiles,
       abc,
       {Call::kFsync, 2, EIO},
       -1,
       "sub/c",
       "Input/output error",
       false},
      {"LastOneFailsToClose",
       ThreeFiles,
       abc,
       {Call::kClose, 2, EDQUOT},
       -1,
       "sub/c",
       "Disk quota exceeded",
       false},
      {"ModeCannotBeKept",
       ThreeFiles,
       abc,
       {Call::kFchmod, 0, EPERM},
       0,
       "a",
       "Operation not permitted",
       false},
      {"TemporaryCannotBeCreated",
       ThreeFiles,
       abc,
       {Call::kOpen, 1, EACCES},
       1,
       "b",
       "Permission denied",
       false},
      {"SameFileTwice", ThreeFiles, {"a", "a"}, {}, 1, "a", "the same file as {root}/a", false},
      {"SameFileThroughALink",
       [](const std::string& root) {
         // "ln" ends at sub/c, so the second Open must see the same file through another name.
         ThreeFiles(root);
         Link(root, "ln", "sub/c");
       },
       {"sub/c", "ln"},
       {},
       1,
       "ln",
       "the same file as {root}/sub/c",
       false},
      {"SameFileThroughAnotherPath",
       ThreeFiles,
       {"a", "sub/../a"},
       {},
       1,
       "sub/../a",
       "the same file as {root}/a",
       false},
      {"BackupCannotBeLinked",
       ThreeFiles,
       ab,
       {Call::kLink, 1, EPERM},
       -1,
       "b",
       "Operation not permitted",
       false},
      // The first target is put back: its old bytes and mode, and no temporary left.
      {"SecondRenameFails",
       ThreeFiles,
       ab,
       {Call::kRename, 1, EIO},
       -1,
       "b",
       "Input/output error",
       false},
      {"SecondRenameFailsAfterANewFile",
       ThreeFiles,
       {"new", "b"},
       {Call::kRename, 1, EIO},
       -1,
       "b",
       "Input/output error",
       false},
      {"ThirdRenameFails",
       ThreeFiles,
       abc,
       {Call::kRename, 2, EXDEV},
       -1,
       "sub/c",
       "Invalid cross-device link",
       false},
      {"OnlyStandardOutput", ThreeFiles, {"-"}, {}, -1, nullptr, nullptr, true},
      {"StandardOutputBeforeTheFiles",
       ThreeFiles,
       {"-", "a", "new"},
       {},
       -1,
       nullptr,
       nullptr,
       true},
      {"StandardOutputTwice", ThreeFiles, {"-", "-"}, {}, 1, "-", "the same file as -", false},
      // A reader that has gone (head, a closed pipe) or a full disk under standard output: no
      // file is replaced.
      {"StandardOutputFails",
       ThreeFiles,
       {"a", "-"},
       {Call::kStandardOutput, 0, EPIPE},
       -1,
       "-",
       "Broken pipe",
       false},
      {"StandardOutputFailsPartWay",
       ThreeFiles,
       {"-", "a", "new"},
       {Call::kStandardOutput, 0, ENOSPC},
       -1,
       "-",
       "No space left on device",
       false},
      {"StandardOutputNotWrittenWhenAFileFails",
       ThreeFiles,
       {"-", "a"},
       {Call::kFsync, 0, EIO},
       -1,
       "a",
       "Input/output error",
       false},
  };
}

class SafeOutputSet : public ::testing::TestWithParam<SetCase> {};

// Each case opens its targets, writes each one, and commits. Whatever fails must leave the folder
// exactly as before, and standard output empty unless it is the part that failed.
TEST_P(SafeOutputSet, IsWrittenWholeOrNotAtAll) {
  const SetCase& c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  c.prepare(dir.Path());
  const Tree before = Snapshot(dir.Path());
  // "-" names standard output and is passed on unchanged; every other target is joined to the
  // scratch folder.
  const auto pathOf = [&](const std::string& target) {
    return target == "-" ? target : dir.File(target);
  };

  Tree expected = before;
  std::string expectedOutput;
  // The expected tree changes only when the set is meant to complete. An existing file keeps its
  // mode, and a new one gets what a plain create gives.
  if (c.filesReplaced)
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      if (c.targets[i] == "-") {
        expectedOutput = NewContents(i);
        continue;
      }
      const auto old = before.find(c.targets[i]);
      expected[c.targets[i]] = {'f', NewContents(i),
                                old != before.end() ? old->second.mode : PlainCreateMode()};
    }

  FaultyCalls calls(c.fault);
  std::optional<Tree> atStandardOutput;
  // Snapshots the folder at the first write to standard output, to check that no file has been
  // replaced by then.
  calls.beforeStandardOutput = [&] { atStandardOutput = Snapshot(dir.Path()); };
  bool written = true;
  std::string error;
  {
    OutputSet set(calls.Calls());
    std::vector<OutputSet::OutputId> ids;
    // Opening stops at the first refusal, so ids.size() is the index of the refused output, which
    // is checked against refusedAt.
    for (std::size_t i = 0; i < c.targets.size() && written; ++i) {
      const auto id = set.Open(pathOf(c.targets[i]));
      if (id)
        ids.push_back(*id);
      else
        written = false;
    }
    EXPECT_EQ(written ? -1 : int(ids.size()), c.refusedAt);
    for (std::size_t i = 0; i < ids.size() && written; ++i)
      written = set.Write(ids[i], NewContents(i)).Ok();
    // Commit runs only when every Open and Write went through.
    written = written && set.Commit().Ok();
    error = set.Failure().Message();
    // A failed set has cleaned up already, before its destructor runs.
    if (!written) {
      EXPECT_TRUE(SameTree(Snapshot(dir.Path()), expected)) << "before the end";
    }
  }

  if (c.failing) {
    EXPECT_FALSE(written);
    // A file that fails before the renames keeps standard output empty too.
    if (std::string(c.failing) != "-") {
      EXPECT_EQ(calls.StandardOutput(), "");
    }
    EXPECT_EQ(error,
              "Cannot create file " + pathOf(c.failing) + ": " + Expand(c.reason, dir.Path()));
  } else {
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(calls.StandardOutput(), expectedOutput);
  }
  // A case with a fault must actually reach it, or it would pass without testing the failure path.
  EXPECT_TRUE(c.fault.call == Call::kNone || calls.Fired());
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), expected));
  if (atStandardOutput) {
    // Every file still as it was, with its new bytes complete beside it in a temporary.
    Tree files;
    // Drops temporaries, at the top and inside folders, and compares the rest with the state
    // before any output was opened.
    for (const auto& [name, entry] : *atStandardOutput)
      if (!name.starts_with(".orvanel-") && name.find("/.orvanel-") == std::string::npos)
        files[name] = entry;
    EXPECT_TRUE(SameTree(files, before)) << "when standard output was written";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, SafeOutputSet, ::testing::ValuesIn(SetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Thousands of saves, each failing at a random point or not at all: after each, every file holds
// either its old bytes or, when the result says so, its new ones, and there is no temporary.
// A scratch folder in memory where the machine has one: a disk file system flushes data when a
// rename replaces a file, and the random rounds replace thousands.
class MemoryScratchDir {
 public:
  // A folder under /dev/shm when one can be made there. When mkdtemp fails, path_ stays empty and
  // Path() falls back to the ScratchDir, which is created either way.
  MemoryScratchDir() {
    std::string pattern = "/dev/shm/orvanel-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // Removes only the folder it made; the fallback removes itself.
  ~MemoryScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  MemoryScratchDir(const MemoryScratchDir&) = delete;
  MemoryScratchDir& operator=(const MemoryScratchDir&) = delete;
  const std::string& Path() const { return path_.empty() ? fallback_.Path() : path_; }

 private:
  std::string path_;
  ScratchDir fallback_;
};

// Each round builds a random folder, opens one to three random targets, streams random contents,
// and injects one random fault. The folder must then match exactly the old or the new state that
// the result reports.
TEST(SafeWriteUnderRandomFailures, EveryFileIsOldOrNewAsTheResultSays) {
  const MemoryScratchDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string root = dir.Path();
  // ln -> sub/d, so that links take part; "-" is standard output.
  const std::vector<std::string> pool = {"a", "b", "sub/c", "ln", "-"};
  // "ln" always points to sub/d. Writing through it changes sub/d, and naming both "ln" and sub/d
  // names the same file.
  const auto finalOf = [](const std::string& target) {
    return target == "ln" ? std::string("sub/d") : target;
  };
  const std::array<int, 4> errors = {ENOSPC, EIO, EDQUOT, EFBIG};
  // A fixed seed makes every round reproducible, and SCOPED_TRACE names the round that fails.
  std::mt19937 random(20240611);
  // A number in [0, n).
  const auto below = [&](int n) { return int(random() % unsigned(n)); };

  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round starts from an empty folder. sub/d exists only half the time, so "ln" may dangle
    // and writing through it then creates sub/d.
    for (const auto& item : fs::directory_iterator(root)) fs::remove_all(item.path());
    Folder(root, "sub");
    Link(root, "ln", "sub/d");
    for (const char* name : {"a", "b", "sub/c", "sub/d"})
      if (below(2))
        WriteFile(root + "/" + name, Pattern(std::size_t(below(300)), unsigned(round)),
                  below(2) ? 0644 : 0600);
    const Tree before = Snapshot(root);

    std::vector<std::string> targets = pool;
    std::shuffle(targets.begin(), targets.end(), random);
    targets.resize(std::size_t(1 + below(3)));
    // Now and then one final file named twice, which must be refused.
    if (below(10) == 0) targets.back() = pool[std::size_t(below(int(pool.size())))];
    bool twice = false;
    // twice is set when two targets reach the same final file, "-" twice included.
    for (std::size_t i = 0; i < targets.size(); ++i)
      for (std::size_t j = 0; j < i; ++j) twice |= finalOf(targets[i]) == finalOf(targets[j]);
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Mostly small, sometimes more than the write buffer.
      const std::size_t size =
          below(8) == 0 ? std::size_t(below(100000)) : std::size_t(below(3000));
      contents.push_back(Pattern(size, unsigned(round * 8 + int(i))));
    }

    Fault fault;
    // Any of the nine Call values, kNone included, at occurrence 0 to 3. Faults past the calls a
    // round makes never fire.
    fault.call = Call(below(9));
    fault.occurrence = below(4);
    fault.error = errors[std::size_t(below(int(errors.size())))];
    fault.partial = std::size_t(below(2000));
    // fsync is skipped here, since thousands of rounds would otherwise wait on the disk.
    FaultyCalls calls(fault, false);

    bool written = true;
    std::string error;
    {
      OutputSet set(calls.Calls());
      std::vector<OutputSet::OutputId> ids;
      for (const std::string& target : targets) {
        const auto id = set.Open(target == "-" ? target : root + "/" + target);
        if (!id) {
          written = false;
          break;
        }
        ids.push_back(*id);
      }
      // Streamed in chunks of random size, interleaved between the outputs.
      std::vector<std::size_t> done(ids.size(), 0);
      // Each pass writes up to 40000 bytes to every output in turn, and outputs already complete
      // get empty writes. For example, 5000 bytes in chunks of 3000 then 2000 take two passes, and
      // a third finds nothing left. No writes happen if an Open was refused.
      for (bool more = written; more && written;) {
        more = false;
        for (std::size_t i = 0; i < ids.size() && written; ++i) {
          const std::size_t chunk =
              std::min(contents[i].size() - done[i], std::size_t(1 + below(40000)));
          written = set.Write(ids[i], contents[i].data() + done[i], chunk).Ok();
          done[i] += chunk;
          more |= done[i] < contents[i].size();
        }
      }
      written = written && set.Commit().Ok();
      error = set.Failure().Message();
    }

    // Standard output goes before the files are in place: whatever fails, no file changes.
    const bool filesReplaced = written;
    Tree expected = before;
    if (filesReplaced)
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i] == "-") continue;
        const std::string file = finalOf(targets[i]);
        const auto old = before.find(file);
        expected[file] = {'f', contents[i],
                          old != before.end() ? old->second.mode : PlainCreateMode()};
      }
    // Stops at the first bad round, printing the message or "written" and the fault that was
    // injected.
    ASSERT_TRUE(SameTree(Snapshot(root), expected)) << (written ? "written" : error) << ", fault "
                                                    << int(fault.call) << " #" << fault.occurrence;
    // Every failure message begins with the same prefix, whatever call failed.
    ASSERT_TRUE(written || error.starts_with("Cannot create file ")) << error;
    // A set that names one file twice must never complete.
    ASSERT_FALSE(twice && written);
    // Each failure must be explained by a repeated file or by the injected fault; any other
    // failure counts as wrong.
    ASSERT_TRUE(written || twice || calls.Fired()) << error;
  }
}

}  // namespace
}  // namespace orvanel
