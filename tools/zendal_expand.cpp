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
#include "tools/cfg.hpp"
#include "tools/diagnostic.hpp"
#include "tools/expand.hpp"
#include "tools/output.hpp"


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
                   expansion; it compiles as the input does. The file is
                   laid out by rustfmt when it is on PATH, the expansions
                   alone by zendal-expand otherwise (and for files over
                   256 KiB, or over 8 MiB expanded).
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
  --no-format      Print expansions as the compiler prints tokens, without
                   rustfmt.
  --cfg <SPEC>     Set a configuration option for #[cfg], as rustc's --cfg
                   does: NAME or NAME="VALUE"; repeatable. `test` is set by
                   the place of a file (tests/ and benches/ with it,
                   examples/ without, other files both ways).
                     zendal-expand --check --cfg 'feature="serde"' src/
  --host-cfg <SPEC>
                   One line of `rustc --print cfg`; given at all, these
                   replace the built-in configuration of this host.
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
  bool no_format = false;  // --no-format: expansions in the compiler's layout
  ColourChoice colour = ColourChoice::Auto;
  std::vector<std::string> paths;
  bool cargo_subcommand = false;
  std::vector<std::string> cfg;       // --cfg
  std::vector<std::string> host_cfg;  // --host-cfg
  zendal_macros::tools::Configuration configuration;  // what #[cfg] is evaluated against, from both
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
  bool formatter_noted = false;  // why rustfmt did not lay a file out has been said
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

// Runs one invocation as the mode asks, writing its JSON line, or the text
// `before` it and what replaces it in the expanded text.
Outcome run_invocation(const Invocation& invocation, std::string_view before, const std::string& name,
                       const source::SourceMap& map, const Options& options, source::TextSink& out) {
  namespace tools = zendal_macros::tools;
  switch (options.mode) {
    case Mode::Check: {
      tools::DiscardTokens none;
      return tools::run(invocation, map, none);
    }
    case Mode::Json: return tools::write_json_line(std::cout, name, invocation, map);
    case Mode::Expand: break;
  }
  return tools::write_expansion(out, before, invocation, map,
                                options.no_format ? tools::ExpansionLayout::Compiler : tools::ExpansionLayout::Readable);
}

// Diagnoses one file; in the default mode writes its expanded text to `out`.
// Whether the file lexed without errors (rustfmt fails on one that did not).
bool process(const std::string& name, source::SourceMap& map, const Options& options,
             const Terminal& terminal, Totals& totals, source::TextSink& out) {
  source::LexResult lexed = source::lex(map);
  report_lexical(lexed, {source::Stage::Lexing, source::Stage::Fatal}, map, terminal, totals);
  if (lexed.stopped()) {
    report_lexical(lexed, {source::Stage::Last}, map, terminal, totals);
    if (options.mode == Mode::Expand) out.write(map.text());
    return false;
  }

  const zendal_macros::tools::Resolved resolved = zendal_macros::tools::resolve_invocations(
      lexed.stream, map, zendal_macros::tools::file_context(name, options.configuration));
  std::uint32_t copied = 0;  // Expand mode: bytes of the text already written
  for (const Invocation& invocation : resolved.invocations) {
    const std::string_view before = map.text().substr(copied, invocation.range.begin - copied);
    const Outcome outcome = run_invocation(invocation, before, name, map, options, out);
    copied = invocation.range.end;
    if (outcome.kind == Outcome::Kind::Error) {
      Diagnostic diagnostic{outcome.text, {outcome.range, {}}, {}, {}};
      if (outcome.detail) add_detail(diagnostic, *outcome.detail, map);
      report(std::move(diagnostic), outcome.originates_in_macro ? invocation.path : "", map, terminal);
      totals.diagnostics = true;
    } else if (outcome.kind == Outcome::Kind::Panic) {
      report({"proc macro panicked: " + outcome.text, {invocation.range, {}}, {}, {}}, invocation.path, map, terminal);
      totals.diagnostics = true;
    }
  }
  if (options.mode == Mode::Expand) out.write(map.text().substr(copied));
  report_lexical(lexed, {source::Stage::AfterExpansion, source::Stage::Last}, map, terminal, totals);
  for (const std::string& note : resolved.notes) std::cerr << zendal_macros::tools::render_note(note, terminal.colour);
  return lexed.errors.empty();
}

