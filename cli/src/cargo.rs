//! `cargo zendal-expand`: the crates to check found as cargo finds them
//! (`cargo metadata` from the current directory or `--manifest-path`, then
//! `-p`, `--workspace` or the package here), each target's crate root handed
//! to the C++ tool with its kind, the package's enabled features and the
//! host's `rustc --print cfg`; the C++ follows the `mod` items from there
//! (it lexes the files and evaluates `#[cfg]`). Paths are relative to the
//! workspace root, where cargo runs the compiler, so diagnostics name files
//! as cargo's do.

use std::collections::BTreeSet;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

use crate::json::{self, Json};

/// The C++ tool's options that take a value (`value_options` in
/// tools/zendal_expand.cpp): what follows them is no FILE.
const VALUE_OPTIONS: [&str; 5] = ["--color", "--cfg", "--host-cfg", "--crate", "--message-format"];

/// Cargo's options, which choose the crates and their features.
#[derive(Default)]
struct Selection {
    manifest_path: Option<PathBuf>,
    packages: Vec<String>,
    workspace: bool,
    features: Vec<String>,
    all_features: bool,
    no_default_features: bool,
    /// The first of these given, as a usage error names it.
    first: Option<&'static str>,
}

/// The command line: cargo's options and `--color` taken out, the C++ tool's left in order.
struct Arguments {
    selection: Selection,
    color: Option<String>,
    rest: Vec<OsString>,
}

/// The subcommand's run; its exit status.
pub(crate) fn run(arguments: Vec<OsString>) -> i32 {
    let parsed = match parse(arguments) {
        Ok(parsed) => parsed,
        Err(message) => return usage_error(&message),
    };
    let color = match colour(parsed.color) {
        Ok(color) => color,
        Err(message) => return usage_error(&message),
    };
    let mut tool: Vec<OsString> = vec!["cargo-zendal-expand".into(), "zendal-expand".into()];
    if let Some(color) = &color {
        tool.extend(["--color".into(), color.into()]);
    }
    let scan = scan(&parsed.rest);
    if scan.help || scan.files || !scan.checks {
        if let (Some(option), false) = (parsed.selection.first, scan.help) {
            return usage_error(&if scan.files {
                format!("the argument '{option}' cannot be used with '[FILE]...'")
            } else {
                format!("the argument '{option}' requires '--check' or '--json'")
            });
        }
        tool.extend(parsed.rest);
        return crate::run_cpp(&tool);
    }
    tool.extend(parsed.rest.into_iter().filter(|argument| argument != "--"));
    match check_crates(&parsed.selection, tool) {
        Ok(status) => status,
        Err(message) => {
            eprintln!("error: {message}");
            2
        }
    }
}

/// A usage error in the C++ tool's form, which is clap's and cargo's.
fn usage_error(message: &str) -> i32 {
    eprintln!("error: {message}\n\nUsage: cargo zendal-expand [MODE] [OPTIONS] [FILE ...]\n\nFor more information, try '--help'.");
    2
}

/// Takes cargo's options and `--color` out of `arguments` (before `--`).
fn parse(arguments: Vec<OsString>) -> Result<Arguments, String> {
    let mut parsed = Arguments { selection: Selection::default(), color: None, rest: Vec::new() };
    let mut arguments = arguments.into_iter();
    while let Some(argument) = arguments.next() {
        let Some(text) = argument.to_str().map(str::to_owned) else {
            parsed.rest.push(argument);
            continue;
        };
        if text == "--" {
            parsed.rest.push(argument);
            parsed.rest.extend(arguments.by_ref());
            break;
        }
        let (name, inline) = match text.split_once('=') {
            Some((name, value)) if name.starts_with("--") => (name.to_owned(), Some(value.to_owned())),
            _ => (text.clone(), None),
        };
        let mut value = |shown: &str| match inline.clone().or_else(|| arguments.next().and_then(|v| v.into_string().ok())) {
            Some(value) => Ok(value),
            None => Err(format!("a value is required for '{shown}' but none was supplied")),
        };
        let selection = &mut parsed.selection;
        let option: &'static str = match name.as_str() {
            "--manifest-path" => {
                selection.manifest_path = Some(PathBuf::from(value("--manifest-path <PATH>")?));
                "--manifest-path <PATH>"
            }
            "-p" | "--package" => {
                selection.packages.push(value("--package <SPEC>")?);
                "--package <SPEC>"
            }
            "--workspace" | "--all" => {
                selection.workspace = true;
                "--workspace"
            }
            "-F" | "--features" => {
                selection.features.push(value("--features <FEATURES>")?);
                "--features <FEATURES>"
            }
            "--all-features" => {
                selection.all_features = true;
                "--all-features"
            }
            "--no-default-features" => {
                selection.no_default_features = true;
                "--no-default-features"
            }
            "--color" => {
                parsed.color = Some(value("--color <WHEN>")?);
                continue;
            }
            _ => {
                parsed.rest.push(argument);
                continue;
            }
        };
        selection.first = selection.first.or(Some(option));
    }
    Ok(parsed)
}

