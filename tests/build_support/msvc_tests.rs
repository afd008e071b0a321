//! Visual Studio found on a fake installation: the folders and files of two
//! installations and a Windows SDK, laid out in a temporary folder as the
//! installer lays them out, and vswhere's and reg's output naming them.

use std::ffi::OsString;
use std::path::{Path, PathBuf};

use crate::msvc::*;

/// Creates `files` (relative paths, `/` as separator) under `root`; a name
/// ending in `/` is a folder. Returns `root`.
fn layout(root: &Path, files: &[(&str, &str)]) -> PathBuf {
    let _ = std::fs::remove_dir_all(root);
    for (file, text) in files {
        let path = root.join(file);
        if file.ends_with('/') {
            std::fs::create_dir_all(&path).unwrap();
        } else {
            std::fs::create_dir_all(path.parent().unwrap()).unwrap();
            std::fs::write(&path, text).unwrap();
        }
    }
    root.to_path_buf()
}

const VS2022: &str = "VS/2022/BuildTools";
const VS2019: &str = "VS/2019/Community";

/// Two installations and an SDK: 2022 names its default toolchain (with a
/// byte-order mark and CRLF) and has an older one beside it, and builds for
/// arm64 only with x86-hosted tools; 2019 names none, so its newest
/// toolchain is taken. SDK 10.0.22621.0 lacks `kernel32.lib` and is skipped.
fn installation(root: &Path) -> PathBuf {
    let vs22 = "VS/2022/BuildTools/VC/Tools/MSVC/14.38.33130";
    let vs19 = "VS/2019/Community/VC/Tools/MSVC";
    let files: Vec<(String, &str)> = vec![
        (format!("{VS2022}/VC/Auxiliary/Build/Microsoft.VCToolsVersion.default.txt"), "\u{feff}14.38.33130\r\n"),
        (format!("{vs22}/bin/HostX64/x64/cl.exe"), ""),
        (format!("{vs22}/bin/HostX64/x64/lib.exe"), ""),
        (format!("{vs22}/bin/HostX64/x86/cl.exe"), ""),
        (format!("{vs22}/bin/HostX86/arm64/cl.exe"), ""),
        (format!("{vs22}/include/"), ""),
        (format!("{VS2022}/VC/Tools/MSVC/14.29.30133/bin/HostX64/x64/cl.exe"), ""),
        (format!("{vs19}/14.29.30133/bin/HostX64/x64/cl.exe"), ""),
        (format!("{vs19}/14.16.27023/bin/HostX64/x64/cl.exe"), ""),
        ("Kits/10/Include/10.0.19041.0/ucrt/".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/um/x64/kernel32.lib".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/ucrt/x64/".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/um/arm64/kernel32.lib".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/ucrt/arm64/".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/um/x86/kernel32.lib".into(), ""),
        ("Kits/10/Lib/10.0.19041.0/ucrt/x86/".into(), ""),
        ("Kits/10/Include/10.0.22621.0/ucrt/".into(), ""),
        ("Kits/10/Lib/10.0.22621.0/ucrt/x64/".into(), ""),
        ("Kits/10/Lib/wdf/".into(), ""),
    ];
    let files: Vec<(&str, &str)> = files.iter().map(|(file, text)| (file.as_str(), *text)).collect();
    layout(root, &files)
}

/// vswhere's text for the installations under `root`, in its own order
/// (not newest first), with its CRLF line ends and properties of no use here.
fn vswhere_output(root: &Path, installations: &[(&str, &str)]) -> String {
    let mut text = String::new();
    for (i, (dir, version)) in installations.iter().enumerate() {
        text += &format!(
            "instanceId: {i:08x}\r\ninstallDate: 21/02/2023 21:50:33\r\ninstallationName: VisualStudio/{version}\r\n\
             installationPath: {}\r\ninstallationVersion: {version}\r\nproductPath: C:\\VS\\LaunchDevCmd.bat\r\n\
             properties_nickname: \r\n\r\n",
            root.join(dir).display()
        );
    }
    text
}

#[test]
fn vswhere_and_reg_output_is_read() {
    let text = "instanceId: 1\r\ninstallationPath: C:\\Program Files\\VS\\2022\r\ninstallationVersion: 17.8.34330.188\r\n\r\n\
                instanceId: 2\r\ninstallationPath: D:\\VS 2019\r\ninstallationVersion: 16.11.34031.81\r\n\r\n\
                instanceId: 3\r\ninstallationPath: E:\\broken\r\n\r\n\
                instanceId: 4\r\ninstallationVersion: 17.0\r\n";
    let found = parse_vswhere(text);
    assert_eq!(
        found,
        [
            Installation { path: PathBuf::from("C:\\Program Files\\VS\\2022"), version: vec![17, 8, 34330, 188] },
            Installation { path: PathBuf::from("D:\\VS 2019"), version: vec![16, 11, 34031, 81] },
        ]
    );
    assert!(parse_vswhere("").is_empty());

    let reg = "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots\r\n    \
               KitsRoot10    REG_SZ    C:\\Program Files (x86)\\Windows Kits\\10\\\r\n\r\n";
    assert_eq!(parse_reg_value(reg, "KitsRoot10").as_deref(), Some("C:\\Program Files (x86)\\Windows Kits\\10\\"));
    assert_eq!(parse_reg_value(reg, "KitsRoot81"), None);
    assert_eq!(parse_reg_value("ERROR: The system was unable to find the specified registry key or value.", "KitsRoot10"), None);
}

#[test]
fn the_newest_toolchain_with_a_compiler_for_the_target_and_the_newest_complete_sdk() {
    let root = installation(&std::env::temp_dir().join(format!("zendal-msvc-{}", std::process::id())));
    let kits = root.join("Kits/10");
    let both = vswhere_output(&root, &[(VS2019, "16.11.34031.81"), (VS2022, "17.8.34330.188")]);
    let installations = parse_vswhere(&both);
    let tools = root.join(VS2022).join("VC/Tools/MSVC/14.38.33130");
    let bin = |host: &str, target: &str| tools.join("bin").join(host).join(target);
    let sdk = |dir: &str| kits.join(dir).join("10.0.19041.0");

    let x64 = find(&installations, &kits, "x64", "x64").unwrap();
    assert_eq!(
        x64,
        Toolchain {
            cl: bin("HostX64", "x64").join("cl.exe"),
            lib: bin("HostX64", "x64").join("lib.exe"),
            include: vec![tools.join("include"), sdk("Include").join("ucrt"), sdk("Include").join("um"), sdk("Include").join("shared")],
            libs: vec![tools.join("lib/x64"), sdk("Lib").join("ucrt/x64"), sdk("Lib").join("um/x64")],
            path: vec![bin("HostX64", "x64")],
        }
    );
    // The toolchain's folders come before what the variables hold.
    let current = |name: &str| (name == "PATH").then(|| OsString::from("/usr/bin"));
    let path = x64.env(&current).into_iter().find(|(name, _)| name == "PATH").unwrap().1;
    assert_eq!(std::env::split_paths(&path).collect::<Vec<_>>(), [bin("HostX64", "x64"), PathBuf::from("/usr/bin")]);

    // A cross compiler finds the DLLs of the host's own tools; arm64 falls
    // back to the tools x86 hosts (which arm64 Windows runs emulated).
    let cases: &[(&str, &str, PathBuf, Vec<PathBuf>)] = &[
        ("x64", "x86", bin("HostX64", "x86"), vec![bin("HostX64", "x86"), bin("HostX64", "x64")]),
        ("arm64", "arm64", bin("HostX86", "arm64"), vec![bin("HostX86", "arm64"), bin("HostX86", "x86")]),
    ];
    for (host, target, cl_dir, path) in cases {
        let found = find(&installations, &kits, host, target).unwrap();
        assert_eq!((&found.cl, &found.path), (&cl_dir.join("cl.exe"), path), "{host} {target}");
    }

    // Without the default-version file, the newest toolchain present.
    let only_2019 = parse_vswhere(&vswhere_output(&root, &[(VS2019, "16.11.34031.81")]));
    let cl = root.join(VS2019).join("VC/Tools/MSVC/14.29.30133/bin/HostX64/x64/cl.exe");
    assert_eq!(find(&only_2019, &kits, "x64", "x64").unwrap().cl, cl);

    // What is missing is said.
    let errors: &[(&[Installation], &Path, &str, String)] = &[
        (&[], &kits, "x64", "vswhere lists no Visual Studio installation with the C++ tools for x64".into()),
        (
            &only_2019,
            &kits,
            "x86",
            format!("no cl.exe for x86 on x64 in {}", root.join(VS2019).display()),
        ),
        (&installations, &root, "x64", format!("no Windows SDK with the C runtime for x64 under {}", root.display())),
    ];
    for (installations, kits, target, error) in errors {
        assert_eq!(find(installations, kits, "x64", target).as_ref().err(), Some(error));
    }

    let mut path = vec![root.join("VS"), bin("HostX64", "x64")];
    assert!(on_path(Some(&std::env::join_paths(&path).unwrap()), "cl.exe"));
    let _ = path.pop();
    assert!(!on_path(Some(&std::env::join_paths(&path).unwrap()), "cl.exe"));
    assert!(!on_path(None, "cl.exe"));
    let _ = std::fs::remove_dir_all(root);
}
