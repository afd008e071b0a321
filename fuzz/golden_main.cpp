// The golden record of a fuzz target: every seed of its corpus fed to the
// target once, in the order of the seeds' names, with what it expanded
// written down (fuzz/check.hpp's record). The test compares the record with
// the committed one, so that any change of output shows in review;
// --update writes it anew after an intended change.
//
//   golden_TARGET SEEDS [--show text|bytes|none] [--record FILE [--update]]
//
// --show: how each seed is written before what it expanded: as text (Rust
// source), as the bytes of a string (a format description), or not at all
// (the target writes its input itself). Without --record the seeds are only
// run, every check of the target applying.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "source/lexer.hpp"
#include "source/source_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A seed as the lines of the record show it.
std::string shown(std::string_view seed, std::string_view how) {
  std::string out;  // lines, each after a line break
  if (how == "text") {
    std::istringstream lines{std::string(seed)};
    for (std::string line; std::getline(lines, line);) {
      out += "\n| ";
      for (char c : line) out += c == '\r' ? std::string("\\r") : std::string(1, c);  // a CRLF seed stays one line
    }
  } else if (how == "bytes") {
    out = "\nb\"";
    for (unsigned char c : seed) {
      char escaped[8];
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
      }
    }
    out += "\"";
  }
  return out;
}

// Where the two texts first differ, as a line number and both lines.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, x));
    const bool more_b = static_cast<bool>(std::getline(b, y));
    if (!more_a && !more_b) return "the texts differ only in their line ends";
    if (!more_a || !more_b || x != y) {
      return "line " + std::to_string(line) + "\n  recorded: " + (more_a ? x : "(end)") + "\n  now:      " +
             (more_b ? y : "(end)");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string show = "none", record_path;
  bool update = false;
  std::filesystem::path seeds;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--show" && i + 1 < args.size()) {
      show = args[++i];
    } else if (args[i] == "--record" && i + 1 < args.size()) {
      record_path = args[++i];
    } else if (args[i] == "--update") {
      update = true;
    } else if (seeds.empty() && !args[i].starts_with("--")) {
      seeds = args[i];
    } else {
      std::cerr << "usage: " << argv[0] << " SEEDS [--show text|bytes|none] [--record FILE [--update]]\n";
      return 2;
    }
  }

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::cerr << "no seeds in " << seeds << "\n";
    return 1;
  }

  std::string record = "# What the seeds in fuzz/seeds/" + seeds.filename().string() +
                       " expand to. Written by: cmake --build --preset debug --target update-golden\n";
  if (!record_path.empty()) zendal_fuzz::start_record(record);
  for (const std::filesystem::path& file : files) {
    const std::string seed = read_file(file);
    // A Rust file's tokens name the spans its errors point at, as the target
    // lexes the same text into the same spans.
    source::SourceMap map(file.filename().string(), seed);
    const source::LexResult lexed = source::lex(map);
    zendal_fuzz::record("== " + file.filename().string() + shown(seed, show), show == "text" ? &lexed.stream : nullptr);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
  }
  zendal_fuzz::stop_record();
  std::cout << files.size() << " seeds of " << seeds.string() << " ran\n";
  if (record_path.empty()) return 0;

  if (update) {
    std::ofstream(record_path, std::ios::binary) << record;
    std::cout << "wrote " << record_path << "\n";
    return 0;
  }
  const std::string recorded = read_file(record_path);
  if (recorded == record) return 0;
  const std::filesystem::path now = std::filesystem::path(record_path).filename();
  std::ofstream(now, std::ios::binary) << record;
  std::cerr << "the seeds' expansions differ from " << record_path << " at " << first_difference(recorded, record)
            << "\nwhat they are now: " << std::filesystem::absolute(now).string()
            << "\nif the change is intended: cmake --build --preset debug --target update-golden\n";
  return 1;
}