/// The colour cargo would use: `--color`, else `CARGO_TERM_COLOR`; none
/// (the tool's `auto`, which honours NO_COLOR) when neither is set.
fn colour(flag: Option<String>) -> Result<Option<String>, String> {
    let (when, source) = match flag {
        Some(when) => (when, "'--color <WHEN>'"),
        None => match std::env::var("CARGO_TERM_COLOR") {
            Ok(when) => (when, "CARGO_TERM_COLOR"),
            Err(_) => return Ok(None),
        },
    };
    if ["auto", "always", "never"].contains(&when.as_str()) {
        Ok(Some(when))
    } else {
        Err(format!("invalid value '{when}' for {source} (possible values: auto, always, never)"))
    }
}

/// What the C++ tool's arguments ask for.
struct Scan {
    help: bool,   // --help or --version: the tool answers alone
    files: bool,  // a FILE is named
    checks: bool, // --check, --json or --message-format=json: a mode that reads crates
}

fn scan(rest: &[OsString]) -> Scan {
    let mut scan = Scan { help: false, files: false, checks: false };
    let mut arguments = rest.iter().map(|argument| argument.to_string_lossy());
    while let Some(argument) = arguments.next() {
        match argument.as_ref() {
            "--" => scan.files |= arguments.next().is_some(),
            "-h" | "--help" | "-V" | "--version" => scan.help = true,
            "--check" | "--json" | "--message-format=json" => scan.checks = true,
            "--message-format" => scan.checks |= arguments.next().is_some_and(|format| format == "json"),
            option if VALUE_OPTIONS.contains(&option) => {
                let _ = arguments.next();
            }
            file => scan.files |= file == "-" || !file.starts_with('-'),
        }
    }
    scan
}

/// Runs the tool once for each target of the selected packages, as cargo
/// runs the compiler once for each; the worst status.
fn check_crates(selection: &Selection, tool: Vec<OsString>) -> Result<i32, String> {
    let metadata = Metadata::read(selection)?;
    let packages = metadata.selected(selection)?;
    let mut runs = Vec::new();
    for package in &packages {
        let features = package.enabled_features(selection, &packages)?;
        for target in &package.targets {
            let Some(kind) = target.tool_kind() else { continue };
            let mut arguments = tool.clone();
            for feature in &features {
                arguments.extend(["--cfg".into(), format!("feature={feature:?}").into()]);
            }
            let path = target.src_path.strip_prefix(&metadata.workspace_root).unwrap_or(&target.src_path);
            arguments.extend(["--crate".into(), format!("{kind}:{}", path.display()).into()]);
            runs.push(arguments);
        }
    }
    let host: Vec<OsString> = host_cfg().into_iter().flat_map(|line| ["--host-cfg".into(), line.into()]).collect();
    std::env::set_current_dir(&metadata.workspace_root)
        .map_err(|e| format!("cannot enter {}: {e}", metadata.workspace_root.display()))?;
    let mut status = 0;
    for mut arguments in runs {
        let _ = arguments.splice(2..2, host.iter().cloned());
        status = status.max(crate::run_cpp(&arguments));
    }
    Ok(status)
}