// rustfmt lays out the expanded text of files up to this size, whose
// expanded text is at most the second; above, and when it fails, the
// built-in layout stands, so that memory stays bounded by the input.
constexpr std::size_t rustfmt_input_limit = std::size_t{256} << 10;
constexpr std::size_t rustfmt_output_limit = std::size_t{8} << 20;

// Says once in a run why rustfmt did not lay a file out.
void formatter_note(const std::string& name, const std::string& why, Totals& totals) {
  if (totals.formatter_noted) return;
  totals.formatter_noted = true;
  std::cerr << "zendal-expand: note: " << why << " for " << name
            << "; its expansions are laid out by zendal-expand's own printer\n";
}

// One file of any mode; in the default mode, its expanded text through
// rustfmt when it is on PATH, the file lexes and is not too long for it.
void process_file(const std::string& name, std::string text, const Options& options, const Terminal& terminal,
                  Totals& totals) {
  source::SourceMap map(name, std::move(text));
  zendal_macros::tools::StreamSink standard_output(std::cout);
  if (options.mode != Mode::Expand || options.no_format) {
    process(name, map, options, terminal, totals, standard_output);
    return;
  }
  if (map.text().size() > rustfmt_input_limit) {
    formatter_note(name, "the file is too long to hand to rustfmt (over 256 KiB)", totals);
    process(name, map, options, terminal, totals, standard_output);
    return;
  }
  zendal_macros::tools::CappedSink held(rustfmt_output_limit, standard_output);
  if (!process(name, map, options, terminal, totals, held)) {
    std::cout << held.text();  // nothing rustfmt could read
    return;
  }
  if (held.overflowed()) return formatter_note(name, "the expanded text is too long to hand to rustfmt (over 8 MiB)", totals);
  std::string why;
  const std::optional<std::string> formatted =
      zendal_macros::tools::run_rustfmt(held.text(), zendal_macros::tools::crate_edition(name), why);
  std::cout << (formatted ? *formatted : held.text());
  if (!formatted && !why.empty()) formatter_note(name, why, totals);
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

// The configuration #[cfg] is evaluated against: the host's (built in, or
// --host-cfg's lines) with --cfg's additions; a usage error for a SPEC that
// is neither NAME nor NAME="VALUE".
std::optional<int> configure(Options& options) {
  using zendal_macros::tools::Configuration;
  options.configuration = options.host_cfg.empty() ? zendal_macros::tools::host_configuration() : Configuration{};
  for (const std::vector<std::string>* specs : {&options.host_cfg, &options.cfg}) {
    for (const std::string& spec : *specs) {
      if (!options.configuration.set_from_spec(spec)) {
        return usage_error("`" + spec + "` is no cfg: NAME or NAME=\"VALUE\"");
      }
    }
  }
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
    } else if (argument == "--no-format") {
      options.no_format = true;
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
    } else if (argument.starts_with("--cfg=") || argument.starts_with("--host-cfg=")) {
      const std::string spec = argument.substr(argument.find('=') + 1);
      (argument.starts_with("--cfg=") ? options.cfg : options.host_cfg).push_back(spec);
    } else if (argument == "--cfg" || argument == "--host-cfg") {
      if (i + 1 == arguments.size()) return usage_error(argument + " needs a value: NAME or NAME=\"VALUE\"");
      (argument == "--cfg" ? options.cfg : options.host_cfg).push_back(arguments[++i]);
    } else if (argument.starts_with("-") && argument != "-") {
      return usage_error("unknown option " + argument);
    } else {
      options.paths.push_back(argument);
    }
  }
  return configure(options);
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
    process_file(file == "-" ? "<stdin>" : file, std::move(*text), options, terminal, totals);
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
