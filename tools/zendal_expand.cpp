// zendal-expand: runs the six macros over Rust source files without the
// compiler. `usage` below says how; the exit status is 0 when every
// invocation expands, 1 after any diagnostic, 2 on a usage or I/O error.
//
// Installed as `cargo-zendal-expand`, it is the cargo subcommand
// `cargo zendal-expand`, which cargo runs with `zendal-expand` as its first
// argument; the Rust side (cli/) then asks cargo for the crates and hands
// their roots over as `--crate`, with their configuration.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "tools/json_diagnostic.hpp"
#include "tools/names.hpp"
#include "tools/output.hpp"


namespace {

namespace fs = std::filesystem;
using zendal_macros::tools::DescriptionDetail;
using zendal_macros::tools::Diagnostic;
using zendal_macros::tools::Invocation;
using zendal_macros::tools::json_string;
using zendal_macros::tools::Outcome;

enum class Mode { Expand, Json, Check };

constexpr std::string_view usage = R"(Usage: zendal-expand [MODE] [OPTIONS] [FILE ...]
       cargo zendal-expand [MODE] [OPTIONS] [CARGO OPTIONS] [FILE ...]

Runs the zendal macros (date!, time!, offset!, datetime!, utc_datetime!,
format_description!) over Rust source without the compiler. With no FILE, or
with -, reads standard input.

Modes (one at most):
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
  --check          Print only diagnostics, as the compiler prints them;
                   directories are searched for .rs files, leaving out
                   target/ and hidden folders.
                     zendal-expand --check src/

Options:
  --message-format <FMT>
                   human [default], or json: each diagnostic one line of the
                   compiler's JSON diagnostics on stdout (implies --check).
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
  --crate <KIND>:<FILE>
                   A crate root that cargo builds as KIND (lib, bin, test,
                   bench or example), checked with the module files that its
                   `mod` items reach; repeatable.
  --color <WHEN>   Colour diagnostics: auto (on a terminal, unless NO_COLOR
                   is set), always or never. [default: auto]
  -h, --help       Print this help.
  -V, --version    Print the version.
  --               End the options: what follows are FILEs.

Cargo options: as `cargo zendal-expand`, --check or --json with no FILE
checks the crates cargo would build here (found as cargo finds them, with
their features and `rustc --print cfg`), with paths as cargo prints them.
  --manifest-path <PATH>  -p, --package <NAME>  --workspace
  --features <FEATURES>   --all-features        --no-default-features
                     cargo zendal-expand --check -p app --features serde

Exit status: 0 when every invocation expands, 1 after any diagnostic, 2 on a
usage or I/O error.
)";

enum class ColourChoice { Auto, Always, Never };

// A file that cargo hands the compiler, and how it builds it.
struct CrateRoot {
  std::string path;
  zendal_macros::tools::TestBuild test;
};