/// This host's configuration as the compiler prints it (`RUSTC` or `rustc`,
/// with the flags cargo would add, which may set `--cfg`); none when it does
/// not answer, and the tool falls back on what it knows of the host.
fn host_cfg() -> Vec<String> {
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let flags: Vec<String> = match (std::env::var("CARGO_ENCODED_RUSTFLAGS"), std::env::var("RUSTFLAGS")) {
        (Ok(encoded), _) => encoded.split('\x1f').filter(|flag| !flag.is_empty()).map(String::from).collect(),
        (_, Ok(flags)) => flags.split_whitespace().map(String::from).collect(),
        _ => Vec::new(),
    };
    match Command::new(rustc).args(["--print", "cfg"]).args(flags).output() {
        Ok(output) if output.status.success() => String::from_utf8_lossy(&output.stdout).lines().map(String::from).collect(),
        _ => Vec::new(),
    }
}

struct Target {
    kinds: Vec<String>,
    src_path: PathBuf,
}

impl Target {
    /// The kind the tool takes (`--crate KIND:FILE`); none for a build script.
    fn tool_kind(&self) -> Option<&'static str> {
        let libraries = ["lib", "rlib", "dylib", "cdylib", "staticlib", "proc-macro"];
        let kind = self.kinds.first()?.as_str();
        match kind {
            _ if libraries.contains(&kind) => Some("lib"),
            "bin" => Some("bin"),
            "test" => Some("test"),
            "bench" => Some("bench"),
            "example" => Some("example"),
            _ => None,
        }
    }
}

struct Package {
    name: String,
    id: String,
    manifest_path: PathBuf,
    /// Each feature and what it enables, as the manifest writes them.
    features: Vec<(String, Vec<String>)>,
    targets: Vec<Target>,
}

struct Metadata {
    workspace_root: PathBuf,
    packages: Vec<Package>,
    members: Vec<String>,
    default_members: Vec<String>,
}

fn strings(value: Option<&Json>) -> Vec<String> {
    value.map(Json::as_array).unwrap_or_default().iter().filter_map(Json::as_str).map(String::from).collect()
}

fn field<'a>(value: &'a Json, key: &str) -> &'a str {
    value.get(key).and_then(Json::as_str).unwrap_or_default()
}

impl Metadata {
    /// What `cargo metadata` says of the workspace; cargo's own message when it fails.
    fn read(selection: &Selection) -> Result<Metadata, String> {
        let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
        let mut command = Command::new(cargo);
        let _ = command.args(["metadata", "--format-version", "1", "--no-deps"]);
        if let Some(path) = &selection.manifest_path {
            let _ = command.arg("--manifest-path").arg(path);
        }
        let output = command.output().map_err(|e| format!("cannot run cargo metadata: {e}"))?;
        if !output.status.success() {
            let stderr = String::from_utf8_lossy(&output.stderr);
            return Err(stderr.trim_end().strip_prefix("error: ").unwrap_or(stderr.trim_end()).to_string());
        }
        let json = json::parse(&String::from_utf8_lossy(&output.stdout)).map_err(|e| format!("cargo metadata: {e}"))?;
        let packages = json.get("packages").map(Json::as_array).unwrap_or_default().iter().map(Package::from_json);
        Ok(Metadata {
            workspace_root: PathBuf::from(field(&json, "workspace_root")),
            packages: packages.collect(),
            members: strings(json.get("workspace_members")),
            default_members: strings(json.get("workspace_default_members")),
        })
    }

    /// The packages cargo builds: those `-p` names, the whole workspace, the
    /// package whose manifest is here, or at the workspace root its default members.
    fn selected(&self, selection: &Selection) -> Result<Vec<&Package>, String> {
        let members = || self.packages.iter().filter(|package| self.members.contains(&package.id));
        if !selection.packages.is_empty() {
            let mut chosen = Vec::new();
            for wanted in &selection.packages {
                let (name, version) = wanted.split_once('@').unwrap_or((wanted, ""));
                let matching = |package: &&Package| package.name == name && package.id.contains(version);
                match members().find(matching) {
                    Some(package) => chosen.push(package),
                    None => return Err(format!("`{wanted}` is no package of the workspace")),
                }
            }
            return Ok(chosen);
        }
        if selection.workspace {
            return Ok(members().collect());
        }
        let here = current_manifest(selection).map(|path| canonical(&path));
        if here.is_some() && here != Some(canonical(&self.workspace_root.join("Cargo.toml"))) {
            if let Some(package) = members().find(|package| Some(canonical(&package.manifest_path)) == here) {
                return Ok(vec![package]);
            }
        }
        Ok(self.packages.iter().filter(|package| self.default_members.contains(&package.id)).collect())
    }
}

