#pragma once
// Running Python from the tests. The python3 on PATH may be a private one without NumPy, so the
// tests take the first of python3 and Debian's /usr/bin/python3 that imports what they need.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace orvanel::test {

// The text in single quotes for the shell.
inline std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The exit status of the shell command, or -1 when it did not exit normally.
inline int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first interpreter that imports every module of `imports` ("numpy, scipy.io"), or "" when
// none does: the test should then GTEST_SKIP and say which package is missing.
inline std::string PythonWith(const std::string& imports) {
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (RunShell(std::string(python) + " -c " + ShellQuoted("import " + imports) +
                 " >/dev/null 2>&1") == 0)
      return python;
  return "";
}

}  // namespace orvanel::test
