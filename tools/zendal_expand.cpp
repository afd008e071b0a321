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
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "proc_macro/utf8.hpp"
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

// A source line as the compiler shows it, with tabs as four spaces.
struct ShownLine {
  std::string text;
  std::uint32_t width_before;  // display width of the characters before `first_column`
  std::uint32_t width_of;      // of those from `first_column` up to `last_column`
};

ShownLine show_line(std::string_view line, std::uint32_t first_column, std::uint32_t last_column) {
  ShownLine shown{{}, 0, 0};
  std::uint32_t column = 1;
  for (std::size_t i = 0; i < line.size(); ++column) {
    const std::size_t length = proc_macro::utf8::decode(line, i).length;
    const bool tab = line[i] == '\t';
    shown.text += tab ? std::string_view("    ") : line.substr(i, length);
    const std::uint32_t width = tab ? 4 : 1;
    if (column < first_column) {
      shown.width_before += width;
    } else if (column < last_column) {
      shown.width_of += width;
    }
    i += length;
  }
  shown.width_of = std::max<std::uint32_t>(shown.width_of, 1);
  return shown;
}

// The lines of a range that runs over several, bracketed from its first
// character to its last as the compiler draws it.
void print_bracket(const proc_macro::SourceMap& map, proc_macro::LineColumn start, proc_macro::LineColumn last,
                   const std::string& gutter, auto numbered) {
  const ShownLine first = show_line(map.line_text(start.line), start.column, start.column);
  std::cerr << numbered(start.line) << "  " << first.text << "\n"
            << gutter << " |  " << std::string(first.width_before + 1, '_') << "^\n";
  for (std::uint32_t line = start.line + 1; line <= last.line; ++line) {
    std::cerr << numbered(line) << "| " << show_line(map.line_text(line), 1, 1).text << "\n";
  }
  const ShownLine end = show_line(map.line_text(last.line), last.column, last.column);
  std::cerr << gutter << " | |" << std::string(end.width_before + 1, '_') << "^\n";
}

// `error: message`, ` --> file:line:col`, then the source with carets under
// the range, or for a range over several lines the compiler's bracket drawn
// from its first character to its last.
// `macro_path`, when not empty, names the macro whose own site the error's
// tokens resolve at, for the compiler's note about where the error originates.
void print_diagnostic(const proc_macro::SourceMap& map, std::string_view message, proc_macro::ByteRange range,
                      std::string_view macro_path = {}) {
  const proc_macro::LineColumn start = map.line_column(range.begin);
  const proc_macro::LineColumn last = map.line_column(range.end > range.begin ? range.end - 1 : range.begin);
  // The column just past the range on its last line.
  const proc_macro::LineColumn after = map.line_column(range.end);
  const std::uint32_t end_column = after.line == last.line ? after.column : UINT32_MAX;
  const std::size_t width = std::to_string(last.line).size();
  const std::string gutter(width, ' ');
  auto numbered = [width](std::uint32_t line) {
    std::string number = std::to_string(line);
    return std::string(width - number.size(), ' ') + number + " | ";
  };

  std::cerr << "error: " << message << "\n" << gutter << "--> " << map.name() << ":" << start.line << ":"
            << start.column << "\n" << gutter << " |\n";
  if (last.line == start.line) {
    const ShownLine line = show_line(map.line_text(start.line), start.column, end_column);
    std::cerr << numbered(start.line) << line.text << "\n"
              << gutter << " | " << std::string(line.width_before, ' ') << std::string(line.width_of, '^') << "\n";
  } else {
    print_bracket(map, start, last, gutter, numbered);
  }
  if (!macro_path.empty()) {
    std::cerr << gutter << " |\n"
              << gutter << " = note: this error originates in the macro `" << macro_path
              << "` (in Nightly builds, run with -Z macro-backtrace for more info)\n";
  }
  std::cerr << "\n";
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
      print_diagnostic(map, outcome.text, outcome.range, outcome.originates_in_macro ? invocation.path : "");
      totals.failed = true;
    } else if (outcome.kind == Outcome::Kind::Panic) {
      print_diagnostic(map, "proc macro panicked: " + outcome.text, invocation.range, invocation.path);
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
