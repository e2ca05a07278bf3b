#!/usr/bin/env bash
# Style: every C++ file of the tree passes clang-format 14 with the repository's .clang-format.
# Prints the files that do not, and how to mend them. Without clang-format it says so and exits 2,
# so a machine missing the tool fails the check rather than passing it.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
fmt=${CLANG_FORMAT:-clang-format}
command -v "$fmt" >/dev/null || { echo "check_format: $fmt is not installed" >&2; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -t files < <(find app src tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "${#bad[@]} file(s) do not follow .clang-format:"
  printf '  %s\n' "${bad[@]}"
  echo "mend with: clang-format -i ${bad[*]}"
  exit 1
fi
echo "format ok (${#files[@]} files)"
