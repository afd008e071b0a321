// zendal-expand: runs the six macros over Rust source files without the
// compiler. `usage` below says how; the exit status is 0 when every
// invocation expands, 1 after any diagnostic, 2 on a usage or I/O error.
//
// Installed as `cargo-zendal-expand`, it is the cargo subcommand
// `cargo zendal-expand`, which cargo runs with `zendal-expand` as its first
// argument; `--check` with no path then checks the crate at the current
// directory.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<unistd.h>)
#include <unistd.h>
#elif __has_include(<io.h>)
#include <io.h>
#endif
#if __has_include(<sys/ioctl.h>)
#include <sys/ioctl.h>
#endif

#include "tools/zendal_expand.hpp"

#include "proc_macro/utf8.hpp"
#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "tools/diagnostic.hpp"
#include "tools/expand.hpp"


namespace {

namespace fs = std::filesystem;
using zendal_macros::tools::DescriptionDetail;
using zendal_macros::tools::Diagnostic;
using zendal_macros::tools::Invocation;
using zendal_macros::tools::Outcome;

enum class Mode { Expand, Json, Check };

constexpr std::string_view usage = R"(Usage: zendal-expand [MODE] [OPTIONS] [FILE ...]
       cargo zendal-expand [MODE] [OPTIONS] [FILE ...]

Runs the zendal macros (date!, time!, offset!, datetime!, utc_datetime!,
format_description!) over Rust source without the compiler. With no FILE, or
with -, reads standard input.

Modes:
  (none)           Print the text with every invocation replaced by its
                   expansion; it compiles as the input does.
                     zendal-expand src/main.rs > expanded.rs
  --json           Print one JSON object per invocation, in source order:
                   {"file", "macro", "span": [start, end], "expansion"}, with
                   "error": {"message", "span"} or "panic" instead of
                   "expansion"; spans are byte offsets into the file.
                     zendal-expand --json src/main.rs
  --check          Print only diagnostics, as the compiler prints them;
                   directories are searched for .rs files. As `cargo
                   zendal-expand`, with no FILE: the crate's src/, tests/,
                   examples/ and benches/.
                     zendal-expand --check src/
                     cargo zendal-expand --check

Options:
  --color <WHEN>   Colour diagnostics: auto (on a terminal, unless NO_COLOR
                   is set), always or never. [default: auto]
                     zendal-expand --check --color=always src/ | less -R
  -h, --help       Print this help.
  -V, --version    Print the version.

Exit status: 0 when every invocation expands, 1 after any diagnostic, 2 on a
usage or I/O error.
)";

constexpr std::string_view crate_directories[] = {"src", "tests", "examples", "benches"};

enum class ColourChoice { Auto, Always, Never };

struct Options {
  Mode mode = Mode::Expand;
  ColourChoice colour = ColourChoice::Auto;
  std::vector<std::string> paths;
  bool cargo_subcommand = false;
};

bool is_terminal(std::FILE* stream) {
#if __has_include(<unistd.h>)
  return isatty(fileno(stream)) != 0;
#elif __has_include(<io.h>)
  return _isatty(_fileno(stream)) != 0;
#else
  (void)stream;
  return false;
#endif
}

// The width of the terminal standard error is, which cargo hands the
// compiler for its diagnostics; 0 when it is none or the width is unknown.
std::size_t terminal_width() {
#if __has_include(<sys/ioctl.h>) && defined(TIOCGWINSZ)
  winsize size{};
  if (is_terminal(stderr) && ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0) return size.ws_col;
#endif
  return 0;
}

// As the compiler decides for `--color=auto`: a terminal, one that can show
// colour, and no NO_COLOR.
bool colour_diagnostics(ColourChoice choice) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  const char* no_colour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return is_terminal(stderr) && (no_colour == nullptr || *no_colour == '\0') &&
         !(term != nullptr && std::string_view(term) == "dumb");
}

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

// `text` as the compiler quotes a string's contents in a message.
std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
    source::append_escape_debug(out, d.c);
    i += d.length;
  }
  return out;
}

