//! The docs users read: the runtime crate's pages (where `zendal::macros`
//! lists the macros) and the proc-macro crate's, generated as `cargo doc`
//! generates them for a user, with rustdoc's warnings as errors. Every link
//! between their pages must lead to a page that exists, and to an anchor on
//! it that exists.

mod support;

use std::collections::HashMap;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Every `href` of an HTML text, in order.
fn hrefs(html: &str) -> impl Iterator<Item = &str> {
    html.split("href=\"").skip(1).filter_map(|rest| rest.split('"').next())
}

/// Whether `html` has an element with this `id`.
fn has_id(html: &str, id: &str) -> bool {
    html.contains(&format!("id=\"{id}\""))
}

/// The HTML files under `dir`, recursively.
fn pages(dir: &Path) -> Vec<PathBuf> {
    let mut out = Vec::new();
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        for entry in std::fs::read_dir(&dir).unwrap_or_else(|e| panic!("{}: {e}", dir.display())) {
            let path = entry.expect("a directory entry").path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().is_some_and(|e| e == "html") {
                out.push(path);
            }
        }
    }
    out
}

#[test]
fn every_link_of_both_crates_docs_resolves() {
    let target_dir = support::scratch_target_dir().with_file_name("docs");
    let output = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()))
        .args(["doc", "-p", "zendal", "--offline", "--quiet"])
        .current_dir(support::workspace_root())
        .env("CARGO_TARGET_DIR", &target_dir)
        .env("RUSTDOCFLAGS", "-D warnings")
        .output()
        .expect("cargo runs");
    assert!(output.status.success(), "cargo doc failed:\n{}", String::from_utf8_lossy(&output.stderr));

    let doc = target_dir.join("doc");
    let mut texts: HashMap<PathBuf, String> = HashMap::new();
    let mut read = |path: &Path| -> Option<String> {
        let path = path.canonicalize().ok()?;
        Some(texts.entry(path.clone()).or_insert_with(|| std::fs::read_to_string(&path).unwrap_or_default()).clone())
    };
    let mut broken = Vec::new();
    for crate_dir in ["zendal", "zendal_macros"] {
        for page in pages(&doc.join(crate_dir)) {
            let html = read(&page).expect("the page itself");
            for href in hrefs(&html) {
                // Other sites, and the templates of rustdoc's scripts.
                if href.contains("://") || href.starts_with("javascript:") || href.contains("${") {
                    continue;
                }
                let (file, anchor) = href.split_once('#').unwrap_or((href, ""));
                let target = if file.is_empty() { page.clone() } else { page.parent().unwrap().join(file) };
                // Line numbers of a source page are drawn by its script.
                let line = !anchor.is_empty() && anchor.chars().all(|c| c.is_ascii_digit() || c == '-');
                let resolved = match read(&target) {
                    None => false,
                    Some(text) => anchor.is_empty() || line || has_id(&text, anchor),
                };
                if !resolved {
                    broken.push(format!("{}: {href}", page.strip_prefix(&doc).unwrap().display()));
                }
            }
        }
    }
    broken.sort();
    broken.dedup();
    assert!(broken.is_empty(), "links that lead nowhere:\n{}", broken.join("\n"));
}
