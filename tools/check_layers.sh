#!/usr/bin/env bash
# Layering rules: game code reaches the engine only through platform/ and engine/ headers, and
# never an SDL, GL, SQLite, Emscripten or sdk/ header; engine/ never includes SDL, GL or Emscripten;
# the backend folders keep to their own rules (below).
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
# The backends: the renderer knows no window, the shared pieces neither GL nor a window, and the
# desktop and the browser not each other (see each folder's README.md).
check_backend() {
  local dir=$1 pattern=$2 what=$3
  [ -d "backend/$dir" ] || return 0
  local found
  found=$(grep -rnE "#\s*include\s*[<\"]($pattern)" "backend/$dir" || true)
  if [ -n "$found" ]; then echo "backend/$dir includes $what:"; echo "$found"; fail=1; fi
}
check_backend gles 'SDL|emscripten|backend/(sdl|web|common|headless)/|platform/|sdk/' "a window, another backend, platform or sdk header"
check_backend common 'SDL|GL|GLES|EGL|emscripten|backend/(gles|sdl|web|headless)/|platform/|sdk/' "a GL, window or other backend header"
check_backend sdl 'emscripten|backend/(web|headless)/|platform/|sdk/' "a browser, headless, platform or sdk header"
check_backend web 'SDL|backend/(sdl|headless)/|platform/|sdk/' "an SDL, headless, platform or sdk header"
check_backend headless 'SDL|GL|GLES|EGL|emscripten|backend/(gles|sdl|web|common)/|platform/|sdk/' "a window, GL or other backend header"
[ $fail -eq 0 ] && echo "layering ok"
exit $fail