// What zendal-expand adds to the compiler's diagnostic for an error inside a
// format description: a label under the offending bytes (within their first
// line), or where the literal's escapes keep them from being pointed at,
// which item they are in; and the nearest valid spelling of a misspelled word.
void add_detail(Diagnostic& diagnostic, const DescriptionDetail& detail, const source::SourceMap& map) {
  if (detail.range) {
    const std::size_t line_end = map.text().find('\n', detail.range->begin);
    const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(detail.range->end, line_end));
    diagnostic.labels.push_back({{detail.range->begin, end}, detail.message});
  } else {
    diagnostic.children.push_back(
        {"note", "in item " + std::to_string(detail.item) + " of the description, at `" + escaped(detail.written) + "`"});
  }
  if (detail.suggestion) diagnostic.children.push_back({"help", "did you mean `" + std::string(*detail.suggestion) + "`?"});
}

struct Totals {
  bool diagnostics = false;
  bool io_error = false;
  std::vector<std::string> codes;  // of the errors reported, for the compiler's closing note
};

// How diagnostics are drawn.
struct Terminal {
  bool colour;
  std::size_t width;
};

void report(Diagnostic diagnostic, std::string_view macro_path, const source::SourceMap& map,
            const Terminal& terminal) {
  if (!macro_path.empty()) {
    diagnostic.children.push_back({"note", "this error originates in the macro `" + std::string(macro_path) +
                                               "` (in Nightly builds, run with -Z macro-backtrace for more info)"});
  }
  std::cerr << zendal_macros::tools::render(diagnostic, map, terminal.colour, terminal.width);
}

// The lexer's errors that the compiler reports at one of the stages of its run.
void report_lexical(const source::LexResult& lexed, std::initializer_list<source::Stage> stages,
                    const source::SourceMap& map, const Terminal& terminal, Totals& totals) {
  for (const source::LexError& error : lexed.errors) {
    if (std::find(stages.begin(), stages.end(), error.stage) == stages.end()) continue;
    report(error.diagnostic, {}, map, terminal);
    totals.diagnostics = true;
    if (!error.diagnostic.code.empty()) totals.codes.push_back(error.diagnostic.code);
  }
}

void process(const std::string& name, std::string text, const Options& options, const Terminal& terminal,
             Totals& totals) {
  source::SourceMap map(name, std::move(text));
  source::LexResult lexed = source::lex(map);
  report_lexical(lexed, {source::Stage::Lexing, source::Stage::Fatal}, map, terminal, totals);
  if (lexed.stopped()) {
    report_lexical(lexed, {source::Stage::Last}, map, terminal, totals);
    if (options.mode == Mode::Expand) std::cout << map.text();
    return;
  }

  std::uint32_t copied = 0;  // Expand mode: bytes of the text already written
  for (const Invocation& invocation : zendal_macros::tools::find_invocations(lexed.stream, map)) {
    const Outcome outcome = zendal_macros::tools::run(invocation, map, zendal_macros::tools::Keep::Text);
    if (outcome.kind == Outcome::Kind::Error) {
      Diagnostic diagnostic{outcome.text, {outcome.range, {}}, {}, {}};
      if (outcome.detail) add_detail(diagnostic, *outcome.detail, map);
      report(std::move(diagnostic), outcome.originates_in_macro ? invocation.path : "", map, terminal);
      totals.diagnostics = true;
    } else if (outcome.kind == Outcome::Kind::Panic) {
      report({"proc macro panicked: " + outcome.text, {invocation.range, {}}, {}, {}}, invocation.path, map, terminal);
      totals.diagnostics = true;
    }

    if (options.mode == Mode::Json) {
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
    } else if (options.mode == Mode::Expand) {
      std::cout << map.text().substr(copied, invocation.range.begin - copied);
      // An error expands to its compile_error! invocation, which fails to
      // compile just as the input does.
      if (outcome.kind == Outcome::Kind::Panic) {
        std::cout << "::core::compile_error!(\"proc macro panicked\")";
      } else {
        std::cout << (outcome.kind == Outcome::Kind::Expansion ? outcome.text : source::to_string(outcome.expansion));
      }
      copied = invocation.range.end;
    }
  }
  if (options.mode == Mode::Expand) std::cout << map.text().substr(copied);
  report_lexical(lexed, {source::Stage::AfterExpansion, source::Stage::Last}, map, terminal, totals);
}

// The text of `path`, or why it cannot be read.
std::optional<std::string> read_file(const std::string& path, std::string& why) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  std::error_code error;
  if (fs::is_directory(path, error)) {
    why = "is a directory";
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) {
    why = "read error";
    return std::nullopt;
  }
  return std::move(contents).str();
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

