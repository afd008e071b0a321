use std::path::{Path, PathBuf};

use crate::cxx::*;

const LINUX: &str = "x86_64-unknown-linux-gnu";
const MSVC: &str = "x86_64-pc-windows-msvc";

/// A build environment of the given variables, for `target` built on `host`.
fn vars(target: &str, host: &str, vars: &[(&str, &str)]) -> impl Fn(&str) -> Option<String> {
    let mut all: Vec<(String, String)> = vec![("TARGET".into(), target.into()), ("HOST".into(), host.into())];
    all.extend(vars.iter().map(|(k, v)| (k.to_string(), v.to_string())));
    move |name: &str| all.iter().rev().find(|(k, _)| k == name).map(|(_, v)| v.clone())
}

fn no_file(_: &str) -> bool {
    false
}

#[test]
fn variables_are_looked_up_as_the_cc_crate_does() {
    let host = vars(LINUX, LINUX, &[]);
    assert_eq!(
        Env::new(&host).names("CXX"),
        ["CXX_x86_64-unknown-linux-gnu", "CXX_x86_64_unknown_linux_gnu", "HOST_CXX", "CXX"]
    );
    // Cross-compiling (a binary crate's build script may be), the kind is TARGET.
    let cross = vars("aarch64-unknown-linux-gnu", LINUX, &[]);
    assert_eq!(Env::new(&cross).names("AR")[2], "TARGET_AR");

    // The first form set wins, most specific first.
    let cases: &[(&[(&str, &str)], Option<&str>)] = &[
        (&[], None),
        (&[("CXX", "plain")], Some("plain")),
        (&[("CXX", "plain"), ("HOST_CXX", "host")], Some("host")),
        (&[("HOST_CXX", "host"), ("CXX_x86_64_unknown_linux_gnu", "underscores")], Some("underscores")),
        (&[("CXX_x86_64_unknown_linux_gnu", "underscores"), ("CXX_x86_64-unknown-linux-gnu", "dashes")], Some("dashes")),
        (&[("TARGET_CXX", "not for a host build")], None),
    ];
    for (set, expected) in cases {
        let lookup = vars(LINUX, LINUX, set);
        assert_eq!(Env::new(&lookup).var("CXX").as_deref(), *expected, "{set:?}");
    }
}

#[test]
fn flags_append_every_form_the_most_specific_last() {
    let lookup = vars(
        LINUX,
        LINUX,
        &[
            ("CXXFLAGS_x86_64-unknown-linux-gnu", "-DTARGET"),
            ("CXXFLAGS", " -O1  -g "),
            ("HOST_CXXFLAGS", "-DHOST"),
            ("CXXFLAGS_x86_64_unknown_linux_gnu", "-DUNDERSCORES"),
        ],
    );
    assert_eq!(Env::new(&lookup).flags("CXXFLAGS"), ["-O1", "-g", "-DHOST", "-DUNDERSCORES", "-DTARGET"]);
    let none = vars(LINUX, LINUX, &[]);
    assert!(Env::new(&none).flags("CXXFLAGS").is_empty());
}

#[test]
fn a_tool_may_come_behind_a_wrapper_and_with_arguments() {
    let tool = |wrapper: Option<&str>, program: &str, args: &[&str]| Tool {
        wrapper: wrapper.map(String::from),
        program: program.into(),
        args: args.iter().map(|a| a.to_string()).collect(),
    };
    let cases: &[(&str, Option<Tool>)] = &[
        ("g++", Some(tool(None, "g++", &[]))),
        ("ccache g++", Some(tool(Some("ccache"), "g++", &[]))),
        ("  /usr/bin/sccache clang++ -stdlib=libc++ ", Some(tool(Some("/usr/bin/sccache"), "clang++", &["-stdlib=libc++"]))),
        ("C:\\tools\\sccache.exe cl.exe", Some(tool(Some("C:\\tools\\sccache.exe"), "cl.exe", &[]))),
        ("clang++ -m32", Some(tool(None, "clang++", &["-m32"]))),
        // A wrapper alone is the program.
        ("ccache", Some(tool(None, "ccache", &[]))),
        ("", None),
        ("   ", None),
    ];
    for (value, expected) in cases {
        assert_eq!(&Tool::parse(value, &no_file), expected, "{value:?}");
    }
    // An existing path is taken whole, spaces and all.
    let path = "C:\\Program Files\\LLVM\\bin\\clang-cl.exe";
    let exists = |p: &str| p == path;
    assert_eq!(Tool::parse(path, &exists), Some(tool(None, path, &[])));

    let wrapped = tool(Some("ccache"), "g++", &["-m64"]);
    assert_eq!(wrapped.command_line(&["-c".into(), "a.cpp".into()]), ["ccache", "g++", "-m64", "-c", "a.cpp"]);
}

