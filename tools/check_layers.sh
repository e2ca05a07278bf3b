#!/usr/bin/env bash
# Layering rules: game code reaches the engine only through platform/ and engine/ headers, and
# never an SDL, GL, SQLite, Emscripten or sdk/ header; engine/ never includes SDL, GL or Emscripten.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root/src" || exit 2
fail=0
game_dirs="state level startup ads economy idle camera scenes"
for d in $game_dirs; do
  [ -d "$d" ] || continue
  hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL|GLES|EGL|emscripten|sqlite3|sdk/|backend/)' "$d" || true)
  if [ -n "$hits" ]; then echo "game code includes a forbidden header:"; echo "$hits"; fail=1; fi
done
hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL|GLES|EGL|emscripten|backend/|sdk/)' engine platform 2>/dev/null || true)
if [ -n "$hits" ]; then echo "engine/platform includes a window, GL, backend or sdk header:"; echo "$hits"; fail=1; fi
[ $fail -eq 0 ] && echo "layering ok"
exit $fail
