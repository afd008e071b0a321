#include "source/print_token.hpp"

#include <algorithm>
#include <array>

namespace source {



bool glues(std::string_view op, char next) {
  static constexpr std::array<std::string_view, 25> operators = {
      "::", "==", "=>", "<=", "<<", "<<=", "<-", ">=", ">>", ">>=", "!=", "+=", "-=",
      "*=", "/=", "%=", "^=", "&=", "|=", "&&", "||", "->", "..", "...", "..="};
  if (op.empty() || op.size() >= 3) return false;  // no operator is longer than three characters
  const char joined[3] = {op[0], op.size() > 1 ? op[1] : next, next};
  const std::string_view candidate(joined, op.size() + 1);
  return std::find(operators.begin(), operators.end(), candidate) != operators.end();
}

}  // namespace source