#[test]
fn the_compiler_defaults_to_cc_or_cl_and_names_its_variable() {
    let cases: &[(&str, &[(&str, &str)], &str, &str)] = &[
        (LINUX, &[], "c++", "CXX"),
        (MSVC, &[("CARGO_CFG_TARGET_ENV", "msvc")], "cl.exe", "CXX"),
        (LINUX, &[("CXX", "g++"), ("HOST_CXX", "clang++")], "clang++", "HOST_CXX"),
        (LINUX, &[("CXX", "g++"), ("HOST_CXX", "")], "g++", "CXX"),
        (LINUX, &[("CXX_x86_64-unknown-linux-gnu", "ccache g++-12")], "g++-12", "CXX_x86_64-unknown-linux-gnu"),
    ];
    for (target, set, program, from) in cases {
        let lookup = vars(target, target, set);
        let env = Env::new(&lookup);
        let (tool, name) = compiler(&env, &Target::from_env(&env), &no_file);
        assert_eq!((tool.program.as_str(), name.as_str()), (*program, *from), "{set:?}");
    }
}

// A wrapper named in CXX wins; else RUSTC_WRAPPER wraps the compiler when
// it is a cache that takes C++ too.
#[test]
fn rustc_wrapper_wraps_the_compiler_when_it_is_sccache_or_cachepot() {
    let cases: &[(&str, &[(&str, &str)], &[&str])] = &[
        (LINUX, &[("RUSTC_WRAPPER", "sccache")], &["sccache", "c++"]),
        (LINUX, &[("RUSTC_WRAPPER", "/home/u/.cargo/bin/cachepot"), ("CXX", "g++ -m64")], &["/home/u/.cargo/bin/cachepot", "g++", "-m64"]),
        (MSVC, &[("CARGO_CFG_TARGET_ENV", "msvc"), ("RUSTC_WRAPPER", "C:\\Tools\\SCCACHE.EXE")], &["C:\\Tools\\SCCACHE.EXE", "cl.exe"]),
        (LINUX, &[("RUSTC_WRAPPER", "sccache"), ("CXX", "ccache g++")], &["ccache", "g++"]),
        (LINUX, &[("RUSTC_WRAPPER", "/usr/bin/clippy-driver")], &["c++"]),
        (LINUX, &[("RUSTC_WRAPPER", "")], &["c++"]),
    ];
    for (target, set, expected) in cases {
        let lookup = vars(target, target, set);
        let env = Env::new(&lookup);
        assert_eq!(compiler(&env, &Target::from_env(&env), &no_file).0.command_line(&[]), *expected, "{set:?}");
    }
}

#[test]
fn the_dialect_comes_from_the_compiler_name() {
    for (program, dialect) in [
        ("c++", Dialect::Gnu),
        ("g++-12", Dialect::Gnu),
        ("/usr/bin/clang++", Dialect::Gnu),
        ("x86_64-w64-mingw32-g++", Dialect::Gnu),
        ("cl", Dialect::Msvc),
        ("CL.EXE", Dialect::Msvc),
        ("C:\\VS\\bin\\Hostx64\\x64\\cl.exe", Dialect::Msvc),
        ("clang-cl", Dialect::Msvc),
        ("clang-cl-14", Dialect::Msvc),
        ("C:\\LLVM\\bin\\clang-cl.exe", Dialect::Msvc),
    ] {
        let tool = Tool { wrapper: None, program: program.into(), args: Vec::new() };
        assert_eq!(Dialect::of(&tool), dialect, "{program}");
    }
    assert_eq!(probe_args(Dialect::Gnu, Path::new("p.cpp")), ["-std=c++20", "-E", "p.cpp"]);
    assert_eq!(probe_args(Dialect::Msvc, Path::new("p.cpp")), ["/nologo", "/std:c++20", "/EP", "p.cpp"]);
}

