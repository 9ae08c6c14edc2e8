#!/usr/bin/env bash
# Fails when clang-format would change a C++ file of the project, and names each such file. The
# style is the .clang-format at the root, whatever folder the files are in. Without arguments the
# project's own folders are checked; with arguments, the files and folders given (a folder is
# searched for .h and .cpp files).
#
#     scripts/check-format.sh [FILE|FOLDER...]
#
# A named file is put right with: clang-format -i FILE
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
style="$root/.clang-format"
clang_format=${CLANG_FORMAT:-clang-format}

if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: $clang_format not found; scripts/install-deps.sh installs it" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    cd "$root" || exit 1
    set -- platform Common console alarmsvc tools tests bench
fi

mapfile -d '' files < <(find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
    echo "check-format: no .h or .cpp files in: $*" >&2
    exit 1
fi

# One clang-format run over all files (xargs splits only an overlong list): --dry-run -Werror
# reports every place it would change as "file:line:column: error: ...", and goes on to the
# next file after one that differs.
output=$(printf '%s\0' "${files[@]}" |
    xargs -0 "$clang_format" --dry-run -Werror --style="file:$style" 2>&1)
status=$?
mapfile -t differing < <(printf '%s\n' "$output" |
    sed -n -E 's/^(.+):[0-9]+:[0-9]+: (error|warning): .*\[-Wclang-format-violations\]$/\1/p' | sort -u)

if [ "${#differing[@]}" -gt 0 ]; then
    for file in "${differing[@]}"; do
        echo "not formatted: $file"
    done
    echo "check-format: clang-format would change ${#differing[@]} of ${#files[@]} files" \
        "($("$clang_format" --version)); run clang-format -i on them" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    # A failure that is no formatting difference (a file it cannot read, a broken style file).
    printf '%s\n' "$output" >&2
    echo "check-format: clang-format failed (exit code $status)" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