bool invoked_as_cargo_subcommand(std::string_view program, std::string_view first_argument) {
  std::string name = fs::path(program).filename().string();
  if (name.ends_with(".exe")) name.erase(name.size() - 4);
  return name == "cargo-zendal-expand" || first_argument == "zendal-expand";
}

int usage_error(const std::string& message) {
  std::cerr << "zendal-expand: " << message << "\n\n" << usage;
  return 2;
}

std::optional<ColourChoice> parse_colour(std::string_view when) {
  if (when == "auto") return ColourChoice::Auto;
  if (when == "always") return ColourChoice::Always;
  if (when == "never") return ColourChoice::Never;
  return std::nullopt;
}

// Reads the command line into `options`; the exit status when the run ends
// there: after the help, the version or a usage error.
std::optional<int> parse_arguments(int argc, const char* const* argv, std::string_view version, Options& options) {
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  options.cargo_subcommand = invoked_as_cargo_subcommand(argc > 0 ? argv[0] : "", arguments.empty() ? "" : arguments[0]);
  if (!arguments.empty() && arguments[0] == "zendal-expand") arguments.erase(arguments.begin());

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--json") {
      options.mode = Mode::Json;
    } else if (argument == "--check") {
      options.mode = Mode::Check;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << usage;
      return 0;
    } else if (argument == "--version" || argument == "-V") {
      std::cout << "zendal-expand " << version << "\n";
      return 0;
    } else if (argument == "--color" || argument.starts_with("--color=")) {
      std::string when;
      if (argument == "--color") {
        if (i + 1 == arguments.size()) return usage_error("--color needs a value: auto, always or never");
        when = arguments[++i];
      } else {
        when = argument.substr(8);
      }
      const std::optional<ColourChoice> choice = parse_colour(when);
      if (!choice) return usage_error("--color takes auto, always or never, not `" + when + "`");
      options.colour = *choice;
    } else if (argument.starts_with("-") && argument != "-") {
      return usage_error("unknown option " + argument);
    } else {
      options.paths.push_back(argument);
    }
  }
  return std::nullopt;
}

// What is read when no path is given: as `cargo zendal-expand --check`, the
// crate's directories that exist (none when this is no crate's root);
// otherwise standard input.
std::vector<std::string> default_paths(const Options& options) {
  if (options.mode != Mode::Check || !options.cargo_subcommand) return {"-"};
  std::vector<std::string> paths;
  for (std::string_view directory : crate_directories) {
    std::error_code error;
    if (fs::is_directory(directory, error)) paths.emplace_back(directory);
  }
  return paths;
}

// The files to read, in order; with --check, the .rs files under each
// directory.
std::vector<std::string> files_to_read(const Options& options) {
  std::vector<std::string> files;
  for (const std::string& path : options.paths) {
    if (options.mode == Mode::Check && path != "-") {
      std::vector<std::string> found = rust_files_under(path);
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(path);
    }
  }
  return files;
}

// The whole run; the exit status.
int run(int argc, const char* const* argv, std::string_view version) {
  Options options;
  if (const std::optional<int> status = parse_arguments(argc, argv, version, options)) return *status;
  if (options.paths.empty()) {
    options.paths = default_paths(options);
    if (options.paths.empty()) {
      std::cerr << "zendal-expand: no src/, tests/, examples/ or benches/ here; run it at a crate's root\n";
      return 2;
    }
  }
  const std::vector<std::string> files = files_to_read(options);

  const Terminal terminal{colour_diagnostics(options.colour), terminal_width()};
  Totals totals;
  for (const std::string& file : files) {
    std::string why;
    std::optional<std::string> text = read_file(file, why);
    if (!text) {
      std::cerr << "zendal-expand: cannot read " << file << ": " << why << "\n";
      totals.io_error = true;
      continue;
    }
    process(file == "-" ? "<stdin>" : file, std::move(*text), options, terminal, totals);
  }
  std::cerr << zendal_macros::tools::explain_codes(totals.codes, terminal.colour);
  return totals.io_error ? 2 : totals.diagnostics ? 1 : 0;
}

}  // namespace

extern "C" int zendal_expand_main(int argc, const char* const* argv, const char* version) noexcept {
  try {
    return run(argc, argv, version);
  } catch (const std::exception& e) {
    std::cerr << "zendal-expand: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zendal-expand: unknown failure\n";
  }
  return 2;
}
