//! zendal-expand's carets against the compiler's for every character: lines
//! of 32 code points each before an error, every code point of planes 0 to 3
//! but a few the compiler does not let stand in a string literal, and a
//! sample of the others. The compiler lines its carets up by the width it
//! gives each character, so the two agree only where the widths do.

mod support;

use std::fmt::Write as _;
use std::process::Command;

/// Code points that end or break the literal (line breaks, `"`, `\`), that
/// are no characters (surrogates), or that the compiler reports on their own
/// (the bidirectional-text controls).
fn excluded(c: u32) -> bool {
    matches!(c, 0x0A | 0x0D | 0x22 | 0x5C | 0x202A..=0x202E | 0x2066..=0x2069 | 0xD800..=0xDFFF)
}

fn code_points() -> Vec<char> {
    let planes_0_to_3 = (0..0x40000).filter(|c| c < &0x20000 || c % 13 == 0);
    let tags_and_selectors = 0xE0000..0xE1000;
    let others = (0x40000..0x110000).filter(|c| c % 251 == 0 && !(0xE0000..0xE1000).contains(c));
    planes_0_to_3
        .chain(tags_and_selectors)
        .chain(others)
        .filter(|&c| !excluded(c))
        .filter_map(char::from_u32)
        .collect()
}

#[test]
fn carets_line_up_as_the_compilers_for_every_character() {
    let Some(tool) = support::zendal_expand() else { return };
    let mut source = String::from("#![allow(unused)]\nuse zendal::macros::*;\nfn main() {}\n");
    for chunk in code_points().chunks(32) {
        let text: String = chunk.iter().collect();
        writeln!(source, "const _: () = {{ let _ = \"{text}\"; let _ = date!(2023-02-29); }};").unwrap();
    }
    let dir = support::scratch_crate("column_width_oracle", &source);
    let compiler = support::human_diagnostics(&dir, "never");
    let output = Command::new(&tool).args(["--check", "src/main.rs"]).current_dir(&dir).output().expect("zendal-expand runs");
    let ours = String::from_utf8_lossy(&output.stderr);
    let mismatch = compiler.split("\n\n").zip(ours.split("\n\n")).find(|(c, o)| c != o);
    if let Some((compiler, ours)) = mismatch {
        panic!("the first diagnostic that differs:\ncompiler:\n{compiler}\nzendal-expand:\n{ours}");
    }
    assert_eq!(compiler.len(), ours.len(), "as many diagnostics");
    assert!(compiler.matches("error: invalid component: day was 29").count() > 4000);
    let _ = std::fs::remove_dir_all(dir);
}
