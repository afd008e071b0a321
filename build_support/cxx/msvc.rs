//! Visual Studio's C++ toolchain, found without a developer prompt as the cc
//! crate finds it: the installer's `vswhere.exe` lists the installations with
//! the C++ tools, each names its default toolchain version in
//! `VC\Auxiliary\Build\Microsoft.VCToolsVersion.default.txt`, whose
//! `VC\Tools\MSVC\<version>\bin\Host<host>\<target>` holds `cl.exe` and
//! `lib.exe`; the Windows SDK (the C runtime's headers and libraries among
//! them) lies where the registry's `KitsRoot10` says, by default
//! `%ProgramFiles(x86)%\Windows Kits\10`. The compiler then runs with
//! `INCLUDE`, `LIB` and `PATH` as a developer prompt would set them.
//!
//! Everything but [`discover`] is a function of command outputs and of the
//! files under the folders they name, so it is tested on a fake installation
//! on any machine.

use std::ffi::{OsStr, OsString};
use std::path::{Path, PathBuf};
use std::process::Command;

/// Visual Studio's name for the architecture of a Rust target triple, as
/// its folders spell it (`lib\x64`, `bin\HostX64\arm64`).
pub(crate) fn vs_arch(triple: &str) -> Option<&'static str> {
    match triple.split('-').next()? {
        "x86_64" => Some("x64"),
        "i686" | "i586" => Some("x86"),
        "aarch64" | "arm64ec" => Some("arm64"),
        "thumbv7a" | "armv7a" => Some("arm"),
        _ => None,
    }
}

/// Where the installer keeps `vswhere.exe`, under `%ProgramFiles(x86)%`.
pub(crate) fn vswhere_path(program_files: &Path) -> PathBuf {
    program_files.join("Microsoft Visual Studio").join("Installer").join("vswhere.exe")
}

/// The arguments that list every installation with the C++ tools for
/// `target` (a [`vs_arch`] name), in vswhere's `key: value` text.
pub(crate) fn vswhere_args(target: &str) -> Vec<String> {
    let tools = match target {
        "arm64" => "ARM64",
        "arm" => "ARM",
        _ => "x86.x64",
    };
    let component = format!("Microsoft.VisualStudio.Component.VC.Tools.{tools}");
    ["-products", "*", "-requires", &component, "-format", "text", "-nologo"].map(String::from).to_vec()
}

/// One Visual Studio installation that vswhere lists.
#[derive(Debug, Clone, PartialEq, Eq)]
pub(crate) struct Installation {
    pub(crate) path: PathBuf,
    pub(crate) version: Vec<u32>,
}

/// Reads vswhere's text output: `key: value` lines, each installation's
/// starting with its `instanceId`. An installation without a path or a
/// readable version is left out.
pub(crate) fn parse_vswhere(text: &str) -> Vec<Installation> {
    let mut found = Vec::new();
    let (mut path, mut version) = (None, None);
    // A last `instanceId` ends the last installation too.
    for line in text.lines().chain(["instanceId: end"]) {
        let Some((key, value)) = line.split_once(':') else { continue };
        let value = value.trim();
        match key.trim() {
            "instanceId" => {
                if let (Some(path), Some(version)) = (path.take(), version.take()) {
                    found.push(Installation { path, version });
                }
            }
            "installationPath" => path = Some(PathBuf::from(value)),
            "installationVersion" => version = parse_version(value),
            _ => {}
        }
    }
    found
}

/// A dotted version, `17.8.34330.188` or `10.0.22621.0`, for comparing.
fn parse_version(text: &str) -> Option<Vec<u32>> {
    text.split('.').map(|part| part.parse().ok()).collect()
}

/// The value named `name` in the output of `reg query KEY /v NAME`, whose
/// line reads `    NAME    REG_SZ    VALUE` (the value may hold spaces).
pub(crate) fn parse_reg_value(text: &str, name: &str) -> Option<String> {
    text.lines().find_map(|line| {
        let rest = line.trim_start().strip_prefix(name)?.trim_start();
        let value = rest.strip_prefix("REG_SZ").or_else(|| rest.strip_prefix("REG_EXPAND_SZ"))?.trim();
        Some(value.to_string()).filter(|value| !value.is_empty())
    })
}

/// A toolchain found: the compiler, the archiver, and the folders to put
/// before `INCLUDE`, `LIB` and `PATH`.
#[derive(Debug, Clone, PartialEq, Eq)]
pub(crate) struct Toolchain {
    pub(crate) cl: PathBuf,
    pub(crate) lib: PathBuf,
    pub(crate) include: Vec<PathBuf>,
    pub(crate) libs: Vec<PathBuf>,
    pub(crate) path: Vec<PathBuf>,
}

impl Toolchain {
    /// The variables the compiler runs with: the toolchain's folders, then
    /// whatever `current` holds.
    pub(crate) fn env(&self, current: &dyn Fn(&str) -> Option<OsString>) -> Vec<(String, OsString)> {
        let vars = [("INCLUDE", &self.include), ("LIB", &self.libs), ("PATH", &self.path)];
        let joined = |name: &str, dirs: &[PathBuf]| {
            let old = current(name).unwrap_or_default();
            std::env::join_paths(dirs.iter().cloned().chain(std::env::split_paths(&old))).ok()
        };
        vars.into_iter().filter_map(|(name, dirs)| Some((name.to_string(), joined(name, dirs)?))).collect()
    }
}

