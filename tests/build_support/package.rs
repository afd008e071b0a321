//! The published package holds every file its build reads. The `include`
//! list of the root `Cargo.toml` is written by hand; what the build reads is
//! the build script and the modules it includes, the unit list, and every
//! C++ file the units name, with every header they include, transitively. A
//! file the list misses builds here and fails only for whoever builds the
//! package, so this test names it.

use std::collections::BTreeSet;
use std::path::{Path, PathBuf};
use std::process::Command;

use crate::cxx::{read_units, sources_in};

/// The repository root: the package of the proc-macro crate.
fn root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../..").canonicalize().expect("the repository root")
}

/// The files `cargo package` would ship, relative to the root.
fn packaged() -> BTreeSet<String> {
    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".into());
    let output = Command::new(cargo)
        .args(["package", "--list", "--offline", "--allow-dirty", "-p", "zendal-macros"])
        .current_dir(root())
        .output()
        .expect("cargo runs");
    assert!(output.status.success(), "cargo package --list failed:\n{}", String::from_utf8_lossy(&output.stderr));
    String::from_utf8(output.stdout).expect("UTF-8 file list").lines().map(String::from).collect()
}

/// The quoted includes of a C++ file: `#include "path"`, whatever the
/// conditions around it (a superset of what any one compiler reads).
fn quoted_includes(text: &str) -> impl Iterator<Item = &str> {
    text.lines().filter_map(|line| {
        let rest = line.trim_start().strip_prefix('#')?.trim_start().strip_prefix("include")?.trim_start();
        rest.strip_prefix('"')?.split('"').next()
    })
}

/// Every file the build reads, relative to the root: the build's own files
/// and the closure of the units' sources under their quoted includes, each
/// resolved as the compiler does (beside the including file, then on the
/// include path, the root).
fn read_by_the_build(root: &Path) -> BTreeSet<String> {
    const UNITS: &str = "build_support/macros_units.txt";
    let manifest = std::fs::read_to_string(root.join(UNITS)).expect("the unit list");
    let units = read_units(&manifest, &|folder: &str| sources_in(root, folder)).expect("the unit list parses");
    let mut pending: Vec<PathBuf> = units.into_iter().flat_map(|unit| unit.sources).map(|source| root.join(source)).collect();
    let mut seen: BTreeSet<PathBuf> = BTreeSet::new();
    while let Some(file) = pending.pop() {
        if !seen.insert(file.clone()) {
            continue;
        }
        let text = std::fs::read_to_string(&file).unwrap_or_else(|e| panic!("{}: {e}", file.display()));
        for include in quoted_includes(&text) {
            let beside = file.parent().expect("a file has a folder").join(include);
            let resolved = if beside.is_file() { beside } else { root.join(include) };
            assert!(resolved.is_file(), "{} includes {include}, which does not exist", file.display());
            pending.push(resolved);
        }
    }
    let relative = |path: &Path| {
        let path = path.canonicalize().expect("an existing file");
        path.strip_prefix(root).expect("inside the repository").to_string_lossy().replace('\\', "/")
    };
    let mut files: BTreeSet<String> = seen.iter().map(|path| relative(path)).collect();
    files.extend(["Cargo.toml", UNITS].map(String::from));
    // The build script and, transitively, the modules it names with `#[path]`
    // (relative to the file that names them).
    let mut modules = vec![PathBuf::from("build.rs")];
    while let Some(module) = modules.pop() {
        let text = std::fs::read_to_string(root.join(&module)).unwrap_or_else(|e| panic!("{}: {e}", module.display()));
        let folder = module.parent().map(Path::to_path_buf).unwrap_or_default();
        for path in text.lines().filter_map(|line| line.trim().strip_prefix("#[path = \"")?.strip_suffix("\"]")) {
            modules.push(folder.join(path));
        }
        let _ = files.insert(module.to_string_lossy().replace('\\', "/"));
    }
    files
}

#[test]
fn the_package_ships_every_file_the_build_reads() {
    let root = root();
    let shipped = packaged();
    let missing: Vec<String> = read_by_the_build(&root).into_iter().filter(|file| !shipped.contains(file)).collect();
    assert!(
        missing.is_empty(),
        "the build reads files that `cargo package` leaves out; add them to `include` in Cargo.toml: {}",
        missing.join(", ")
    );
}