#[test]
fn the_probe_names_the_family_and_rejects_old_languages() {
    // As each compiler prints the preprocessed probe: line markers, blank lines.
    let cases: &[(&str, Result<Family, ProbeError>)] = &[
        ("# 1 \"p.cpp\"\n\n\n\n\n\n\n\n\nzendal-probe gcc 202002L\n", Ok(Family::Gcc)),
        ("zendal-probe gcc 201709L\n", Ok(Family::Gcc)), // gcc 10's C++20 mode
        ("zendal-probe clang 202002L", Ok(Family::Clang)),
        ("zendal-probe apple-clang 202002L", Ok(Family::AppleClang)),
        ("p.cpp\r\n\r\nzendal-probe msvc 202002L\r\n", Ok(Family::Msvc)),
        ("zendal-probe clang-cl 202002L", Ok(Family::ClangCl)),
        ("zendal-probe gcc 201703L", Err(ProbeError::NotCxx20(201703))),
        // cl without /std:c++20 support ignores the flag and stays at C++14.
        ("zendal-probe msvc 201402L", Err(ProbeError::NotCxx20(201402))),
        ("zendal-probe unknown 202002L", Err(ProbeError::Unknown)),
        ("zendal-probe gcc __cplusplus", Err(ProbeError::NoAnswer)),
        ("", Err(ProbeError::NoAnswer)),
    ];
    for (output, expected) in cases {
        assert_eq!(&parse_probe(output), expected, "{output:?}");
    }
}

/// Everything cargo tells a build script about `target`, and `extra`.
fn target_env(target: &str, extra: &[(&str, &str)]) -> impl Fn(&str) -> Option<String> {
    let (os, env, vendor) = match target {
        MSVC => ("windows", "msvc", "pc"),
        "aarch64-apple-darwin" => ("macos", "", "apple"),
        "x86_64-pc-windows-gnu" => ("windows", "gnu", "pc"),
        _ => ("linux", "gnu", "unknown"),
    };
    let mut all = vec![("CARGO_CFG_TARGET_OS", os), ("CARGO_CFG_TARGET_ENV", env), ("CARGO_CFG_TARGET_VENDOR", vendor)];
    all.extend_from_slice(extra);
    vars(target, target, &all)
}

/// The flags of a unit compiled by `family` for `target` in the given
/// profile, in the root `/src`.
fn flags(family: Family, target: &str, opt_level: &str, debug: bool, extra: &[(&str, &str)]) -> Vec<String> {
    let debug = debug.to_string();
    let profile: Vec<(&str, &str)> = vec![("OPT_LEVEL", opt_level), ("DEBUG", &debug)];
    let lookup = target_env(target, &[&profile[..], extra].concat());
    let env = Env::new(&lookup);
    let (cxx, _) = compiler(&env, &Target::from_env(&env), &no_file);
    unit_flags(&env, &cxx, family, &Target::from_env(&env), Path::new("/src"))
}

/// The whole command line after the compiler, for a unit of two sources.
fn line(family: Family, target: &str, opt_level: &str, debug: bool, extra: &[(&str, &str)]) -> Vec<String> {
    let mut args = flags(family, target, opt_level, debug, extra);
    let sources = [PathBuf::from("a.cpp"), PathBuf::from("src/u.cpp")];
    args.extend(compile_args(family.dialect(), &sources, Path::new(&object_file(family.dialect(), "/out/u"))));
    args
}