/// The manifest cargo reads: `--manifest-path`, or the nearest `Cargo.toml`
/// from the current directory up.
fn current_manifest(selection: &Selection) -> Option<PathBuf> {
    if let Some(path) = &selection.manifest_path {
        return Some(path.clone());
    }
    let here = std::env::current_dir().ok()?;
    here.ancestors().map(|dir| dir.join("Cargo.toml")).find(|manifest| manifest.is_file())
}

fn canonical(path: &Path) -> PathBuf {
    path.canonicalize().unwrap_or_else(|_| path.to_path_buf())
}

impl Package {
    fn from_json(value: &Json) -> Package {
        let features = match value.get("features") {
            Some(Json::Object(map)) => map.iter().map(|(name, enables)| (name.clone(), strings(Some(enables)))).collect(),
            _ => Vec::new(),
        };
        let targets = value.get("targets").map(Json::as_array).unwrap_or_default().iter().map(|target| Target {
            kinds: strings(target.get("kind")),
            src_path: PathBuf::from(field(target, "src_path")),
        });
        Package {
            name: field(value, "name").to_string(),
            id: field(value, "id").to_string(),
            manifest_path: PathBuf::from(field(value, "manifest_path")),
            features,
            targets: targets.collect(),
        }
    }

    fn has_feature(&self, name: &str) -> bool {
        self.features.iter().any(|(feature, _)| feature == name)
    }

    fn enables(&self, name: &str) -> &[String] {
        self.features.iter().find(|(feature, _)| feature == name).map_or(&[], |(_, enables)| enables)
    }

    /// The package's features that are on, as cargo enables them: `default`
    /// unless `--no-default-features`, those `--features` names (its own, or
    /// `PACKAGE/FEATURE` for it), all with `--all-features`, and what each
    /// enables in turn. `dep:x` and `x?/f` enable no feature of this
    /// package; `x/f` enables its feature `x`, if it has one (an optional
    /// dependency's).
    fn enabled_features(&self, selection: &Selection, selected: &[&Package]) -> Result<Vec<String>, String> {
        let mut pending: Vec<String> = Vec::new();
        if selection.all_features {
            pending.extend(self.features.iter().map(|(name, _)| name.clone()));
        } else if !selection.no_default_features {
            pending.push("default".into());
        }
        for requested in selection.features.iter().flat_map(|list| list.split([',', ' ', '\t', '\n'])) {
            match requested.split_once('/') {
                Some((package, feature)) if package == self.name => pending.push(feature.to_string()),
                Some(_) => pending.push(requested.to_string()),
                None if requested.is_empty() => {}
                None if selected.iter().any(|package| package.has_feature(requested)) => pending.push(requested.into()),
                None if selected.len() == 1 => {
                    return Err(format!("the package '{}' does not contain this feature: {requested}", self.name))
                }
                None => return Err(format!("none of the selected packages contains this feature: {requested}")),
            }
        }
        let mut enabled = BTreeSet::new();
        while let Some(entry) = pending.pop() {
            let feature = match entry.split_once('/') {
                Some((dependency, _)) if !dependency.ends_with('?') => dependency.to_string(),
                Some(_) => continue,
                None if entry.starts_with("dep:") => continue,
                None => entry,
            };
            if self.has_feature(&feature) && enabled.insert(feature.clone()) {
                pending.extend(self.enables(&feature).iter().cloned());
            }
        }
        Ok(enabled.into_iter().collect())
    }
}

#[cfg(test)]
mod tests {
    /// The options that take a value, as the C++ tool lists them: what the
    /// subcommand must not take for a FILE.
    #[test]
    fn value_options_are_the_cpp_tools() {
        let source = include_str!("../../tools/zendal_expand.cpp");
        let start = source.find("constexpr ValueOption value_options[] = {").expect("the C++ list");
        let list = &source[start..start + source[start..].find("};").expect("its end")];
        let names: Vec<&str> = list.split("{\"").skip(1).map(|entry| &entry[..entry.find('"').unwrap_or(0)]).collect();
        assert_eq!(names, super::VALUE_OPTIONS);
    }
}
