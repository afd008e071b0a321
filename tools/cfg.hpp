// Conditional compilation as the compiler decides it: a configuration (the
// names and `name = "value"` pairs that are set), the `cfg` predicates over
// it, and what the attributes in front of an element leave of it once
// `cfg_attr` is expanded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proc_macro/token_stream.hpp"

namespace zendal_macros::tools {

// What `cfg` predicates are evaluated against: what `rustc --print cfg`
// prints, with `--cfg`'s additions. A name may be set alone (`unix`) and
// with any number of values (`feature = "a"`, `feature = "b"`).
class Configuration {
 public:
  void set(std::string_view name, std::optional<std::string_view> value = std::nullopt);
  // `NAME` or `NAME="VALUE"`, as rustc's `--cfg` takes it and `rustc --print
  // cfg` prints it (spaces around `=` allowed, the value a string literal).
  // False, and nothing set, when `setting` is neither.
  bool set_from_text(std::string_view setting);

  bool has(std::string_view name) const noexcept;
  bool has(std::string_view name, std::string_view value) const noexcept;

  friend bool operator==(const Configuration&, const Configuration&) = default;

 private:
  using Entry = std::pair<std::string, std::optional<std::string>>;
  std::vector<Entry> entries_;  // sorted, no duplicates
};

// What this build of the tool knows of its host, as `rustc --print cfg`
// prints it there (`debug_assertions` as cargo's dev profile has it): the
// fallback when the configuration is not handed over.
Configuration host_configuration();

// How cargo compiles a file: without `cfg(test)` (`cargo build`, examples),
// with it (`cargo test` for `tests/`, `cargo bench` for `benches/`), or both
// (a library or binary, which `cargo build` and `cargo test` both compile).
enum class TestBuild : std::uint8_t { Without, With, Both };

// The configurations `base` stands for under `test`: one, or with and
// without `test` (one if `base` sets `test` itself).
std::vector<Configuration> test_configurations(const Configuration& base, TestBuild test);

// What `#[cfg(...)]`, `#[cfg_attr(...)]` and the attributes they bring
// leave of an element in a configuration.
struct AttributeEffect {
  bool on = true;             // every `cfg` among them holds
  bool macro_use = false;     // `#[macro_use]` is among them
  bool macro_export = false;  // `#[macro_export]` is among them
  std::optional<std::string> path;  // `#[path = "..."]`'s value, the last one if several
};

// Adds to `effect` what the attribute whose bracket group holds `contents`
// (`cfg(...)`, `cfg_attr(...)`, anything else) means in `configuration`.
// What the compiler refuses it treats as the compiler does after reporting
// it: a `cfg` it cannot read keeps the element, `all` and `any` leave out
// an operand whose meaning is refused, and a `cfg_attr` whose predicate is
// no meta item drops the element. A predicate nested too deeply to read
// keeps the element.
void apply_attribute(std::span<const proc_macro::TokenTree> contents, const Configuration& configuration,
                     AttributeEffect& effect);

}  // namespace zendal_macros::tools
