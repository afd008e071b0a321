/*
 * Runs a macro invocation and streams what it expands to, either as one JSON object per line or as
 * Rust source spliced in after the text before it. In both cases `run` pushes into a
 * StreamPrinter, which writes to a TextSink, so output may already have gone out by the time the
 * outcome is known. The printer is finished after an expansion alone, and the JSON string is
 * closed after that. The rest serves readable output: where an invocation sits on its line, which
 * edition its crate has, and a pass through a rustfmt child process.
 */
#include "tools/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if __has_include(<spawn.h>) && __has_include(<sys/wait.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Left undefined when one of the headers is missing; `#if` then reads it as 0 and run_rustfmt
// returns nothing.
#define ZENDAL_CAN_SPAWN 1
extern char** environ;
#endif

#include "source/printer.hpp"

namespace zendal_macros::tools {

namespace {

// Escapes what it is given, as the inside of a JSON string. The opening
// text is written before the first piece, so that a line whose expansion
// fails (the macro then writes nothing) can still take another key.
class JsonStringSink final : public source::TextSink {
 public:
  // The opening is kept as a view, so its text must outlive the sink.
  JsonStringSink(std::ostream& out, std::string_view opening) : out_(out), opening_(opening) {}

  // Even an empty piece opens the string. For `a"b` the loop writes `a`, then `\"`, and the last
  // write adds `b`.
  void write(std::string_view text) override {
    begin();
    // Runs of bytes that need no escape are written whole.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Unsigned, since a signed char would put the bytes of UTF-8 sequences below 0x20; they pass
      // through unescaped.
      const auto c = static_cast<unsigned char>(text[at]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.write(text.data() + plain, static_cast<std::streamsize>(at - plain));
      escape(c);
      plain = at + 1;
    }
    out_.write(text.data() + plain, static_cast<std::streamsize>(text.size() - plain));
  }
  void begin() {
    if (begun_) return;
    begun_ = true;
    out_ << opening_ << '"';
  }
  // Opens the string first if nothing was written, so an empty expansion gives `""`. A second call
  // would add a stray quote.
  void end() {
    begin();
    out_ << '"';
  }
  bool begun() const { return begun_; }