struct Options {
  Mode mode = Mode::Expand;
  bool json_diagnostics = false;  // --message-format=json
  bool no_format = false;  // --no-format: expansions in the compiler's layout
  ColourChoice colour = ColourChoice::Auto;
  std::vector<std::string> paths;
  std::vector<CrateRoot> crates;  // --crate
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

// Where and how diagnostics go: none with --json (its lines say it all), the
// compiler's human layout on stderr, or its JSON lines on stdout.
struct Output {
  enum class Form { None, Human, Json };
  Form form;
  bool colour;
  std::size_t width;
};

Output::Form diagnostic_form(const Options& options) {
  if (options.mode == Mode::Json) return Output::Form::None;
  return options.json_diagnostics ? Output::Form::Json : Output::Form::Human;
}

// `macro` is the invocation whose expansion reported it, if one did: the
// compiler then adds a note naming the macro.
void report(Diagnostic diagnostic, const Invocation* macro, const source::SourceMap& map, const Output& output) {
  if (output.form == Output::Form::None) return;
  const Diagnostic as_reported = diagnostic;
  if (macro != nullptr) {
    diagnostic.children.push_back({"note", "this error originates in the macro `" + macro->path +
                                               "` (in Nightly builds, run with -Z macro-backtrace for more info)"});
  }
  if (output.form == Output::Form::Human) {
    std::cerr << zendal_macros::tools::render(diagnostic, map, output.colour, output.width);
    return;
  }
  std::optional<zendal_macros::tools::MacroExpansion> expansion;
  if (macro != nullptr) expansion = zendal_macros::tools::MacroExpansion{macro->path, macro->range};
  std::cout << zendal_macros::tools::json_diagnostic(as_reported, map, expansion,
                                                     zendal_macros::tools::render(diagnostic, map, false));
}

// A note of the tool's own, with no place in the text.
void report_note(std::string_view note, const Output& output) {
  if (output.form == Output::Form::Human) std::cerr << zendal_macros::tools::render_note(note, output.colour);
  if (output.form == Output::Form::Json) {
    std::cout << zendal_macros::tools::json_message("note", note, zendal_macros::tools::render_note(note, false));
  }
}

// The compiler's closing pointer to `rustc --explain`, one message per line.
void report_codes(const std::vector<std::string>& codes, const Output& output) {
  if (output.form == Output::Form::Human) std::cerr << zendal_macros::tools::explain_codes(codes, output.colour);
  if (output.form != Output::Form::Json) return;
  std::istringstream lines(zendal_macros::tools::explain_codes(codes, false));
  for (std::string line; std::getline(lines, line);) {
    std::cout << zendal_macros::tools::json_message("failure-note", line, line + "\n");
  }
}

// The lexer's errors that the compiler reports at one of the stages of its run.
void report_lexical(const source::LexResult& lexed, std::initializer_list<source::Stage> stages,
                    const source::SourceMap& map, const Output& output, Totals& totals) {
  for (const source::LexError& error : lexed.errors) {
    if (std::find(stages.begin(), stages.end(), error.stage) == stages.end()) continue;
    report(error.diagnostic, nullptr, map, output);
    totals.diagnostics = true;
    if (!error.diagnostic.code.empty()) totals.codes.push_back(error.diagnostic.code);
  }
}

using Modules = std::vector<std::pair<zendal_macros::tools::ModuleDeclaration, std::vector<zendal_macros::tools::Configuration>>>;

// Reads the files of the `mod x;` declarations among `modules` that stand
// before `up_to` and were not read yet.
using ReachModules = std::function<void(const Modules& modules, std::uint32_t up_to)>;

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

// What a file's run leaves: whether it lexed without errors (rustfmt fails
// on one that did not), and in the default mode its `mod x;` declarations,
// whose files come after its text.
struct FileRun {
  bool lexed_cleanly = false;
  Modules modules;
};

// Runs the macros over one file compiled as `context` says; in the default
// mode writes its expanded text to `out`. The compiler expands a module
// file's invocations where its `mod x;` stands among the file's own: `reach`
// reads them there in the other modes.
FileRun process(const std::string& name, source::SourceMap& map, const Options& options,
                const zendal_macros::tools::FileContext& context, const Output& output, Totals& totals,
                const ReachModules& reach, source::TextSink& out) {
  source::LexResult lexed = source::lex(map);
  report_lexical(lexed, {source::Stage::Lexing, source::Stage::Fatal}, map, output, totals);
  if (lexed.stopped()) {
    report_lexical(lexed, {source::Stage::Last}, map, output, totals);
    if (options.mode == Mode::Expand) out.write(map.text());
    return {};
  }

  zendal_macros::tools::Resolved resolved = zendal_macros::tools::resolve_invocations(lexed.stream, map, context);
  std::uint32_t copied = 0;  // Expand mode: bytes of the text already written
  for (const Invocation& invocation : resolved.invocations) {
    if (options.mode != Mode::Expand) reach(resolved.modules, invocation.range.begin);
    const std::string_view before = map.text().substr(copied, invocation.range.begin - copied);
    const Outcome outcome = run_invocation(invocation, before, name, map, options, out);
    copied = invocation.range.end;
    if (outcome.kind == Outcome::Kind::Error) {
      Diagnostic diagnostic{outcome.text, {outcome.range, {}}, {}, {}};
      if (outcome.detail) add_detail(diagnostic, *outcome.detail, map);
      report(std::move(diagnostic), outcome.originates_in_macro ? &invocation : nullptr, map, output);
      totals.diagnostics = true;
    } else if (outcome.kind == Outcome::Kind::Panic) {
      report({"proc macro panicked: " + outcome.text, {invocation.range, {}}, {}, {}}, &invocation, map, output);
      totals.diagnostics = true;
    }
  }
  if (options.mode == Mode::Expand) out.write(map.text().substr(copied));
  if (options.mode != Mode::Expand) reach(resolved.modules, UINT32_MAX);
  report_lexical(lexed, {source::Stage::AfterExpansion, source::Stage::Last}, map, output, totals);
  for (const std::string& note : resolved.notes) report_note(note, output);
  FileRun run{lexed.errors.empty(), {}};
  if (options.mode == Mode::Expand) run.modules = std::move(resolved.modules);
  return run;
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
// Returns the module declarations whose files follow its text.
Modules process_file(const std::string& name, std::string text, const Options& options,
                     const zendal_macros::tools::FileContext& context, const Output& output, Totals& totals,
                     const ReachModules& reach) {
  source::SourceMap map(name, std::move(text));
  zendal_macros::tools::StreamSink standard_output(std::cout);
  const auto run_to = [&](source::TextSink& out) { return process(name, map, options, context, output, totals, reach, out); };
  if (options.mode != Mode::Expand || options.no_format) return run_to(standard_output).modules;
  if (map.text().size() > rustfmt_input_limit) {
    formatter_note(name, "the file is too long to hand to rustfmt (over 256 KiB)", totals);
    return run_to(standard_output).modules;
  }
  zendal_macros::tools::CappedSink held(rustfmt_output_limit, standard_output);
  FileRun run = run_to(held);
  if (!run.lexed_cleanly) {
    std::cout << held.text();  // nothing rustfmt could read
    return std::move(run.modules);
  }
  if (held.overflowed()) {
    formatter_note(name, "the expanded text is too long to hand to rustfmt (over 8 MiB)", totals);
    return std::move(run.modules);
  }
  std::string why;
  const std::optional<std::string> formatted =
      zendal_macros::tools::run_rustfmt(held.text(), zendal_macros::tools::crate_edition(name), why);
  std::cout << (formatted ? *formatted : held.text());
  if (!formatted && !why.empty()) formatter_note(name, why, totals);
  return std::move(run.modules);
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

// --check: the .rs files under a directory, in a stable order, leaving out
// build output (target/) and hidden folders (.git/); named as the compiler
// would name them (`src/main.rs` under `.`).
std::vector<std::string> rust_files_under(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return {path};
  std::vector<std::string> files;
  fs::recursive_directory_iterator entries(path, fs::directory_options::skip_permission_denied, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error)) {
      if (name == "target" || name.starts_with('.')) entries.disable_recursion_pending();
    } else if (entry.is_regular_file(error) && entry.path().extension() == ".rs") {
      files.push_back(entry.path().lexically_normal().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool invoked_as_cargo_subcommand(std::string_view program, std::string_view first_argument) {
  std::string name = fs::path(program).filename().string();
  if (name.ends_with(".exe")) name.erase(name.size() - 4);
  return name == "cargo-zendal-expand" || first_argument == "zendal-expand";
}

// A usage error in the form of cargo's and clap's: one line, where to read more.
int usage_error(const Options& options, const std::string& message) {
  std::cerr << "error: " << message << "\n\nUsage: " << (options.cargo_subcommand ? "cargo " : "")
            << "zendal-expand [MODE] [OPTIONS] [FILE ...]\n\nFor more information, try '--help'.\n";
  return 2;
}

std::optional<ColourChoice> parse_colour(std::string_view when) {
  if (when == "auto") return ColourChoice::Auto;
  if (when == "always") return ColourChoice::Always;
  if (when == "never") return ColourChoice::Never;
  return std::nullopt;
}

// `KIND:FILE`, KIND being a cargo target kind.
std::optional<CrateRoot> parse_crate(std::string_view text) {
  using zendal_macros::tools::TestBuild;
  static constexpr std::pair<std::string_view, TestBuild> kinds[] = {
      {"lib", TestBuild::Both}, {"bin", TestBuild::Both}, {"test", TestBuild::With},
      {"bench", TestBuild::With}, {"example", TestBuild::Without}};
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  for (const auto& [kind, test] : kinds) {
    if (text.substr(0, colon) == kind) return CrateRoot{std::string(text.substr(colon + 1)), test};
  }
  return std::nullopt;
}

// The configuration #[cfg] is evaluated against: the host's (built in, or
// --host-cfg's lines) with --cfg's additions; a usage error for a value that
// is neither NAME nor NAME="VALUE".
std::optional<int> configure(Options& options) {
  using zendal_macros::tools::Configuration;
  options.configuration = options.host_cfg.empty() ? zendal_macros::tools::host_configuration() : Configuration{};
  for (const auto& [settings, option] : {std::pair{&options.host_cfg, "--host-cfg"}, std::pair{&options.cfg, "--cfg"}}) {
    for (const std::string& setting : *settings) {
      if (!options.configuration.set_from_text(setting)) {
        return usage_error(options, "invalid value '" + setting + "' for '" + option + " <SPEC>': NAME or NAME=\"VALUE\"");
      }
    }
  }
  return std::nullopt;
}

// The options that take a value, `--name VALUE` or `--name=VALUE`.
struct ValueOption {
  std::string_view name;
  std::string_view value;  // as the help names it
};
constexpr ValueOption value_options[] = {{"--color", "<WHEN>"},
                                         {"--cfg", "<SPEC>"},
                                         {"--host-cfg", "<SPEC>"},
                                         {"--crate", "<KIND>:<FILE>"},
                                         {"--message-format", "<FMT>"}};

// Sets the mode `flag` asks for; an error's message when another was asked already.
std::optional<std::string> set_mode(Options& options, Mode mode, std::string_view flag, std::string& mode_flag) {
  if (!mode_flag.empty() && mode_flag != flag) {
    return "the argument '" + std::string(flag) + "' cannot be used with '" + mode_flag + "'";
  }
  mode_flag = flag;
  options.mode = mode;
  return std::nullopt;
}

// Applies one option that takes a value; an error's message when the value is wrong.
std::optional<std::string> apply_value(Options& options, const ValueOption& option, const std::string& value,
                                       std::string& mode_flag) {
  const std::string invalid = "invalid value '" + value + "' for '" + std::string(option.name) + " " +
                              std::string(option.value) + "'";
  if (option.name == "--color") {
    const std::optional<ColourChoice> choice = parse_colour(value);
    if (!choice) return invalid + " (possible values: auto, always, never)";
    options.colour = *choice;
  } else if (option.name == "--cfg" || option.name == "--host-cfg") {
    (option.name == "--cfg" ? options.cfg : options.host_cfg).push_back(value);
  } else if (option.name == "--crate") {
    const std::optional<CrateRoot> root = parse_crate(value);
    if (!root) return invalid + " (KIND is lib, bin, test, bench or example)";
    options.crates.push_back(*root);
  } else if (value == "json") {
    options.json_diagnostics = true;
    if (options.mode == Mode::Json) return "the argument '--message-format <FMT>' cannot be used with '--json'";
    return set_mode(options, Mode::Check, mode_flag.empty() ? "--check" : mode_flag, mode_flag);
  } else if (value != "human") {
    return invalid + " (possible values: human, json)";
  }
  return std::nullopt;
}

// One option at arguments[i] (`i` moves past its value); the exit status
// when the run ends there, `usage_message` set for a usage error.
std::optional<int> apply_option(const std::vector<std::string>& arguments, std::size_t& i, std::string_view version,
                                Options& options, std::string& mode_flag, std::string& usage_message) {
  const std::string& argument = arguments[i];
  if (argument == "--help" || argument == "-h") {
    std::cout << usage;
    return 0;
  }
  if (argument == "--version" || argument == "-V") {
    std::cout << "zendal-expand " << version << "\n";
    return 0;
  }
  std::optional<std::string> error;
  if (argument == "--json" || argument == "--check") {
    error = options.json_diagnostics && argument == "--json"
                ? "the argument '--json' cannot be used with '--message-format <FMT>'"
                : set_mode(options, argument == "--json" ? Mode::Json : Mode::Check, argument, mode_flag);
  } else if (argument == "--no-format") {
    options.no_format = true;
  } else {
    const auto named = [&](const ValueOption& option) {
      return argument == option.name || argument.starts_with(std::string(option.name) + "=");
    };
    const ValueOption* option = std::find_if(std::begin(value_options), std::end(value_options), named);
    if (option == std::end(value_options)) {
      error = "unexpected argument '" + argument + "' found";
    } else if (argument.size() > option->name.size()) {
      error = apply_value(options, *option, argument.substr(option->name.size() + 1), mode_flag);
    } else if (i + 1 == arguments.size()) {
      error = "a value is required for '" + std::string(option->name) + " " + std::string(option->value) +
              "' but none was supplied";
    } else {
      error = apply_value(options, *option, arguments[++i], mode_flag);
    }
  }
  if (!error) return std::nullopt;
  usage_message = *error;
  return 2;
}

// Reads the command line into `options`; the exit status when the run ends
// there: after the help, the version or a usage error.
std::optional<int> parse_arguments(int argc, const char* const* argv, std::string_view version, Options& options) {
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  options.cargo_subcommand = invoked_as_cargo_subcommand(argc > 0 ? argv[0] : "", arguments.empty() ? "" : arguments[0]);
  if (!arguments.empty() && arguments[0] == "zendal-expand") arguments.erase(arguments.begin());

  std::string mode_flag;  // the flag that chose the mode, if one did
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument == "-" || !argument.starts_with("-")) {
      options.paths.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else {
      std::string usage_message;
      if (const std::optional<int> status = apply_option(arguments, i, version, options, mode_flag, usage_message)) {
        return usage_message.empty() ? *status : usage_error(options, usage_message);
      }
    }
  }
  return configure(options);
}

// A file to read, and how the compiler compiles it.
struct Pending {
  std::string path;
  zendal_macros::tools::FileContext context;
  std::optional<zendal_macros::tools::ModuleFile> module;  // set: its `mod x;` files are read too
};

// The files to read first, in order: each path (with --check, the .rs files
// under a directory) by its place in cargo's layout, then each crate root.
std::vector<Pending> files_to_read(const Options& options) {
  std::vector<Pending> files;
  for (const std::string& path : options.paths) {
    const std::vector<std::string> found =
        options.mode == Mode::Check && path != "-" ? rust_files_under(path) : std::vector<std::string>{path};
    for (const std::string& file : found) {
      files.push_back({file, zendal_macros::tools::file_context(file, options.configuration), std::nullopt});
    }
  }
  for (const CrateRoot& root : options.crates) {
    files.push_back({root.path,
                     {zendal_macros::tools::FileRole::CrateRoot,
                      zendal_macros::tools::test_configurations(options.configuration, root.test)},
                     zendal_macros::tools::ModuleFile{root.path, true}});
  }
  return files;
}

// The file of a `mod x;` declared in `parent`, if it exists: the first of
// the places the compiler looks at.
std::optional<Pending> module_file(const zendal_macros::tools::ModuleFile& parent,
                                   const zendal_macros::tools::ModuleDeclaration& declaration,
                                   std::vector<zendal_macros::tools::Configuration> configurations) {
  for (zendal_macros::tools::ModuleFile& candidate : zendal_macros::tools::module_file_candidates(parent, declaration)) {
    std::error_code error;
    if (!fs::is_regular_file(candidate.path, error)) continue;
    std::string path = candidate.path;
    return Pending{std::move(path), {zendal_macros::tools::FileRole::Module, std::move(configurations)},
                   std::move(candidate)};
  }
  return std::nullopt;
}

// A run over many files: each file once, module files where the compiler reaches them.
class Reader {
 public:
  Reader(const Options& options, const Output& output, Totals& totals)
      : options_(options), output_(output), totals_(totals) {}

  void read(const Pending& file) {
    if (file.module && std::find(seen_.begin(), seen_.end(), file.path) != seen_.end()) return;
    seen_.push_back(file.path);
    std::string why;
    std::optional<std::string> text = read_file(file.path, why);
    if (!text) {
      std::cerr << "zendal-expand: cannot read " << file.path << ": " << why << "\n";
      totals_.io_error = true;
      return;
    }
    std::size_t reached = 0;  // of the file's module declarations
    const ReachModules reach = [&](const Modules& modules, std::uint32_t up_to) {
      for (; file.module && reached < modules.size() && modules[reached].first.at < up_to; ++reached) {
        const auto& [declaration, configurations] = modules[reached];
        if (std::optional<Pending> child = module_file(*file.module, declaration, configurations)) read(*child);
      }
    };
    const Modules after = process_file(file.path == "-" ? "<stdin>" : file.path, std::move(*text), options_,
                                       file.context, output_, totals_, reach);
    reach(after, UINT32_MAX);
  }

 private:
  const Options& options_;
  const Output& output_;
  Totals& totals_;
  std::vector<std::string> seen_;
};

// The whole run; the exit status.
int run(int argc, const char* const* argv, std::string_view version) {
  Options options;
  if (const std::optional<int> status = parse_arguments(argc, argv, version, options)) return *status;
  if (options.paths.empty() && options.crates.empty()) options.paths = {"-"};
  const Output output{diagnostic_form(options), colour_diagnostics(options.colour), terminal_width()};
  Totals totals;
  Reader reader(options, output, totals);
  for (const Pending& file : files_to_read(options)) reader.read(file);
  report_codes(totals.codes, output);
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
