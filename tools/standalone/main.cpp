// The zendal-expand executable that CMake builds. Cargo's binaries have a
// Rust main of their own (cli/), so this file is in no unit of
// build_support/expand_units.txt.
#include "tools/zendal_expand.hpp"

#ifndef ZENDAL_VERSION
#error "ZENDAL_VERSION must name the version of the workspace (the build reads it from Cargo.toml)"
#endif

int main(int argc, char** argv) { return zendal_expand_main(argc, argv, ZENDAL_VERSION); }