// Every path is relative to the root, where the compiler runs, except the
// object's; debug information is told that the root is `.`.
#[test]
fn compile_lines_for_each_family() {
    let gnu = "-std=c++20 -Wall -Wextra -ffunction-sections -fdata-sections";
    let unit = "-I. -include a.cpp -c src/u.cpp -o /out/u.o";
    let cl_unit = "/I. /FIa.cpp /c src/u.cpp /Fo/out/u.obj";
    let cases: &[(Family, &str, &str, bool, &[(&str, &str)], String)] = &[
        (Family::Gcc, LINUX, "0", false, &[], format!("{gnu} -fPIC -fvisibility=hidden -Og {unit}")),
        (Family::Gcc, LINUX, "0", true, &[], format!("{gnu} -fPIC -fvisibility=hidden -O0 -g -fdebug-prefix-map=/src=. {unit}")),
        (Family::Clang, LINUX, "0", false, &[], format!("{gnu} -fPIC -fvisibility=hidden -O0 {unit}")),
        (
            Family::Gcc,
            LINUX,
            "3",
            true,
            &[("CXXFLAGS", "-march=native")],
            "-std=c++20 -Wall -Wextra -ffunction-sections -fdata-sections -fPIC -fvisibility=hidden -O3 -g \
             -fdebug-prefix-map=/src=. -I. -march=native -include a.cpp -c src/u.cpp -o /out/u.o"
                .into(),
        ),
        (Family::Gcc, LINUX, "z", false, &[], format!("{gnu} -fPIC -fvisibility=hidden -Os {unit}")),
        (Family::Clang, LINUX, "z", false, &[], format!("{gnu} -fPIC -fvisibility=hidden -Oz {unit}")),
        (Family::Clang, LINUX, "s", true, &[], format!("{gnu} -fPIC -fvisibility=hidden -Os -g -fdebug-compilation-dir=. {unit}")),
        (
            Family::AppleClang,
            "aarch64-apple-darwin",
            "1",
            true,
            &[],
            format!("{gnu} -fPIC -fvisibility=hidden -stdlib=libc++ -O1 -g -fdebug-compilation-dir=. {unit}"),
        ),
        // MinGW: position-independent already, no ELF visibility.
        (Family::Gcc, "x86_64-pc-windows-gnu", "2", false, &[], format!("{gnu} -O2 {unit}")),
        (Family::Msvc, MSVC, "0", true, &[], format!("/nologo /std:c++20 /EHsc /utf-8 /W3 /MD /Od /Z7 {cl_unit}")),
        (
            Family::Msvc,
            MSVC,
            "3",
            false,
            &[("CARGO_CFG_TARGET_FEATURE", "fxsr,crt-static,sse")],
            format!("/nologo /std:c++20 /EHsc /utf-8 /W3 /MT /O2 {cl_unit}"),
        ),
        (
            Family::ClangCl,
            MSVC,
            "s",
            false,
            &[("CXXFLAGS", "/DEXTRA")],
            "/nologo /std:c++20 /EHsc /utf-8 /W3 /MD /O1 /I. /DEXTRA /FIa.cpp /c src/u.cpp /Fo/out/u.obj".into(),
        ),
        // Without the cc crate's defaults, what the library needs stays
        // (CRATE_CC_NO_DEFAULTS is read when set to anything, as cc reads it).
        (Family::Gcc, LINUX, "2", true, &[("CRATE_CC_NO_DEFAULTS", "1")], format!("-std=c++20 -Wall -Wextra -fvisibility=hidden {unit}")),
        (
            Family::AppleClang,
            "aarch64-apple-darwin",
            "0",
            false,
            &[("CRATE_CC_NO_DEFAULTS", ""), ("CXXFLAGS", "-O1")],
            "-std=c++20 -Wall -Wextra -fvisibility=hidden -stdlib=libc++ -I. -O1 -include a.cpp -c src/u.cpp -o /out/u.o".into(),
        ),
        (Family::Gcc, "x86_64-pc-windows-gnu", "2", false, &[("CRATE_CC_NO_DEFAULTS", "1")], format!("-std=c++20 -Wall -Wextra {unit}")),
        (Family::Msvc, MSVC, "2", true, &[("CRATE_CC_NO_DEFAULTS", "1")], format!("/nologo /std:c++20 /EHsc /utf-8 /W3 {cl_unit}")),
    ];
    for (family, target, opt, debug, extra, expected) in cases {
        assert_eq!(line(*family, target, opt, *debug, extra).join(" "), *expected, "{family:?} {target} -O{opt}");
    }
}

