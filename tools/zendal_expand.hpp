// zendal-expand's entry, called by the C++ executable's `main` and by the Rust
// binaries that `cargo install` builds. Nothing unwinds across it.
#pragma once

extern "C" {
// Runs zendal-expand over `argv` (the program name first) and returns the exit
// status: 0 when clean, 1 after any diagnostic, 2 on a usage or I/O error.
// `version` is what `--version` prints.
int zendal_expand_main(int argc, const char* const* argv, const char* version) noexcept;
}
