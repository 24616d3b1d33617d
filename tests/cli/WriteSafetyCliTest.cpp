// The write rule of both programs, run as a user runs them: a write either completes, or leaves
// every existing file exactly as it was (bytes, modes and links), says why in one line, and
// leaves no temporary behind. Each case compares the whole scratch folder before and after.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <complex>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Types.h"
#include "support/Files.h"
#include "support/FolderSnapshot.h"
#include "support/Maps.h"
#include "support/Process.h"

namespace orvanel::test {
namespace {

constexpr const char* kRender = ORVANEL_RENDER_EXE;
constexpr const char* kField = ORVANEL_FIELD_EXE;
// Long enough for any of these runs on a busy machine; a run still going then is blocked.
constexpr int kRunTimeoutMs = 10000;
// What the child reports on stderr when it cannot become the program.
constexpr int kCannotStart = 127;
constexpr char kCannotTrace[] = "cannot trace the program";

std::string ProgramName(const std::string& program) {
  return std::filesystem::path(program).filename().string();
}

// ---------------------------------------------------------------------------------------------
// Starting a program from the scratch folder, as a shell would

// Where the program's standard output goes.
enum class Output {
  kKept,        // a file the test reads afterwards
  kFull,        // /dev/full: every write fails with "No space left on device"
  kClosedPipe,  // a pipe whose reader has gone, as after `| head -c 10`
};

struct Start {
  std::string folder;                    // the working folder
  rlim_t fileSizeLimit = RLIM_INFINITY;  // ulimit -f, in bytes
  bool asNobody = false;
  bool traced = false;  // stopped at its start for a tracer
  Output output = Output::kKept;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  return text;
}

void Say(const char* text) {
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}

// Runs program with args. control, when given, runs while the program does (it is traced then)
// and returns the program's wait status if it has collected it, or -1. A program still running
// after kRunTimeoutMs is killed: a write that blocks is a fault.
Outcome Launch(const std::string& program, const std::vector<std::string>& args, const Start& start,
               const std::function<int(pid_t)>& control = {}) {
  Outcome outcome;
  const int out = memfd_create("stdout", MFD_CLOEXEC);
  const int err = memfd_create("stderr", MFD_CLOEXEC);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const passwd* nobody = start.asNobody ? getpwnam("nobody") : nullptr;
  const uid_t nobodyUser = nobody ? nobody->pw_uid : 0;
  const gid_t nobodyGroup = nobody ? nobody->pw_gid : 0;
  int closedPipe[2] = {-1, -1};
  if (start.output == Output::kClosedPipe && pipe2(closedPipe, O_CLOEXEC) == 0)
    close(closedPipe[0]);
  const int full = start.output == Output::kFull ? open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(start.output == Output::kFull         ? full
         : start.output == Output::kClosedPipe ? closedPipe[1]
                                               : out,
         STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The program gets the signals a shell gives it, not what this test process has set, and
    // leaves no core file when one of them ends it.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
    if (chdir(start.folder.c_str()) != 0 ||
        (start.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) ||
        (start.asNobody && (!nobody || setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 ||
                            setuid(nobodyUser) != 0))) {
      Say("cannot prepare the program's start\n");
      _exit(kCannotStart);
    }
    if (start.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      Say(kCannotTrace);
      _exit(kCannotStart);
    }
    execv(program.c_str(), argv.data());
    Say("cannot execute the program\n");
    _exit(kCannotStart);
  }
  if (closedPipe[1] >= 0) close(closedPipe[1]);
  if (full >= 0) close(full);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return outcome;
  }

