//! The driver under a real cargo: a scratch workspace of two crates whose
//! build scripts compile three one-line units each with it, built with a
//! compiler wrapper (a shell script) that records what runs.

use std::io::{Read, Write};
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

/// The scratch workspace, in a folder of its own: crates `one` and `two`.
fn scratch(name: &str) -> PathBuf {
    let dir = std::env::temp_dir().join(format!("zendal-driver-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    let driver = Path::new(env!("CARGO_MANIFEST_DIR")).join("../../build_support/cxx.rs").canonicalize().unwrap();
    let write = |file: &str, text: &str| {
        let path = dir.join(file);
        std::fs::create_dir_all(path.parent().unwrap()).unwrap();
        std::fs::write(path, text).unwrap();
    };
    write("Cargo.toml", "[workspace]\nmembers = [\"one\", \"two\"]\nresolver = \"2\"\n");
    for krate in ["one", "two"] {
        write(&format!("{krate}/Cargo.toml"), &format!("[package]\nname = \"{krate}\"\nversion = \"0.0.0\"\nedition = \"2021\"\n"));
        write(&format!("{krate}/src/lib.rs"), "");
        let mut units = String::new();
        for unit in ["a", "b", "c"] {
            write(&format!("{krate}/cpp/{unit}.cpp"), &format!("int {krate}_{unit}() {{ return 1; }}\n"));
            units += &format!("[{krate}_{unit}]\ncpp/{unit}.cpp\n");
        }
        write(&format!("{krate}/units.txt"), &units);
        write(
            &format!("{krate}/build.rs"),
            &format!(
                "#[path = {driver:?}]\nmod cxx;\n\nfn main() {{\n    let root = std::env::var_os(\"CARGO_MANIFEST_DIR\").unwrap().into();\n    \
                 cxx::build(&cxx::Library::from_lists(\"{krate}_cpp\", root, &[\"units.txt\"], &[\"cpp\"]));\n}}\n"
            ),
        );
    }
    dir
}

/// A shell script at `path` running `body`; `$LOG` is the folder given.
fn script(path: &Path, log: &Path, body: &str) -> String {
    std::fs::create_dir_all(path.parent().unwrap()).unwrap();
    std::fs::create_dir_all(log).unwrap();
    std::fs::write(path, format!("#!/bin/sh\nLOG='{}'\n{body}", log.display())).unwrap();
    let made = Command::new("chmod").arg("+x").arg(path).status().unwrap();
    assert!(made.success());
    path.display().to_string()
}

/// `cargo build` in `dir` with `env`, into `target`, with nothing of the
/// caller's that would change how the C++ is built.
fn cargo_build(dir: &Path, target: &str, args: &[&str], env: &[(&str, &str)]) -> Output {
    let mut command = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()));
    let _ = command.arg("build").arg("--offline").args(args).current_dir(dir).env("CARGO_TARGET_DIR", dir.join(target));
    for (name, _) in std::env::vars() {
        let ours = ["CXX", "HOST_CXX", "TARGET_CXX", "AR", "HOST_AR", "CRATE_CC_NO_DEFAULTS", "RUSTC_WRAPPER", "RUSTFLAGS"];
        if ours.iter().any(|base| name.starts_with(base)) || name.ends_with("MAKEFLAGS") || name == "MFLAGS" {
            let _ = command.env_remove(name);
        }
    }
    command.envs(env.iter().copied()).output().expect("cargo runs")
}

fn succeeded(output: &Output) -> bool {
    if !output.status.success() {
        eprintln!("{}", String::from_utf8_lossy(&output.stderr));
    }
    output.status.success()
}

/// Whether `c++` runs: the scratch crates need a compiler.
fn have_cxx() -> bool {
    let found = Command::new("c++").arg("--version").output().is_ok_and(|out| out.status.success());
    if !found {
        eprintln!("no c++ on PATH: the driver is not run under cargo");
    }
    found
}

