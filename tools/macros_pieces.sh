# Sourced, from the repository root: reads build_support/macros_units.txt
# into `pieces`, one element per piece, its files separated by spaces, a
# folder expanded to its .cpp files by name as build.rs expands it.
pieces=()
_piece=
while IFS= read -r _line; do
    _line=${_line%%#*}
    _line=${_line//[[:space:]]/}
    [[ -z $_line ]] && continue
    if [[ $_line == \[*\] ]]; then
        [[ -n $_piece ]] && pieces+=("$_piece")
        _piece=" "
    elif [[ $_line == */ ]]; then
        _piece+=$(find "${_line%/}" -maxdepth 1 -name '*.cpp' | LC_ALL=C sort | tr '\n' ' ')
    else
        _piece+="$_line "
    fi
done < build_support/macros_units.txt
[[ -n $_piece ]] && pieces+=("$_piece")
unset _piece _line
