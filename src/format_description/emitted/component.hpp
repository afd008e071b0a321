// The component of the emitted table: `Component :: Name ( record )`.
#pragma once

#include "src/format_description/emitted/modifier.hpp"

namespace zendal_macros::format_description::emitted {

// A component is named after its record: `Component :: Day ( «Day :: default ( )» )`.
struct Component {
  const modifier::Record* record;  // never null
  modifier::Values values;         // one per field of the record, in its order

  void append_to(proc_macro::TokenStream& stream) const;
};

}  // namespace zendal_macros::format_description::emitted
