//! Re-exports the peer's macros, as a runtime crate re-exports its own.

/// The macros, as `syn_peer::macros::*`.
pub mod macros {
    pub use syn_peer_macros::{positive, FieldNames};
}
