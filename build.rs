//! Compiles the C++ library for the host with `$CXX` (default `c++`), one
//! compiler process per source file in parallel, archives the objects and
//! links them, with the C++ standard library, into this proc-macro crate.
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

    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|source| {
            let relative = source.strip_prefix(&root).unwrap_or(source);
            out_dir.join(relative.to_string_lossy().replace(['/', '\\'], "_")).with_extension("o")
        })
        .collect();
    compile_all(&cxx, &flags, &sources, &objects);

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
