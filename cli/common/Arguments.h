#pragma once
// What the two programs share in reading their command lines: CLI11 with exit status 2 for every
// usage error, the usage line in the message, and the rules for output names.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

namespace orvanel::cli {

inline constexpr int kExitUsage = 2;

// Help texts in the programs' own words: "usage: NAME [OPTIONS] ...".
inline void UseOwnLabels(CLI::App& app) {
  app.get_formatter()->label("Usage", "usage");
  app.get_formatter()->column_width(26);
}

inline std::string UsageLine(const CLI::App& app) {
  const std::string help = app.help();
  const std::size_t start = help.find("usage:");
  if (start == std::string::npos) return {};
  return help.substr(start, help.find('\n', start) - start);
}

// A whole number in low..high, shown in the help as its range and not as a type.
inline CLI::Validator WholeNumberIn(int low, int high) {
  return CLI::Range(low, high).description("");
}

// Parses the command line. Returns nothing when the program should go on, or the exit status:
// 0 after printing the help, kExitUsage after a usage error (message and usage on stderr).
inline std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n%s\n", app.get_name().c_str(), e.what(), UsageLine(app).c_str());
    return kExitUsage;
  }
  return std::nullopt;
}

// An output name: not empty, not a folder ("sub/"), and not an option mistaken for a name
// ("-o -h"); a lone "-" is standard output.
inline const CLI::Validator& OutputName() {
  static const CLI::Validator validator(
      [](std::string& name) -> std::string {
        if (name.empty()) return "an output name cannot be empty";
        if (name.back() == '/') return "'" + name + "' names a folder, not a file";
        if (name.size() > 1 && name[0] == '-')
          return "'" + name + "' looks like an option; write ./" + name + " for such a file";
        return {};
      },
      "");
  return validator;
}

}  // namespace orvanel::cli
