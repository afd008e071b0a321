// The token model's stream and tree, declared only: for headers that name
// them in a declaration and would otherwise make every includer compile the
// whole model (proc_macro/token_stream.hpp).
#pragma once

namespace proc_macro {

class TokenStream;
class TokenTree;

}  // namespace proc_macro
