//! The macros build and load under the C++ settings users have in their
//! environment: link-time optimisation in `CXXFLAGS` (set globally by some
//! distributions) with gcc and with clang. Each build has a target directory
//! of its own, since the variables rebuild the macros.

mod support;

use std::process::Command;

fn installed(compiler: &str) -> bool {
    Command::new(compiler).arg("--version").output().is_ok_and(|output| output.status.success())
}

#[test]
fn link_time_optimisation_in_cxxflags_gives_macros_that_load() {
    let program = "fn main() { println!(\"{:?}\", zendal::macros::date!(2024-02-29)); }\n";
    let dir = support::scratch_crate("lto_user", program);
    for (compiler, cxxflags) in [("g++", "-flto"), ("clang++", "-flto")] {
        if !installed(compiler) {
            eprintln!("{compiler} is not installed: CXXFLAGS={cxxflags} with it is not tried");
            continue;
        }
        let target_dir = support::scratch_target_dir().with_file_name(format!("lto-{compiler}"));
        let env = [("CXX", compiler), ("CXXFLAGS", cxxflags)];
        assert_eq!(
            support::run_in(&dir, "lto_user", &target_dir, &env),
            "Date { year: 2024, ordinal: 60 }\n",
            "CXX={compiler} CXXFLAGS={cxxflags}"
        );
    }
    let _ = std::fs::remove_dir_all(dir);
}
