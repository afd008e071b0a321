//! The macros' documentation (bridge/docs/) shows mistakes as
//! `compile_fail` examples, each with the message it gets in a comment on the
//! line it is reported at (`// error: invalid component: day was 29`).
//! Rustdoc only checks that such an example fails; this checks that it fails
//! with exactly the errors its comments give.

mod support;

use std::fmt::Write as _;

/// A `compile_fail` example: where its fence is, the code as rustdoc
/// compiles it, and the errors it promises as (line within the code, message).
struct Example {
    file: String,
    fence_line: usize,
    code: Vec<String>,
    expected: Vec<(usize, String)>,
}

/// A code line as rustdoc compiles it: `# ` at the start hides a line from
/// the rendered docs but not from the compiler.
fn compiled_line(text: &str) -> &str {
    let trimmed = text.trim_start();
    if trimmed == "#" {
        ""
    } else {
        trimmed.strip_prefix("# ").unwrap_or(text)
    }
}

/// The examples of one of the docs' Markdown files, named `file`.
fn compile_fail_examples(file: &str, source: &str) -> Vec<Example> {
    let mut examples = Vec::new();
    let mut current: Option<Example> = None;
    for (index, text) in source.lines().enumerate() {
        let fence = text.trim_start().strip_prefix("```");
        match (&mut current, fence) {
            (None, Some(attributes)) => {
                if attributes.split(',').any(|attribute| attribute.trim() == "compile_fail") {
                    let file = file.to_string();
                    current = Some(Example { file, fence_line: index + 1, code: Vec::new(), expected: Vec::new() });
                }
            }
            (Some(_), Some(_)) => examples.extend(current.take()),
            (Some(example), None) => {
                let code = compiled_line(text);
                if let Some((_, message)) = code.split_once("// error: ") {
                    example.expected.push((example.code.len(), message.trim().to_string()));
                }
                example.code.push(code.to_string());
            }
            (None, None) => {}
        }
    }
    assert!(current.is_none(), "{file}: a `compile_fail` example is not closed");
    examples
}

#[test]
fn compile_fail_examples_fail_with_the_errors_they_state() {
    // The rustdoc of the crate and of each macro, a Markdown file a page.
    let docs = support::workspace_root().join("bridge/docs");
    let mut files: Vec<_> = std::fs::read_dir(&docs).expect("bridge/docs").map(|e| e.expect("an entry").path()).collect();
    files.sort();
    let mut examples = Vec::new();
    for path in files.iter().filter(|path| path.extension().is_some_and(|e| e == "md")) {
        let file = format!("bridge/docs/{}", path.file_name().unwrap().to_string_lossy());
        examples.extend(compile_fail_examples(&file, &std::fs::read_to_string(path).expect("a docs file")));
    }
    assert!(!examples.is_empty(), "no `compile_fail` examples found in {}", docs.display());

    // Every example in a module of its own, its code inside `fn main` as
    // rustdoc wraps it.
    let mut program = String::from("#![allow(unused)]\nfn main() {}\n");
    let mut first_lines = Vec::new();
    for (index, example) in examples.iter().enumerate() {
        assert!(!example.expected.is_empty(), "{}:{}: the example states no `// error:`", example.file, example.fence_line);
        writeln!(program, "mod example_{index} {{\nfn main() {{").unwrap();
        first_lines.push(program.lines().count() + 1);
        for line in &example.code {
            writeln!(program, "{line}").unwrap();
        }
        writeln!(program, "}}\n}}").unwrap();
    }
    let dir = support::scratch_crate("doc_examples", &program);
    let built = support::build(&dir);

    let mut problems = String::new();
    for (example, &first_line) in examples.iter().zip(&first_lines) {
        let lines = first_line..first_line + example.code.len();
        let got: Vec<(usize, String)> = built
            .diagnostics
            .iter()
            .filter(|d| lines.contains(&d.line))
            .map(|d| (d.line - first_line, d.message.clone()))
            .collect();
        if got != example.expected {
            writeln!(
                problems,
                "{}:{}: expected {:?}\n  got {:?}",
                example.file, example.fence_line, example.expected, got
            )
            .unwrap();
        }
    }
    let _ = std::fs::remove_dir_all(&dir);
    assert!(problems.is_empty(), "{problems}");
}
