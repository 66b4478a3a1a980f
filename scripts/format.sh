#!/usr/bin/env bash
# Formats the tracked C++ sources with the repository's .clang-format.
#   scripts/format.sh          rewrites every file that differs
#   scripts/format.sh --check  changes nothing, lists the files that differ, fails if any
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
--check) check=1 ;;
"") ;;
*)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac

command -v clang-format >/dev/null || {
    echo "format.sh: clang-format is not installed (scripts/setup-deps.sh installs it)" >&2
    exit 2
}

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "$check" -eq 0 ]; then
    [ ${#files[@]} -eq 0 ] || clang-format -i --style=file -- "${files[@]}"
    exit 0
fi

# One clang-format for all files: --dry-run names every file it would change.
mapfile -t differ < <(clang-format --dry-run --style=file -- "${files[@]}" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): code should be clang-formatted.*/\1/p' |
    sort -u)
if [ ${#differ[@]} -gt 0 ]; then
    echo "These files differ from clang-format's output (run scripts/format.sh):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
fi