 private:
  // A byte below 0x20, a quote or a backslash.
  void escape(unsigned char c) {
    switch (c) {
      case '"': out_ << "\\\""; return;
      case '\\': out_ << "\\\\"; return;
      case '\n': out_ << "\\n"; return;
      case '\r': out_ << "\\r"; return;
      case '\t': out_ << "\\t"; return;
      default: break;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    out_ << escape;
  }

  std::ostream& out_;
  std::string_view opening_;
  bool begun_ = false;
};

// The value of `key = "value"` on a manifest line, if it is that key's line.
std::optional<std::string> manifest_value(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  const std::size_t equals = line.find_first_not_of(" \t");
  // Also turns away longer keys that begin with `key`: in `edition.workspace = true` the next
  // character is `.`, not `=`.
  if (equals == std::string_view::npos || line[equals] != '=') return std::nullopt;
  const std::size_t open = line.find('"', equals);
  const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(open + 1, close - open - 1));
}

struct ManifestEdition {
  bool package = false;            // it has a [package] table
  bool inherits = false;           // `edition.workspace = true` there
  std::optional<std::string> own;  // [package]'s edition
  std::optional<std::string> workspace;  // [workspace.package]'s edition
};

// What a manifest says of the edition, read line by line: its tables'
// headers and their `edition` keys.
ManifestEdition read_manifest(const std::filesystem::path& path) {
  ManifestEdition found;
  // A manifest that cannot be opened yields no lines, and so a result with nothing set.
  std::ifstream file(path);
  std::string table;
  for (std::string line; std::getline(file, line);) {
    std::string_view text = line;
    // On a blank line the search gives npos, which `min` brings down to the line's length.
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (text.starts_with('[')) {
      // The brackets stay in the name and what follows `]` is dropped. `[[bin]]` is kept as
      // `[[bin]`, which matches neither table below, so its keys are ignored.
      table = std::string(text.substr(0, text.find(']') + 1));
      found.package = found.package || table == "[package]";
      continue;
    }
    if (table == "[package]") {
      if (std::optional<std::string> value = manifest_value(text, "edition")) found.own = value;
      if (text.starts_with("edition.workspace") || text.starts_with("edition = { workspace")) found.inherits = true;
    } else if (table == "[workspace.package]") {
      if (std::optional<std::string> value = manifest_value(text, "edition")) found.workspace = value;
    }
  }
  return found;
}

}  // namespace

// Holds text up to the limit, then hands everything to the overflow sink in its original order.
// With a limit of 10 and 6 bytes held, a piece of 5 sends on the 6, then the 5, and later pieces
// go straight through.
void CappedSink::write(std::string_view text) {
  if (overflowed_) return overflow_.write(text);
  if (text_.size() + text.size() <= limit_) {
    text_ += text;
    return;
  }
  overflowed_ = true;
  overflow_.write(text_);
  // Swapping with an empty string releases the buffer, where `clear` may keep its capacity.
  std::string().swap(text_);
  overflow_.write(text);
}

void write_json_string(std::ostream& out, std::string_view text) {
  JsonStringSink sink(out, "");
  sink.write(text);
  sink.end();
}

Outcome write_json_line(std::ostream& out, std::string_view file, const Invocation& invocation,
                        const source::SourceMap& map) {
  out << "{\"file\": ";
  write_json_string(out, file);
  out << ", \"macro\": ";
  write_json_string(out, invocation.macro);
  out << ", \"span\": [" << invocation.range.begin << ", " << invocation.range.end << "], ";
  // The key waits in the sink until the first write, so an error before any output leaves no
  // `expansion` key on the line.
  JsonStringSink expansion(out, "\"expansion\": ");
  Outcome outcome;
  {
    source::StreamPrinter printer(expansion);
    outcome = run(invocation, map, printer);
    if (outcome.kind == Outcome::Kind::Expansion) std::move(printer).finish();
  }
  // A panic after part of an expansion still ends its string.
  if (expansion.begun() || outcome.kind == Outcome::Kind::Expansion) expansion.end();
  // The span already ended with a comma, so another is needed just when a partial expansion stands
  // before the error or panic.
  if (expansion.begun() && outcome.kind != Outcome::Kind::Expansion) out << ", ";
  switch (outcome.kind) {
    case Outcome::Kind::Expansion: break;
    case Outcome::Kind::Error:
      out << "\"error\": {\"message\": ";
      write_json_string(out, outcome.text);
      out << ", \"span\": [" << outcome.range.begin << ", " << outcome.range.end << "]}";
      break;
    case Outcome::Kind::Panic:
      out << "\"panic\": ";
      write_json_string(out, outcome.text);
      break;
  }
  out << "}\n";
  return outcome;
}

// Measures the line around `range` in columns: what stands before it, the indentation, and what
// must stay on the line after it.
source::Placement placement_of(const source::SourceMap& map, source::ByteRange range) {
  const std::string_view text = map.text();
  // The start of the text is taken apart because `begin - 1` would wrap around at 0.
  const std::size_t line_start = range.begin == 0 ? 0 : text.rfind('\n', range.begin - 1) + 1;  // npos + 1 is 0
  const std::size_t line_end = std::min(text.find('\n', range.end), text.size());
  const auto columns = [](std::string_view piece) {
    return static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), [](char c) {
      // Continuation bytes of UTF-8 are skipped, so `é` counts as one column, not two.
      return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
  };
  // A tab of the indentation takes 4 columns, as the formatter writes it.
  std::size_t indent = 0;
  std::size_t tabs = 0;
  for (std::size_t at = line_start; at < range.begin && (text[at] == ' ' || text[at] == '\t'); ++at) {
    indent += text[at] == '\t' ? 4 : 1;
    tabs += text[at] == '\t' ? 1 : 0;
  }
  // What follows on the line up to where the formatter may break it: the
  // first `,` or `;`, a comment left out.
  std::string_view rest = text.substr(range.end, line_end - range.end);
  rest = rest.substr(0, rest.find("//"));
  const std::size_t stop = rest.find_first_of(",;");
  if (stop != std::string_view::npos) rest = rest.substr(0, stop + 1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
  // `columns` has counted a tab as 1, so 3 more are added for each of the indentation. Two tabs
  // and `x = ` give 6 + 6 = 12 columns, with an indent of 8.
  source::Placement placement{columns(text.substr(line_start, range.begin - line_start)) + 3 * tabs, indent,
                              columns(rest)};
  // After `=` (not `==`, `<=`, `+=` ...) the formatter may start the next line.
  const std::string_view before = text.substr(line_start, range.begin - line_start);
  const std::size_t last = before.find_last_not_of(" \t");
  if (last != std::string_view::npos && before[last] == '=' &&
      (last == 0 || std::string_view("=!<>+-*/%^&|").find(before[last - 1]) == std::string_view::npos)) {
    // Set even when no blank follows the `=`: an empty gap still marks an assignment, unlike no
    // gap at all. `let x = ` gives one space.
    placement.gap = std::string(before.substr(last + 1));
  }
  return placement;
}

Outcome write_expansion(source::TextSink& out, std::string_view before, const Invocation& invocation,
                        const source::SourceMap& map, ExpansionLayout layout) {
  const source::Placement placement = placement_of(map, invocation.range);
  // The blanks after an assignment's `=` are the readable layout's to write.
  const std::size_t gap = layout == ExpansionLayout::Readable && placement.gap ? placement.gap->size() : 0;
  // `let d = ` is written as `let d =` in the readable layout. The `min` keeps the length from
  // wrapping when `before` is shorter than the gap.
  out.write(before.substr(0, before.size() - std::min(gap, before.size())));
  auto printer = [&] {
    if (layout == ExpansionLayout::Compiler) return source::StreamPrinter(out);
    return source::StreamPrinter(out, placement);
  };
  // The error branch makes a second printer from the same placement, so its tokens are laid out
  // from the invocation's start and not after whatever this one received.
  source::StreamPrinter expansion = printer();
  const Outcome outcome = run(invocation, map, expansion);
  if (outcome.kind == Outcome::Kind::Expansion) {
    std::move(expansion).finish();
  } else if (outcome.kind == Outcome::Kind::Error) {
    // An error expands to its compile_error! invocation, which fails to
    // compile just as the input does.
    source::StreamPrinter error = printer();
    for (const proc_macro::TokenTree& tree : outcome.expansion) error.push(tree);
    std::move(error).finish();
  } else {
    out.write("::core::compile_error!(\"proc macro panicked\")");
  }
  return outcome;
}

// Climbs from the file's folder to the nearest manifest with a [package] table. If that one
// inherits its edition, the climb goes on to a [workspace.package] edition further up:
// `crates/a/Cargo.toml` may get its answer from the root `Cargo.toml`.
std::string crate_edition(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A relative path would run out of parents before reaching the folders above the working
  // directory.
  fs::path directory = fs::absolute(fs::path(path), error).parent_path();
  if (error) return "2021";
  bool inherits = false;
  for (; !directory.empty(); directory = directory.parent_path()) {
    const fs::path manifest = directory / "Cargo.toml";
    if (fs::is_regular_file(manifest, error)) {  // a missing one sets `error` too
      const ManifestEdition found = read_manifest(manifest);
      if (inherits && found.workspace) return *found.workspace;
      if (!inherits && found.package) {
        if (found.own) return *found.own;
        // Cargo takes a package without an edition as 2015.
        if (!found.inherits) return "2015";
        inherits = true;
      }
    }
    // The root is its own parent, so the loop's condition would not end the climb there.
    if (directory == directory.parent_path()) break;
  }
  return "2021";
}

// On failure `why` tells two cases apart: empty when rustfmt could not be started, filled when
// something went wrong on the way.
std::optional<std::string> run_rustfmt(std::string_view text, std::string_view edition, std::string& why) {
  why.clear();
#if ZENDAL_CAN_SPAWN
  // Input comes from a file, not a second pipe: with two pipes, parent and child could each block
  // on a full one, waiting for the other.
  std::FILE* input = std::tmpfile();
  if (input == nullptr) {
    why = "no temporary file for its input";
    return std::nullopt;
  }
  // The child reads the descriptor, not this stream's buffer, so the text must be flushed first.
  const bool written = std::fwrite(text.data(), 1, text.size(), input) == text.size() && std::fflush(input) == 0;
  // The child's duplicate shares the file offset, and without this it would start reading at the
  // end.
  std::rewind(input);
  int output[2];
  if (!written || pipe(output) != 0) {
    std::fclose(input);
    why = "its input could not be written";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(input), 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  // A string_view need not end in a null, which the argument list requires.
  const std::string edition_text(edition);
  const char* arguments[] = {"rustfmt", "--edition", edition_text.c_str(), "--emit", "stdout", nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, "rustfmt", &actions, nullptr, const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds the write end, the read loop below would not see the end of the
  // output.
  close(output[1]);
  std::fclose(input);
  std::string formatted;
  if (spawned == 0) {
    char buffer[65536];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) formatted.append(buffer, static_cast<std::size_t>(got));
      if (got < 0 && errno != EINTR) break;
    }
  }
  close(output[0]);
  if (spawned != 0) return std::nullopt;  // no rustfmt on PATH
  int status = 0;
  // Reaps the child, trying again when a signal interrupts the wait.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Some implementations of posix_spawnp report a failed exec as exit status 127, so this counts
  // as rustfmt not found and leaves `why` empty.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = WIFEXITED(status) ? "rustfmt exited with status " + std::to_string(WEXITSTATUS(status))
                            : std::string("rustfmt was killed");
    return std::nullopt;
  }
  return formatted;
#else
  (void)text;
  (void)edition;
  return std::nullopt;
#endif
}

}  // namespace zendal_macros::tools
