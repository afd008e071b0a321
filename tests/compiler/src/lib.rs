//! Programs and diagnostics of the macros in the real compiler; see tests/.