  int status = control ? control(pid) : -1;
  if (status == -1) {
    const int done = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd ready{done, POLLIN, 0};
    if (done >= 0 && poll(&ready, 1, kRunTimeoutMs) == 0) {
      ADD_FAILURE() << ProgramName(program) << " still runs after " << kRunTimeoutMs
                    << " ms: killed";
      kill(pid, SIGKILL);
    }
    if (done >= 0) close(done);
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  close(out);
  close(err);
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// The scratch folder

// A bright field with a vortex of charge +1 and one of -1, so that the vortex list has lines.
ApSample TwoVortices(int col, int row) {
  const std::complex<double> a(col - 80, row - 100);
  const std::complex<double> b(col - 170, row - 150);
  const double amplitude =
      255.0 * std::min(1.0, std::abs(a) / 20) * std::min(1.0, std::abs(b) / 20);
  const double turns = (std::arg(a) - std::arg(b)) / (2 * std::numbers::pi);
  return {std::uint8_t(Round(amplitude)),
          std::uint8_t((Round(turns * kPhaseSteps) % kPhaseSteps + kPhaseSteps) % kPhaseSteps)};
}

// In every scratch folder: a 256 x 256 map (its .apm is 131076 bytes, its grey picture 66614)
// and a pair of 8 x 4 tables with a minus sign for the Mathcad filter in each row.
void WriteInputs(const ScratchDir& dir) {
  WriteApm(dir, "in.apm", 256, 256, TwoVortices);
  const std::string row = "0.5 0.25 -0.5 1-0.5 0 0.75 0.1 -0.2\r\n";
  WriteText(dir.File("c.re"), row + row + row + row);
  WriteText(dir.File("c.im"), "0.1 0.2 0.3 0.4 0.5 0.6 0.7 -0.8\r\n");
}

const std::string kOld = "old contents, different from anything the programs write\n";

// Prepares a folder: old files (mode 0644 unless given after a colon, "t.re:600"), links
// ("ln->target"), folders ("sub/").
std::function<void(const std::string&)> Files(std::vector<std::string> items) {
  return [items](const std::string& root) {
    for (const std::string& item : items) {
      const std::size_t arrow = item.find("->");
      const std::size_t colon = item.find(':');
      if (arrow != std::string::npos)
        Link(root, item.substr(0, arrow), item.substr(arrow + 2));
      else if (item.back() == '/')
        Folder(root, item);
      else if (colon != std::string::npos)
        WriteFile(root + "/" + item.substr(0, colon), kOld + item,
                  mode_t(std::stoi(item.substr(colon + 1), nullptr, 8)));
      else
        WriteFile(root + "/" + item, kOld + item);
    }
  };
}

// The rule shows best with every output of orvanel-render at once.
const std::vector<std::string> kFourOutputs = {
    "in.apm", "-o", "a.bmp", "--legend", "b.bmp", "--save-apm", "c.apm", "--vortices", "d.csv"};

// The programs' plain commands: what they write is what a successful write through any other
// name must leave. The rows name these files.
const std::vector<std::string> kRenderReference = {
    "in.apm",     "-o",      "ref.bmp",    "--legend", "ref-legend.bmp",
    "--save-apm", "ref.apm", "--vortices", "ref.csv"};
const std::vector<std::string> kFieldReference = {"--size", "64x64",  "-o",   "ref.apm",
                                                  "--re",   "ref.re", "--im", "ref.im"};

// Every file of the program's plain command, run in a folder of its own, by name.
std::map<std::string, std::string> ReferenceOutputs(const std::string& program) {
  ScratchDir dir;
  WriteInputs(dir);
  const Outcome o =
      Launch(program, program == kRender ? kRenderReference : kFieldReference, {dir.Path()});
  EXPECT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
    files[item.path().filename().string()] = ReadText(item.path().string());
  return files;
}

// A copy of a program in a folder of its own under /tmp that every user may enter, for a run as
// nobody; removed with the folder.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program) {
    std::string folder = "/tmp/orvanel-program-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
      error_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    folder_ = folder;
    const std::string copy = folder + "/" + ProgramName(program);
    std::error_code failed;
    std::filesystem::copy_file(program, copy, failed);
    if (failed || chmod(folder.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) {
      error_ = failed ? failed.message() : std::strerror(errno);
      return;
    }
    path_ = copy;
  }
  ~ProgramCopy() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::optional<std::string>& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::string folder_;
  std::optional<std::string> path_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// One run, one folder

enum class Needs {
  kNothing,
  kRoot,          // mknod
  kSmallDisk,     // root, to mount a 64 KiB tmpfs at "small"
  kUnprivileged,  // permission bits to stop it: root runs the program as nobody
};

struct Row {
  const char* name;
  const char* program;
  std::function<void(const std::string& root)> prepare;
  std::vector<std::string> args;
  int status;
  std::string message;  // stderr's first line after "<program>: "; empty on success
  std::vector<std::pair<std::string, std::string>> written = {};  // file, reference it equals
  Needs needs = Needs::kNothing;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  Output output = Output::kKept;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string kName250 = std::string(246, 'n') + ".bmp";
const std::string kName255 = std::string(251, 'm') + ".apm";
const std::string kName256 = std::string(252, 'x') + ".bmp";

std::vector<Row> Rows() {
  const auto none = [](const std::string&) {};
  const auto device = [](const std::string& name) {
    return [name](const std::string& root) {
      ASSERT_EQ(mknod((root + "/" + name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    };
  };
  const auto fifo = [](const std::string& name) {
    return [name](const std::string& root) {
      ASSERT_EQ(mkfifo((root + "/" + name).c_str(), 0644), 0);
    };
  };
  const auto renderTo = [](std::vector<std::string> targets) {
    return std::vector<std::string>{"in.apm",     "-o",       targets[0],   "--legend", targets[1],
                                    "--save-apm", targets[2], "--vortices", targets[3]};
  };
  const auto fieldTo = [](std::string map, std::string re, std::string im) {
    return std::vector<std::string>{"--size", "64x64", "-o", map, "--re", re, "--im", im};
  };
  const std::vector<std::string> mathcad = {"c.re", "--mathcad", "-o", "c.bmp"};
  const std::string notRegular = "is not a regular file";

  return {
      // A disk that fills up under the one output that does not fit; the others are complete.
      {"RenderOnAFullDisk",
       kRender,
       Files({"a.bmp", "small/c.apm"}),
       renderTo({"a.bmp", "b.bmp", "small/c.apm", "d.csv"}),
       1,
       "Cannot create file small/c.apm: No space left on device",
       {},
       Needs::kSmallDisk},
      {"FieldOnAFullDisk",
       kField,
       Files({"small/m.apm", "t.re"}),
       {"--size", "256x256", "-o", "small/m.apm", "--re", "t.re", "--im", "t.im"},
       1,
       "Cannot create file small/m.apm: No space left on device",
       {},
       Needs::kSmallDisk},

      // Beyond ulimit -f only the map goes, the third output.
      {"RenderOverTheSizeLimit",
       kRender,
       Files({"a.bmp", "c.apm:600"}),
       kFourOutputs,
       1,
       "Cannot create file c.apm: File too large",
       {},
       Needs::kNothing,
       100000},
      // The real-part table is the only one beyond it; the imaginary part of a Gaussian is 0.
      {"FieldOverTheSizeLimit",
       kField,
       Files({"m.apm", "t.re", "t.im"}),
       fieldTo("m.apm", "t.re", "t.im"),
       1,
       "Cannot create file t.re: File too large",
       {},
       Needs::kNothing,
       20000},

      {"RenderThroughALink",
       kRender,
       Files({"pic.bmp:640", "ln.bmp->pic.bmp"}),
       {"in.apm", "-o", "ln.bmp"},
       0,
       "",
       {{"pic.bmp", "ref.bmp"}}},
      {"FieldThroughALink",
       kField,
       Files({"m.apm", "ln.apm->m.apm"}),
       {"--size", "64x64", "-o", "ln.apm"},
       0,
       "",
       {{"m.apm", "ref.apm"}}},
      {"RenderThroughALinkToAnotherFolder",
       kRender,
       Files({"a/", "b/", "b/m.apm:600", "a/ln.apm->../b/m.apm"}),
       {"in.apm", "--save-apm", "a/ln.apm"},
       0,
       "",
       {{"b/m.apm", "ref.apm"}}},
      {"FieldThroughALinkToAnotherFolder",
       kField,
       Files({"a/", "b/", "b/t.im:600", "a/ln.im->../b/t.im"}),
       fieldTo("m.apm", "t.re", "a/ln.im"),
       0,
       "",
       {{"m.apm", "ref.apm"}, {"t.re", "ref.re"}, {"b/t.im", "ref.im"}}},
      {"RenderThroughADanglingLink",
       kRender,
       Files({"b/", "ln.csv->b/new.csv"}),
       {"in.apm", "--vortices", "ln.csv"},
       0,
       "",
       {{"b/new.csv", "ref.csv"}}},
      {"FieldThroughADanglingLink",
       kField,
       Files({"b/", "ln.re->b/new.re"}),
       fieldTo("m.apm", "ln.re", "t.im"),
       0,
       "",
       {{"m.apm", "ref.apm"}, {"b/new.re", "ref.re"}, {"t.im", "ref.im"}}},
      {"RenderThroughALinkIntoAMissingFolder",
       kRender,
       Files({"a.bmp", "ln.bmp->missing/x.bmp"}),
       {"in.apm", "-o", "a.bmp", "--legend", "ln.bmp"},
       1,
       "Cannot create file ln.bmp: No such file or directory"},

      // Never opened, so never blocking; never replaced.
      {"RenderToADevice",
       kRender,
       device("d.csv"),
       kFourOutputs,
       1,
       "Cannot create file d.csv: " + notRegular,
       {},
       Needs::kRoot},
      {"FieldToADevice",
       kField,
       device("m.apm"),
       fieldTo("m.apm", "t.re", "t.im"),
       1,
       "Cannot create file m.apm: " + notRegular,
       {},
       Needs::kRoot},
      {"RenderToAPipe", kRender, fifo("a.bmp"), kFourOutputs, 1,
       "Cannot create file a.bmp: " + notRegular},
      {"FieldToAPipe", kField, fifo("t.im"), fieldTo("m.apm", "t.re", "t.im"), 1,
       "Cannot create file t.im: " + notRegular},

      {"RenderToANameOf250Bytes",
       kRender,
       none,
       {"in.apm", "-o", kName250},
       0,
       "",
       {{kName250, "ref.bmp"}}},
      {"FieldToANameOf255Bytes",
       kField,
       Files({kName255 + ":600"}),
       {"--size", "64x64", "-o", kName255},
       0,
       "",
       {{kName255, "ref.apm"}}},
      {"RenderToANameOf256Bytes",
       kRender,
       none,
       {"in.apm", "-o", kName256},
       1,
       "Cannot create file " + kName256 + ": File name too long"},
      {"FieldToANameOf256Bytes",
       kField,
       none,
       {"--size", "64x64", "-o", kName256},
       1,
       "Cannot create file " + kName256 + ": File name too long"},

      {"RenderToAnEmptyName", kRender, Files({"a.bmp"}), renderTo({"a.bmp", "b.bmp", "c.apm", ""}),
       2, "--vortices: an output name cannot be empty"},
      {"RenderToAFolderName",
       kRender,
       Files({"sub/"}),
       {"in.apm", "-o", "sub/", "--legend", "b.bmp"},
       2,
       "-o: 'sub/' names a folder, not a file"},
      {"FieldToAnEmptyName", kField, Files({"t.re"}), fieldTo("", "t.re", "t.im"), 2,
       "-o: an output name cannot be empty"},
      {"FieldToAFolderName", kField, Files({"m.apm", "sub/"}), fieldTo("m.apm", "t.re", "sub/"), 2,
       "--im: 'sub/' names a folder, not a file"},

      // The earlier outputs keep their old bytes or stay absent.
      {"RenderWhenTheLastOutputFails", kRender, Files({"a.bmp", "c.apm"}),
       renderTo({"a.bmp", "b.bmp", "c.apm", "missing/d.csv"}), 1,
       "Cannot create file missing/d.csv: No such file or directory"},
      {"FieldWhenTheLastOutputFails", kField, Files({"m.apm", "t.re"}),
       fieldTo("m.apm", "t.re", "missing/t.im"), 1,
       "Cannot create file missing/t.im: No such file or directory"},

      // The Mathcad copy beside a table is the program's own file: never written through a link,
      // never imported in place of the new table.
      {"MathcadCopyLinkedToItsTable", kRender, Files({"c.re1->c.re"}), mathcad, 1,
       "Cannot create file c.re1: " + notRegular},
      {"MathcadCopyLinkedElsewhere", kRender,
       Files({"other/", "other/t.txt", "c.re1->other/t.txt"}), mathcad, 1,
       "Cannot create file c.re1: " + notRegular},
      {"MathcadCopyIsAFolder", kRender, Files({"c.re1/"}), mathcad, 1,
       "Cannot create file c.re1: " + notRegular},
      // The two copies are one write: a refused second copy leaves the old first one too.
      {"MathcadSecondCopyRefused", kRender, Files({"c.re1", "c.im1->c.im"}), mathcad, 1,
       "Cannot create file c.im1: " + notRegular},
      {"MathcadCopyIsReadOnly",
       kRender,
       [](const std::string& root) {
         chmod(root.c_str(), 0777);
         chmod((root + "/c.re").c_str(), 0644);
         chmod((root + "/c.im").c_str(), 0644);
         // A table that would import without complaint.
         const std::string line = "1 0.5 0.25 0 1 1 1 1\r\n";
         WriteFile(root + "/c.re1", line + line + line + line, 0444);
       },
       mathcad,
       1,
       "Cannot create file c.re1: Permission denied",
       {},
       Needs::kUnprivileged},

      // Standard output is written before any file is put in place: when it fails, whether on a
      // full disk or because its reader has gone, no file changes (and no SIGPIPE ends it).
      {"RenderToAFullStandardOutput",
       kRender,
       Files({"b.bmp", "c.apm"}),
       {"in.apm", "-o", "-", "--legend", "b.bmp", "--save-apm", "c.apm"},
       1,
       "Cannot create file -: No space left on device",
       {},
       Needs::kNothing,
       RLIM_INFINITY,
       Output::kFull},
      {"RenderToAClosedPipe",
       kRender,
       Files({"b.bmp"}),
       {"in.apm", "--vortices", "-", "--legend", "b.bmp", "--save-apm", "c.apm"},
       1,
       "Cannot create file -: Broken pipe",
       {},
       Needs::kNothing,
       RLIM_INFINITY,
       Output::kClosedPipe},
      {"FieldToAClosedPipe",
       kField,
       Files({"t.re"}),
       {"--size", "64x64", "-o", "-", "--re", "t.re", "--im", "t.im"},
       1,
       "Cannot create file -: Broken pipe",
       {},
       Needs::kNothing,
       RLIM_INFINITY,
       Output::kClosedPipe},

      // A name without an extension gets .bmp only when no file of that name exists: an existing
      // file is written under its own name, or refused when it is not a regular file.
      {"RenderOverAFileWithoutExtension",
       kRender,
       Files({"picture"}),
       {"in.apm", "-o", "picture"},
       0,
       "",
       {{"picture", "ref.bmp"}}},
      {"RenderToAPipeWithoutExtension",
       kRender,
       fifo("pipe"),
       {"in.apm", "-o", "pipe"},
       1,
       "Cannot create file pipe: " + notRegular},
      {"RenderToADeviceWithoutExtension",
       kRender,
       device("null"),
       {"in.apm", "-o", "null"},
       1,
       "Cannot create file null: " + notRegular,
       {},
       Needs::kRoot},

      {"RenderTwiceToStandardOutput",
       kRender,
       none,
       {"in.apm", "-o", "-", "--vortices", "-"},
       1,
       "Cannot create file -: the same file as -"},
      {"FieldTwiceToOneFileThroughALink", kField, Files({"t.re", "ln.im->t.re"}),
       fieldTo("m.apm", "t.re", "ln.im"), 1, "Cannot create file ln.im: the same file as t.re"},

      // The intensity view saves widths rounded down to a multiple of 4.
      {"PictureWithoutPixels",
       kRender,
       Files({"l.bmp"}),
       {"thin.apm", "-o", "x.bmp", "--legend", "l.bmp"},
       1,
       "x.bmp: the picture is too small to save (3 x 8)"},
  };
}

class WriteSafety : public ::testing::TestWithParam<Row> {};

TEST_P(WriteSafety, CompletesOrChangesNothing) {
  const Row& row = GetParam();
  const bool root = geteuid() == 0;
  if ((row.needs == Needs::kRoot || row.needs == Needs::kSmallDisk) && !root)
    GTEST_SKIP() << "needs root";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteInputs(dir);
  WriteApm(dir, "thin.apm", 3, 8, VariedSample);
  std::optional<SmallFileSystem> small;
  if (row.needs == Needs::kSmallDisk) {
    small.emplace(dir.File("small"));
    if (!small->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small->Error();
  }
  row.prepare(dir.Path());
  const Tree before = Snapshot(dir.Path());

  Tree expected = before;
  if (!row.written.empty()) {
    std::map<std::string, std::string> reference = ReferenceOutputs(row.program);
    for (const auto& [file, name] : row.written) {
      const auto old = before.find(file);
      expected[file] = {'f', reference[name],
                        old != before.end() ? old->second.mode : PlainCreateMode()};
    }
  }

  Start start{dir.Path(), row.fileSizeLimit};
  start.asNobody = row.needs == Needs::kUnprivileged && root;
  start.output = row.output;
  // nobody may not reach the build folder (a checkout in root's home, in a private folder): it
  // runs a copy of the program from a folder of its own.
  std::optional<ProgramCopy> copy;
  if (start.asNobody) {
    copy.emplace(row.program);
    if (!copy->Path()) GTEST_SKIP() << "no copy of the program for nobody: " << copy->Error();
  }
  const Outcome o = Launch(copy ? *copy->Path() : row.program, row.args, start);
  if (start.asNobody && o.status == kCannotStart)
    GTEST_SKIP() << "nobody cannot run the program here: " << o.err;
  const std::string program = ProgramName(row.program);
  EXPECT_EQ(o.status, row.status) << "signal " << o.signal << ", " << o.err;
  if (row.status == 0) {
    EXPECT_EQ(o.err, "");
  } else if (row.status == 1) {
    EXPECT_EQ(o.err, program + ": " + row.message + "\n");
  } else {
    const std::size_t end = o.err.find('\n');
    EXPECT_EQ(o.err.substr(0, end), program + ": " + row.message);
    EXPECT_EQ(o.err.find("\nusage: " + program + " "), end) << o.err;
    EXPECT_EQ(Lines(o.err), 2) << o.err;
  }
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteSafety, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// /dev/null names a file that exists: it gets no extension (no /dev/null.bmp appears beside it),
// and, being no regular file, it is refused as every device is.
TEST(WriteSafetyNames, DevNullIsNotExtended) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteInputs(dir);
  const bool existedBefore = std::filesystem::exists("/dev/null.bmp");
  const Outcome o = Launch(kRender, {"in.apm", "-o", "/dev/null"}, {dir.Path()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "orvanel-render: Cannot create file /dev/null: is not a regular file\n");
  if (!existedBefore) {
    EXPECT_FALSE(std::filesystem::exists("/dev/null.bmp"));
    std::error_code ignored;
    std::filesystem::remove("/dev/null.bmp", ignored);
  }
}

// ---------------------------------------------------------------------------------------------
// Standard output: the bytes a file of the same command would hold, and no file

struct ToStandardOutput {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // "OUT" stands for the output
  const char* file;               // the same output as a file
};

void PrintTo(const ToStandardOutput& c, std::ostream* os) { *os << c.name; }

class StandardOutput : public ::testing::TestWithParam<ToStandardOutput> {};

TEST_P(StandardOutput, HoldsWhatTheFileWouldHold) {
  const ToStandardOutput& c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteInputs(dir);
  const auto with = [&](const std::string& output) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "OUT") a = output;
    return args;
  };
  const Tree before = Snapshot(dir.Path());
  const Outcome piped = Launch(c.program, with("-"), {dir.Path()});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), before));

  const Outcome saved = Launch(c.program, with(c.file), {dir.Path()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string file = ReadText(dir.File(c.file));
  EXPECT_GT(Lines(file), 1) << "too little to compare";
  EXPECT_TRUE(piped.out == file) << piped.out.size() << " bytes, the file " << file.size();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StandardOutput,
    ::testing::Values(
        ToStandardOutput{"RenderPicture", kRender, {"in.apm", "-o", "OUT"}, "x.bmp"},
        ToStandardOutput{"RenderVortices", kRender, {"in.apm", "--vortices", "OUT"}, "v.csv"},
        ToStandardOutput{"fieldMap", kField, {"--size", "64x64", "-o", "OUT"}, "m.apm"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Interrupts

struct Temporaries {
  std::size_t count = 0;
  std::uintmax_t bytes = 0;
};

Temporaries TemporariesIn(const std::string& folder) {
  Temporaries found;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.path().filename().string().starts_with(".orvanel-")) continue;
    std::error_code gone;  // removed since the listing
    const std::uintmax_t size = std::filesystem::file_size(item.path(), gone);
    ++found.count;
    found.bytes += gone ? 0 : size;
  }
  return found;
}

// Steps the traced program from one system call to the next until its temporaries exist and
// hold the bytes asked for, so that the signal comes part-way through its writes, at the same
// point on any machine; then sends the signal and lets the program go. Returns the wait status
// if the program ended first, or -1.
int SignalPartWay(pid_t pid, const std::string& folder, const Temporaries& wanted,
                  int signalNumber) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return status;  // at its exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int passOn = 0;
  for (;;) {
    const Temporaries now = TemporariesIn(folder);
    if (now.count >= wanted.count && now.bytes >= wanted.bytes) break;
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, passOn) != 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return status;
    // A stop at a system call or an exec (a sanitizer may exec the program again), or a signal
    // of the program's own that it must still get.
    const bool ownSignal = WSTOPSIG(status) != (SIGTRAP | 0x80) && (status >> 16) == 0;
    passOn = ownSignal ? WSTOPSIG(status) : 0;
  }
  kill(pid, signalNumber);
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return -1;
}

struct Interrupt {
  const char* name;
  const char* program;
  std::vector<std::string> old;  // files that exist before
  std::vector<std::string> args;
  Temporaries signalAt;  // one temporary per output
  int signal;
};

void PrintTo(const Interrupt& c, std::ostream* os) { *os << c.name; }

std::vector<Interrupt> Interrupts() {
  // 800 MB, and seconds of computing before its first row: it never finishes.
  const std::vector<std::string> bigMap = {"--size", "20000x20000", "-o", "big.apm"};
  const std::vector<std::string> mapAndTables = {"--size", "256x256", "-o",   "big.apm",
                                                 "--re",   "t.re",    "--im", "t.im"};
  return {
      {"FieldMapInt", kField, {"big.apm"}, bigMap, {1, 0}, SIGINT},
      {"FieldMapTerm", kField, {"big.apm"}, bigMap, {1, 0}, SIGTERM},
      {"FieldMapHangUp", kField, {"big.apm"}, bigMap, {1, 0}, SIGHUP},  // a closed terminal
      {"FieldMapAndTablesInt", kField, {"big.apm", "t.re", "t.im"}, mapAndTables, {3, 1}, SIGINT},
      {"FieldMapAndTablesTerm", kField, {"big.apm", "t.re"}, mapAndTables, {3, 1}, SIGTERM},
      {"RenderInt", kRender, {"a.bmp", "c.apm"}, kFourOutputs, {4, 1}, SIGINT},
      // Ctrl+\ ends a program as Ctrl+C does.
      {"FieldMapQuit", kField, {"big.apm"}, bigMap, {1, 0}, SIGQUIT},
      {"RenderQuit", kRender, {"a.bmp", "c.apm"}, kFourOutputs, {4, 1}, SIGQUIT},
  };
}

class Interrupted : public ::testing::TestWithParam<Interrupt> {};

TEST_P(Interrupted, DiesOfTheSignalLeavingEveryFileAsItWas) {
  const Interrupt& c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteInputs(dir);
  Files(c.old)(dir.Path());
  const Tree before = Snapshot(dir.Path());

  Start start{dir.Path()};
  start.traced = true;
  const Outcome o = Launch(c.program, c.args, start, [&](pid_t pid) {
    return SignalPartWay(pid, dir.Path(), c.signalAt, c.signal);
  });
  if (o.status == kCannotStart && o.err == kCannotTrace) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.signal, c.signal) << "exit status " << o.status << ", " << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(SameTree(Snapshot(dir.Path()), before));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(Interrupts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanel::test