// The jobserver: with -j2 from cargo's own pool, and with a pool of two
// jobs that a make running cargo hands over as a FIFO, never more than two
// compilers run, where each build script alone would run two (NUM_JOBS).
// Each compile takes a second, so that compilers that may overlap do.
#[cfg(unix)]
#[test]
fn compilers_never_outnumber_the_jobs_cargo_may_run() {
    if !have_cxx() {
        return;
    }
    let dir = scratch("jobs");
    let log = dir.join("log");
    let wrapper = script(
        &dir.join("bin/record"),
        &log,
        "mkdir -p \"$LOG/running\"\nmarker=$(mktemp \"$LOG/running/c.XXXXXX\")\nls \"$LOG/running\" | wc -l >> \"$LOG/counts\"\n\
         sleep 1\n\"$@\"\nstatus=$?\nrm -f \"$marker\"\nexit $status\n",
    );
    let cxx = format!("{wrapper} c++");
    let most = || -> usize {
        let counts = std::fs::read_to_string(log.join("counts")).unwrap_or_default();
        let _ = std::fs::remove_file(log.join("counts"));
        counts.lines().filter_map(|n| n.trim().parse().ok()).max().unwrap_or(0)
    };

    assert!(succeeded(&cargo_build(&dir, "pipe", &["-j2"], &[("CXX", &cxx)])));
    assert_eq!(most(), 2, "compilers at once under cargo -j2");

    let (fifo, mut pool) = crate::jobserver::fifo_pool("cargo", b"+");
    let makeflags = format!("-j2 --jobserver-auth=fifo:{}", fifo.display());
    assert!(succeeded(&cargo_build(&dir, "fifo", &[], &[("CXX", &cxx), ("MAKEFLAGS", &makeflags)])));
    assert_eq!(most(), 2, "compilers at once in a make's pool of two jobs");
    // The pool holds its one token again, no more and no less.
    pool.write_all(b"$").unwrap();
    let mut left = Vec::new();
    while left.last() != Some(&b'$') {
        let mut byte = [0u8];
        pool.read_exact(&mut byte).unwrap();
        left.push(byte[0]);
    }
    assert_eq!(left.len() - 1, 1, "tokens left in the pool: {:?}", String::from_utf8_lossy(&left));
    let _ = std::fs::remove_dir_all(fifo.parent().unwrap());
    let _ = std::fs::remove_dir_all(dir);
}

// RUSTC_WRAPPER=sccache wraps every C++ command too (here a fake sccache
// that logs its command and runs it); CRATE_CC_NO_DEFAULTS is tracked, so
// setting it compiles every unit again, without the defaults.
#[cfg(unix)]
#[test]
fn rustc_wrapper_sees_every_compile_and_no_defaults_compiles_again() {
    if !have_cxx() {
        return;
    }
    let dir = scratch("wrapper");
    let log = dir.join("log");
    let sccache = script(&dir.join("bin/sccache"), &log, "echo \"$*\" >> \"$LOG/commands\"\nexec \"$@\"\n");
    let compiles = || -> Vec<String> {
        let commands = std::fs::read_to_string(log.join("commands")).unwrap_or_default();
        let _ = std::fs::remove_file(log.join("commands"));
        commands.lines().filter(|line| line.starts_with("c++ ") && line.contains(" -c ")).map(String::from).collect()
    };
    let units: Vec<String> = ["one", "two"].iter().flat_map(|k| ["a", "b", "c"].map(|u| format!("/{k}_{u}.o"))).collect();
    let compiled = |lines: &[String]| -> Vec<String> {
        let mut seen: Vec<String> = units.iter().filter(|unit| lines.iter().any(|l| l.contains(unit.as_str()))).cloned().collect();
        seen.sort();
        seen
    };

    // Four jobs or more compile each crate's three pieces as three units.
    assert!(succeeded(&cargo_build(&dir, "target", &["-j4"], &[("RUSTC_WRAPPER", &sccache)])));
    let lines = compiles();
    assert_eq!(compiled(&lines), units, "{lines:#?}");
    assert!(lines.iter().all(|line| line.contains(" -fPIC ")), "{lines:#?}");

    let no_defaults = [("RUSTC_WRAPPER", sccache.as_str()), ("CRATE_CC_NO_DEFAULTS", "1")];
    assert!(succeeded(&cargo_build(&dir, "target", &["-j4"], &no_defaults)));
    let lines = compiles();
    assert_eq!(compiled(&lines), units, "{lines:#?}");
    assert!(lines.iter().all(|line| !line.contains(" -fPIC ") && !line.contains(" -O")), "{lines:#?}");
    let _ = std::fs::remove_dir_all(dir);
}

// A build that fails says why first: nothing comes before the reason (the
// lines that tell cargo what to watch come only after a build that works).
#[test]
fn a_missing_compiler_is_the_first_thing_said() {
    let dir = scratch("missing");
    let output = cargo_build(&dir, "target", &["-p", "one"], &[("CXX", "/nonexistent/c++")]);
    assert!(!output.status.success());
    let stderr = String::from_utf8_lossy(&output.stderr);
    let said = stderr.split_once("process didn't exit successfully").map_or("", |(_, said)| said);
    let first = said.lines().skip(1).find(|line| !line.trim().is_empty()).unwrap_or_default();
    assert_eq!(first.trim(), "--- stderr", "{stderr}");
    let reason = "error: C++ compiler `/nonexistent/c++` not found (from CXX=\"/nonexistent/c++\"); install";
    assert!(said.contains(reason), "{stderr}");
    let _ = std::fs::remove_dir_all(dir);
}