/// The toolchain of the newest installation that has a compiler for
/// `target` runnable on `host` (both [`vs_arch`] names), with the newest
/// complete Windows SDK under `kits`; else why there is none.
pub(crate) fn find(installations: &[Installation], kits: &Path, host: &str, target: &str) -> Result<Toolchain, String> {
    let mut newest_first: Vec<&Installation> = installations.iter().collect();
    newest_first.sort_by(|a, b| b.version.cmp(&a.version));
    if newest_first.is_empty() {
        return Err(format!("vswhere lists no Visual Studio installation with the C++ tools for {target}"));
    }
    let mut toolchain = newest_first.iter().find_map(|vs| compiler(&vs.path, host, target)).ok_or_else(|| {
        let paths: Vec<String> = newest_first.iter().map(|vs| vs.path.display().to_string()).collect();
        format!("no cl.exe for {target} on {host} in {}", paths.join(", "))
    })?;
    let sdk = newest_version(&kits.join("Lib"), &|version| {
        version.join("um").join(target).join("kernel32.lib").is_file()
            && version.join("ucrt").join(target).is_dir()
            && kits.join("Include").join(version.file_name().unwrap_or_default()).join("ucrt").is_dir()
    })
    .ok_or_else(|| format!("no Windows SDK with the C runtime for {target} under {}", kits.display()))?;
    let include = kits.join("Include").join(&sdk);
    toolchain.include.extend(["ucrt", "um", "shared"].map(|dir| include.join(dir)));
    let lib = kits.join("Lib").join(&sdk);
    toolchain.libs.extend(["ucrt", "um"].map(|dir| lib.join(dir).join(target)));
    Ok(toolchain)
}

/// The compiler of one installation, without the SDK: the default
/// toolchain version (else the newest present), the first host folder that
/// has `cl.exe` for `target` (native tools first, then those the host runs
/// emulated or as 32-bit programs).
fn compiler(vs: &Path, host: &str, target: &str) -> Option<Toolchain> {
    let msvc = vs.join("VC").join("Tools").join("MSVC");
    let default = vs.join("VC").join("Auxiliary").join("Build").join("Microsoft.VCToolsVersion.default.txt");
    let version = std::fs::read_to_string(default)
        .ok()
        .map(|text| text.trim_start_matches('\u{feff}').trim().to_string())
        .filter(|version| msvc.join(version).is_dir())
        .or_else(|| newest_version(&msvc, &|dir| dir.join("bin").is_dir()))?;
    let tools = msvc.join(version);
    let hosts: &[&str] = match host {
        "x64" => &["x64", "x86"],
        "arm64" => &["arm64", "x64", "x86"],
        "x86" => &["x86"],
        _ => &[],
    };
    let (bin, native) = hosts.iter().find_map(|host| {
        let tools_on_host = tools.join("bin").join(format!("Host{}", host.to_uppercase()));
        let bin = tools_on_host.join(target);
        // The host's own folder holds the DLLs that a cross compiler loads.
        bin.join("cl.exe").is_file().then(|| (bin, tools_on_host.join(host)))
    })?;
    let mut path = vec![bin.clone()];
    if native != bin {
        path.push(native);
    }
    Some(Toolchain {
        cl: bin.join("cl.exe"),
        lib: bin.join("lib.exe"),
        include: vec![tools.join("include")],
        libs: vec![tools.join("lib").join(target)],
        path,
    })
}

/// The name of the newest folder in `dir` named as a version that
/// `complete` accepts.
fn newest_version(dir: &Path, complete: &dyn Fn(&Path) -> bool) -> Option<String> {
    std::fs::read_dir(dir)
        .ok()?
        .filter_map(|entry| {
            let path = entry.ok()?.path();
            let name = path.file_name()?.to_str()?.to_string();
            Some((parse_version(&name)?, name)).filter(|_| complete(&path))
        })
        .max()
        .map(|(_, name)| name)
}

/// Whether `program` is in a folder of `path` (a `PATH` value).
pub(crate) fn on_path(path: Option<&OsStr>, program: &str) -> bool {
    path.is_some_and(|path| std::env::split_paths(path).any(|dir| dir.join(program).is_file()))
}

/// Runs vswhere and asks the registry for the SDK, then [`find`]s the
/// toolchain for `target` built on `host` (Rust triples).
pub(crate) fn discover(var: &dyn Fn(&str) -> Option<String>, host: &str, target: &str) -> Result<Toolchain, String> {
    let arch = |triple: &str| vs_arch(triple).ok_or_else(|| format!("Visual Studio has no tools for {triple}"));
    let (host, target) = (arch(host)?, arch(target)?);
    let program_files = PathBuf::from(
        var("ProgramFiles(x86)").or_else(|| var("ProgramFiles")).ok_or("ProgramFiles(x86) is not set")?,
    );
    let vswhere = vswhere_path(&program_files);
    let listed = Command::new(&vswhere)
        .args(vswhere_args(target))
        .output()
        .map_err(|e| format!("cannot run {}: {e}", vswhere.display()))?;
    let installations = parse_vswhere(&String::from_utf8_lossy(&listed.stdout));
    let key = r"HKLM\SOFTWARE\Microsoft\Windows Kits\Installed Roots";
    let kits = Command::new("reg")
        .args(["query", key, "/v", "KitsRoot10", "/reg:32"])
        .output()
        .ok()
        .and_then(|out| parse_reg_value(&String::from_utf8_lossy(&out.stdout), "KitsRoot10"))
        .map(PathBuf::from)
        .unwrap_or_else(|| program_files.join("Windows Kits").join("10"));
    find(&installations, &kits, host, target)
}