// A proc macro is linked by rustc, without the C++ compiler's link-time
// optimiser: LTO that the user's flags turn on is turned off again after
// them, and an object that still holds no machine code stops the build.
#[test]
fn link_time_optimisation_is_turned_off_after_the_users_flags() {
    let gnu = "-std=c++20 -Wall -Wextra -ffunction-sections -fdata-sections -fPIC -fvisibility=hidden -O2 -I.";
    let cl = "/nologo /std:c++20 /EHsc /utf-8 /W3 /MD /O2 /I.";
    let cases: &[(Family, &str, &[(&str, &str)], String)] = &[
        (Family::Gcc, LINUX, &[("CXXFLAGS", "-flto")], format!("{gnu} -flto -fno-lto")),
        (Family::Gcc, LINUX, &[("CXXFLAGS", "-flto=auto -ffat-lto-objects")], format!("{gnu} -flto=auto -ffat-lto-objects -fno-lto")),
        (Family::Gcc, LINUX, &[("CXXFLAGS", "-flto -fno-lto")], format!("{gnu} -flto -fno-lto")),
        (Family::Gcc, LINUX, &[("CXXFLAGS", "-fno-lto -flto=4")], format!("{gnu} -fno-lto -flto=4 -fno-lto")),
        (Family::Gcc, LINUX, &[("CXXFLAGS", "-flto-partition=one")], format!("{gnu} -flto-partition=one")),
        (Family::Gcc, LINUX, &[("CXX", "g++ -flto")], format!("{gnu} -fno-lto")), // in the compiler's own arguments
        (Family::Clang, LINUX, &[("CXXFLAGS", "-flto=thin")], format!("{gnu} -flto=thin -fno-lto")),
        (Family::Msvc, MSVC, &[("CXXFLAGS", "/GL")], format!("{cl} /GL /GL-")),
        (Family::Msvc, MSVC, &[("CXXFLAGS", "/GL /GL-")], format!("{cl} /GL /GL-")),
        (Family::Msvc, MSVC, &[("CXXFLAGS", "-flto")], format!("{cl} -flto")),
        (Family::ClangCl, MSVC, &[("CXXFLAGS", "-flto")], format!("{cl} -flto -fno-lto")),
    ];
    for (family, target, env, expected) in cases {
        assert_eq!(flags(*family, target, "2", false, env).join(" "), *expected, "{family:?} {env:?}");
    }

    let objects: &[(&[u8], Option<&str>)] = &[
        (b"\x7fELF\x02\x01\x01\0 .text zendal_macros_v1_expand", None),
        (b"\x7fELF\x02\x01\x01\0 .gnu.lto_ __gnu_lto_slim", Some("GCC's link-time optimisation data")),
        (b"BC\xC0\xDE\x35\x14", Some("LLVM bitcode")),
        (b"\xDE\xC0\x17\x0B\0\0", Some("LLVM bitcode")),
        (b"\0\0\xFF\xFF\x01\0", Some("MSVC link-time code generation data")),
        (b"\x64\x86\x03\0", None), // a COFF object for x86-64
    ];
    for (bytes, expected) in objects {
        assert_eq!(lto_only_object(bytes), *expected, "{bytes:?}");
    }
}

#[test]
fn archive_step_and_standard_library_for_each_family() {
    let objects = [PathBuf::from("a.o"), PathBuf::from("b.o")];
    let cases: &[(Family, &str, &[(&str, &str)], &str, Option<&str>)] = &[
        (Family::Gcc, LINUX, &[], "ar crs libz.a a.o b.o", Some("stdc++")),
        (Family::Clang, LINUX, &[("AR", "llvm-ar")], "llvm-ar crs libz.a a.o b.o", Some("stdc++")),
        (Family::Clang, LINUX, &[("AR", "llvm-ar"), ("HOST_AR", " ")], "llvm-ar crs libz.a a.o b.o", Some("stdc++")),
        (Family::AppleClang, "aarch64-apple-darwin", &[], "ar crs libz.a a.o b.o", Some("c++")),
        (Family::Gcc, LINUX, &[("CXXSTDLIB", "c++")], "ar crs libz.a a.o b.o", Some("c++")),
        (Family::Gcc, LINUX, &[("HOST_CXXSTDLIB", "")], "ar crs libz.a a.o b.o", None),
        (Family::Msvc, MSVC, &[], "lib.exe /nologo /OUT:z.lib a.o b.o", None),
        (Family::ClangCl, MSVC, &[], "llvm-lib /nologo /OUT:z.lib a.o b.o", None),
        (Family::Msvc, MSVC, &[("AR_x86_64-pc-windows-msvc", "C:\\VS\\lib.exe")], "C:\\VS\\lib.exe /nologo /OUT:z.lib a.o b.o", None),
        // AR is one program, spaces and all, as the cc crate takes it.
        (
            Family::ClangCl,
            MSVC,
            &[("AR", "C:\\Program Files\\LLVM\\bin\\llvm-lib.exe")],
            "C:\\Program Files\\LLVM\\bin\\llvm-lib.exe /nologo /OUT:z.lib a.o b.o",
            None,
        ),
    ];
    for (family, target, extra, expected_archive, expected_stdlib) in cases {
        let lookup = target_env(target, extra);
        let env = Env::new(&lookup);
        let dialect = family.dialect();
        let archive = archive_file(dialect, "z");
        let ar = archiver(&env, *family);
        assert_eq!(ar.command_line(&archive_args(dialect, Path::new(&archive), &objects)).join(" "), *expected_archive);
        assert_eq!(ar.command_line(&[]).len(), 1, "{extra:?}");
        assert_eq!(stdlib(&env, &Target::from_env(&env)).as_deref(), *expected_stdlib, "{family:?} {extra:?}");
    }
}

