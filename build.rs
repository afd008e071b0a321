//! Compiles the C++ library for the host with `$CXX` (default `c++`) and
//! links it, with the C++ standard library, into this proc-macro crate.
//!
//! The sources are compiled as two unity translation units, in parallel:
//! much of a file's compile time is parsing the standard headers and
//! instantiating the same templates, so compiling each of ~30 files on its
//! own costs about half as much again, and more units than cores only adds
//! that overhead back. The grouping is fixed (not derived from the machine),
//! so every build compiles the same units.
//!
//! Environment: `CXX` (compiler), `CXXFLAGS` (extra flags, split on
//! whitespace), `AR` (archiver, default `ar`), `ZENDAL_CXX_STDLIB` (the C++
//! standard library to link; default `stdc++`, or `c++` on Apple targets).

use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const SOURCE_DIRS: &[&str] = &["proc_macro", "src"];
const BOUNDARY: &str = "bridge/c_abi.cpp";

fn main() {
    let root = PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let out_dir = PathBuf::from(env::var("OUT_DIR").expect("set by cargo"));
    for dir in SOURCE_DIRS {
        println!("cargo:rerun-if-changed={dir}");
    }
    println!("cargo:rerun-if-changed=bridge/c_abi.cpp");
    println!("cargo:rerun-if-changed=bridge/c_abi.hpp");
    for var in ["CXX", "CXXFLAGS", "AR", "ZENDAL_CXX_STDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        collect_sources(&root.join(dir), &mut sources);
    }
    sources.push(root.join(BOUNDARY));
    sources.sort();

    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    let mut flags: Vec<String> = vec![
        "-std=c++20".into(),
        "-fPIC".into(),
        "-fvisibility=hidden".into(),
        "-O2".into(),
        "-DNDEBUG".into(),
        format!("-I{}", root.display()),
    ];
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }

    let units = write_unity_units(&sources, &out_dir);
    let objects: Vec<PathBuf> = units.iter().map(|unit| unit.with_extension("o")).collect();
    compile_all(&cxx, &flags, &units, &objects);

    let archive = out_dir.join("libzendal_macros_cpp.a");
    let _ = std::fs::remove_file(&archive);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    run(Command::new(&ar).arg("crs").arg(&archive).args(&objects), &ar);

    let stdlib = env::var("ZENDAL_CXX_STDLIB").unwrap_or_else(|_| {
        let apple = env::var("CARGO_CFG_TARGET_VENDOR").map(|v| v == "apple").unwrap_or(false);
        if apple { "c++" } else { "stdc++" }.to_string()
    });
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=zendal_macros_cpp");
    println!("cargo:rustc-link-lib=dylib={stdlib}");
}

/// How many translation units the library is compiled as: the fastest count
/// on two cores, and close to it on more.
const UNITS: usize = 2;

/// Writes `UNITS` files that each include a contiguous run of the sorted
/// sources (so files of one folder mostly share a unit), and returns their paths.
fn write_unity_units(sources: &[PathBuf], out_dir: &Path) -> Vec<PathBuf> {
    let mut texts = vec![String::new(); UNITS.min(sources.len()).max(1)];
    let count = texts.len();
    for (i, source) in sources.iter().enumerate() {
        texts[i * count / sources.len()].push_str(&format!("#include {:?}\n", source.display().to_string()));
    }
    texts
        .into_iter()
        .enumerate()
        .map(|(i, text)| {
            let path = out_dir.join(format!("zendal_macros_unit{i}.cpp"));
            // Rewritten only when changed, so the compiler's inputs keep their times.
            if std::fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
                std::fs::write(&path, text).unwrap_or_else(|e| panic!("cannot write {}: {e}", path.display()));
            }
            path
        })
        .collect()
}

fn collect_sources(dir: &Path, sources: &mut Vec<PathBuf>) {
    let entries = std::fs::read_dir(dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            collect_sources(&path, sources);
        } else if path.extension().is_some_and(|ext| ext == "cpp") {
            sources.push(path);
        }
    }
}

/// Runs the compiler on every source, `jobs` at a time, and reports every
/// failure together.
fn compile_all(cxx: &str, flags: &[String], sources: &[PathBuf], objects: &[PathBuf]) {
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, sources.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(source) = sources.get(i) else { break };
                let mut command = Command::new(cxx);
                command.args(flags).arg("-c").arg(source).arg("-o").arg(&objects[i]);
                if let Err(failure) = try_run(&mut command, cxx) {
                    failures.lock().expect("no worker panics").push(failure);
                }
            });
        }
    });
    let failures = failures.into_inner().expect("no worker panics");
    if !failures.is_empty() {
        eprintln!("{}", failures.join("\n"));
        panic!("the C++ library failed to compile");
    }
}

fn run(command: &mut Command, program: &str) {
    if let Err(failure) = try_run(command, program) {
        panic!("{failure}");
    }
}

fn try_run(command: &mut Command, program: &str) -> Result<(), String> {
    let output = command.output().map_err(|e| format!("cannot run `{program}`: {e}"))?;
    if output.status.success() {
        return Ok(());
    }
    Err(format!(
        "`{program}` failed ({}):\n{}{}",
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    ))
}
