// zendal-expand: runs the six macros over Rust source files without the
// compiler.
//
//   zendal-expand [FILE ...]          the text with every invocation expanded
//   zendal-expand --json [FILE ...]   one JSON object per invocation
//   zendal-expand --check [PATH ...]  diagnostics only; directories are searched for .rs files
//
// No file, or `-`, reads standard input. Diagnostics go to standard error in
// the compiler's layout; the exit status is 1 after any error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/expand.hpp"

namespace {

namespace fs = std::filesystem;
using zendal_macros::tools::Invocation;
using zendal_macros::tools::Outcome;

enum class Mode { Expand, Json, Check };

const char* const usage =
    "usage: zendal-expand [--json | --check] [FILE ...]\n"
    "  (no FILE or '-': standard input; --check also searches directories for .rs files)\n";

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// `error: message`, ` --> file:line:col`, the source line and carets under
// the range (on its first line), as the compiler lays them out.
void print_diagnostic(const proc_macro::SourceMap& map, std::string_view message, proc_macro::ByteRange range) {
  const proc_macro::LineColumn start = map.line_column(range.begin);
  const proc_macro::LineColumn end = map.line_column(std::max(range.begin, range.end));
  const std::string line_number = std::to_string(start.line);
  const std::string gutter(line_number.size(), ' ');
  const std::string_view line = map.line_text(start.line);
  const std::uint32_t last_column =
      end.line == start.line ? end.column : map.line_column(range.begin).column + static_cast<std::uint32_t>(line.size());
  const std::uint32_t width = std::max<std::uint32_t>(1, last_column - start.column);

  std::cerr << "error: " << message << "\n"
            << gutter << "--> " << map.name() << ":" << start.line << ":" << start.column << "\n"
            << gutter << " |\n"
            << line_number << " | " << line << "\n"
            << gutter << " | " << std::string(start.column - 1, ' ') << std::string(width, '^') << "\n\n";
}

struct Totals {
  bool failed = false;
};

void process(const std::string& name, std::string text, Mode mode, Totals& totals) {
  proc_macro::SourceMap map(name, std::move(text));
  proc_macro::LexResult lexed = proc_macro::lex(map);
  if (lexed.error) {
    print_diagnostic(map, lexed.error->message, lexed.error->range);
    totals.failed = true;
    if (mode == Mode::Expand) std::cout << map.text();
    return;
  }

  std::uint32_t copied = 0;  // Expand mode: bytes of the text already written
  for (const Invocation& invocation : zendal_macros::tools::find_invocations(lexed.stream, map)) {
    const Outcome outcome = zendal_macros::tools::run(invocation, map);
    if (outcome.kind == Outcome::Kind::Error) {
      print_diagnostic(map, outcome.text, outcome.range);
      totals.failed = true;
    } else if (outcome.kind == Outcome::Kind::Panic) {
      print_diagnostic(map, "proc macro panicked: " + outcome.text, invocation.range);
      totals.failed = true;
    }

    if (mode == Mode::Json) {
      std::cout << "{\"file\": " << json_string(name) << ", \"macro\": " << json_string(invocation.macro)
                << ", \"span\": [" << invocation.range.begin << ", " << invocation.range.end << "], ";
      switch (outcome.kind) {
        case Outcome::Kind::Expansion: std::cout << "\"expansion\": " << json_string(outcome.text); break;
        case Outcome::Kind::Error:
          std::cout << "\"error\": {\"message\": " << json_string(outcome.text) << ", \"span\": [" << outcome.range.begin
                    << ", " << outcome.range.end << "]}";
          break;
        case Outcome::Kind::Panic: std::cout << "\"panic\": " << json_string(outcome.text); break;
      }
      std::cout << "}\n";
    } else if (mode == Mode::Expand) {
      std::cout << map.text().substr(copied, invocation.range.begin - copied);
      // An error expands to its compile_error! invocation, which fails to
      // compile just as the input does.
      std::cout << (outcome.kind == Outcome::Kind::Panic ? std::string("::core::compile_error!(\"proc macro panicked\")")
                                                         : outcome.expansion.to_string());
      copied = invocation.range.end;
    }
  }
  if (mode == Mode::Expand) std::cout << map.text().substr(copied);
}

bool read_file(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  text = std::move(contents).str();
  return true;
}

// --check: the files under a directory, in a stable order.
std::vector<std::string> rust_files_under(const std::string& path) {
  std::vector<std::string> files;
  std::error_code error;
  if (!fs::is_directory(path, error)) return {path};
  for (const auto& entry : fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".rs") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Expand;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--json") {
      mode = Mode::Json;
    } else if (argument == "--check") {
      mode = Mode::Check;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << usage;
      return 0;
    } else if (argument.starts_with("--")) {
      std::cerr << "zendal-expand: unknown option " << argument << "\n" << usage;
      return 2;
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.empty()) paths.push_back("-");

  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (mode == Mode::Check && path != "-") {
      std::vector<std::string> found = rust_files_under(path);
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(path);
    }
  }

  Totals totals;
  for (const std::string& file : files) {
    std::string text;
    if (!read_file(file, text)) {
      std::cerr << "zendal-expand: cannot read " << file << "\n";
      totals.failed = true;
      continue;
    }
    process(file == "-" ? "<stdin>" : file, std::move(text), mode, totals);
  }
  return totals.failed ? 1 : 0;
}