#[test]
fn at_most_num_jobs_compilers() {
    for (value, expected) in [(None, 1), (Some("4"), 4), (Some("0"), 1), (Some("many"), 1)] {
        let set: Vec<(&str, &str)> = value.map(|v| ("NUM_JOBS", v)).into_iter().collect();
        let lookup = vars(LINUX, LINUX, &set);
        assert_eq!(jobs(&Env::new(&lookup)), expected, "{value:?}");
    }
}

#[test]
fn unity_units_from_their_manifest() {
    // A folder stands for the sources in it.
    let folders = |folder: &str| match folder {
        "dir/" => Ok(vec![PathBuf::from("dir/b.cpp"), PathBuf::from("dir/c.cpp")]),
        other => Err(format!("cannot list {other}")),
    };
    let manifest = "# comment\n\n[one]\na.cpp\n  dir/  \n[two]\nd.cpp\n";
    let units = read_units(manifest, &folders).unwrap();
    let names: Vec<&str> = units.iter().map(|u| u.name.as_str()).collect();
    assert_eq!(names, ["one", "two"]);
    assert_eq!(units[0].sources, [PathBuf::from("a.cpp"), PathBuf::from("dir/b.cpp"), PathBuf::from("dir/c.cpp")]);
    for (manifest, error) in [
        ("a.cpp\n[one]\n", "`a.cpp` comes before any [unit]"),
        ("[one]\n[two]\nb.cpp\n", "[one] names no source"),
        ("[one]\na.cpp\n[two]\n", "[two] names no source"),
        ("[one]\ndir/\n[two]\ndir/b.cpp\n", "dir/b.cpp is in two units"),
        // The same path, written otherwise.
        ("[one]\ndir/b.cpp\n[two]\ndir//b.cpp\n", "dir//b.cpp is in two units"),
        ("[one]\nnone/\n", "cannot list none/"),
    ] {
        assert_eq!(read_units(manifest, &folders).err().as_deref(), Some(error), "{manifest:?}");
    }
    // A single source is compiled as it is.
    let one = [PathBuf::from("a.cpp")];
    assert_eq!(compile_args(Dialect::Gnu, &one, Path::new("u.o")), ["-c", "a.cpp", "-o", "u.o"]);

    // The pieces are grouped into as few units of consecutive pieces as keep
    // the largest as small as the jobs allow, named for their first and
    // last piece, every source once and in order.
    let pieces = |count: usize| -> Vec<Unit> {
        (0..count).map(|i| Unit { name: format!("p{i}"), sources: vec![PathBuf::from(format!("{i}.cpp"))] }).collect()
    };
    let cases: &[(usize, usize, &[&str])] = &[
        (8, 1, &["p0-p7"]),
        (8, 2, &["p0-p3", "p4-p7"]),
        (8, 3, &["p0-p2", "p3-p5", "p6-p7"]),
        (8, 4, &["p0-p1", "p2-p3", "p4-p5", "p6-p7"]),
        // Six jobs run four units of two at once; two more units would pay
        // the headers twice more without ending sooner.
        (8, 6, &["p0-p1", "p2-p3", "p4-p5", "p6-p7"]),
        (8, 8, &["p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"]),
        (8, 64, &["p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"]),
        (2, 1, &["p0-p1"]),
        (1, 4, &["p0"]),
        // What jobs() never gives, but a caller might.
        (3, 0, &["p0-p2"]),
    ];
    for (count, jobs, expected) in cases {
        let units = group_units(pieces(*count), *jobs);
        let names: Vec<&str> = units.iter().map(|u| u.name.as_str()).collect();
        assert_eq!(names, *expected, "{count} pieces, {jobs} jobs");
        let sources: Vec<PathBuf> = units.into_iter().flat_map(|u| u.sources).collect();
        assert_eq!(sources, pieces(*count).into_iter().flat_map(|u| u.sources).collect::<Vec<_>>(), "{count} pieces, {jobs} jobs");
    }

    // The lists of both crates name files that exist.
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let folders = |folder: &str| sources_in(&root, folder);
    for list in ["build_support/macros_units.txt", "build_support/expand_units.txt"] {
        for unit in read_units(&std::fs::read_to_string(root.join(list)).unwrap(), &folders).unwrap() {
            for source in unit.sources {
                assert!(root.join(&source).is_file(), "{list}: {} is not a file", source.display());
            }
        }
    }
}

