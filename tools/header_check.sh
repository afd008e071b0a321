#!/usr/bin/env bash
# The C++ the proc macro links is compiled at a user's first build, in units
# that each parse their standard headers again. In C++20 mode <string_view>,
# <vector> and <span> bring libstdc++'s ranges and iterator concepts, about a
# third of a unit's compile time, and <string> alone costs a unit about a
# third of all its other standard headers; the library has its own TextView,
# Vector, Slice and Text. So no piece of build_support/macros_units.txt may
# include those four, nor <stdexcept> (which includes <string> in
# libstdc++), nor the other headers the library was freed of for their cost:
# <algorithm>, <cmath>, <functional>, <memory>, <optional>, <system_error>,
# <tuple>, <variant>. Checked with g++ (libstdc++), and with clang and libc++
# when they are installed; libc++ 14's containers include most of the others
# themselves (its <stdexcept> does not include <string>), so only the four
# are refused there.
#
#   tools/header_check.sh
#
# Exits 0 when no piece includes them, 1 naming the piece and the chain of
# includes that brings one in.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=macros_pieces.sh
source tools/macros_pieces.sh

# check NAME REFUSED COMPILER FLAG...: preprocesses every file of every piece
# with -H and fails on an included header whose path matches REFUSED. A unit
# includes what its files include, so the files are checked one by one (-H
# does not show the headers of an `-include`d file).
status=0
check() {
    local name=$1 refused=$2
    shift 2
    local i file tree
    for i in "${!pieces[@]}"; do
        for file in ${pieces[i]}; do
            tree=$("$@" -std=c++20 -I. -E -H "$file" 2>&1 >/dev/null)
            grep -Eq "^\.+ .*($refused)\$" <<<"$tree" || continue
            echo "$file (piece $i) includes a refused header with $name:" >&2
            # The chain of includes that leads to the first one.
            awk -v refused="($refused)\$" '
                { depth = index($0, " ") - 1; chain[depth] = $0 }
                $0 ~ refused { for (d = 1; d <= depth; d++) print "  " chain[d]; exit }
            ' <<<"$tree" >&2
            status=1
        done
    done
}

check "g++ and libstdc++" '/(string|string_view|vector|span|stdexcept|algorithm|cmath|functional|memory|optional|system_error|tuple|variant)|/bits/(basic_string|stl_vector)\.h' g++
if echo 'int main() {}' | clang++ -x c++ -std=c++20 -stdlib=libc++ - -o /dev/null 2>/dev/null; then
    check "clang and libc++" '/(string|string_view|vector|span)' clang++ -stdlib=libc++
else
    echo "clang++ with libc++ is not available: checked with g++ only" >&2
fi
[[ $status -eq 0 ]] && echo "no piece of the proc macro's C++ includes <string>, <string_view>, <vector>, <span> or another refused header"
exit $status
