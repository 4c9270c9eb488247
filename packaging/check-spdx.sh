#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the source and build files of a Dorvane tree whose first three lines lack the licence
# line "SPDX-License-Identifier: GPL-3.0-or-later", and fails when there is one:
#   packaging/check-spdx.sh [--quiet] [TREE]
# The files: C++ sources and headers, CMake files, and shell scripts (by their name or by
# their "#!" line), as git tracks them, or, outside a git checkout, as found (build folders
# left out). --quiet prints only the count.
set -euo pipefail
quiet=0
if [ "${1:-}" = --quiet ]; then
    quiet=1
    shift
fi
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$tree"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files)
else
    mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print |
        sed 's|^\./||' | sort)
fi

line='SPDX-License-Identifier: GPL-3.0-or-later'
checked=0
lacking=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    case "$file" in
    *.cpp | *.h | *.hpp | CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) ;;
    *)
        head -c 64 "$file" | head -n 1 | grep -qE '^#!.*\b(ba)?sh\b' || continue
        ;;
    esac
    checked=$((checked + 1))
    head -n 3 "$file" | grep -qF "$line" || lacking+=("$file")
done

if [ ${#lacking[@]} -eq 0 ]; then
    echo "check-spdx: all $checked source and build files carry the licence line"
    exit 0
fi
echo "check-spdx: ${#lacking[@]} of $checked source and build files lack \"$line\"" \
    "in their first three lines"
[ $quiet -eq 1 ] || printf '  %s\n' "${lacking[@]}"
exit 1
