#pragma once
// Python for the tests that check files against other readers (Pillow, NumPy, SciPy): the
// python3 on PATH may lack them, Debian's /usr/bin/python3 has them once installed.

#include <sys/wait.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

namespace orvanel::test {

inline int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A word for the shell, in single quotes.
inline std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The first Python that imports every module named (comma-separated, "numpy,scipy.io"), or ""
// when none does. Found once per set of modules.
inline std::string PythonWith(const std::string& modules) {
  static std::map<std::string, std::string> found;
  const auto it = found.find(modules);
  if (it != found.end()) return it->second;
  std::string result;
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (RunShell(std::string(python) + " -c " + Quoted("import " + modules) + " >/dev/null 2>&1") ==
        0) {
      result = python;
      break;
    }
  }
  found[modules] = result;
  return result;
}

}  // namespace orvanel::test
