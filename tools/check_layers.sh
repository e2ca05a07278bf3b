#!/usr/bin/env bash
# Layering rules: game code reaches the engine only through platform/ and engine/ headers, and
# never an SDL, GL, SQLite, Emscripten or sdk/ header; engine/ never includes SDL, GL or Emscripten;
# between the game folders, includes go only where the table below allows; the backend folders
# keep to their own rules (at the end).
set -u
root=${1:-$(dirname "$0")/..}
cd "$root/src" || exit 2
fail=0

# The game folders, lowest first, and the game folders each may include besides itself (every
# game folder may include platform/ and engine/). Lower folders never include higher ones; the
# exceptions are the cycles below, which the game's design forces: a manager and the panel it
# drives (the level's manager and the economy's screens, the idle board and its upgrade panel).
allowed_edges="
state:
analytics:
ads:       state analytics
startup:   state analytics ads
camera:
level:     state analytics ads startup camera economy
economy:   state analytics ads startup camera level idle
idle:      state analytics ads startup camera level economy
scenes:    state analytics ads startup camera level economy idle
"
accepted_cycles="economy<->level economy<->idle"

game_dirs=$(echo "$allowed_edges" | sed -n 's/^\([a-z_]*\):.*/\1/p')

allows() {  # allows FROM TO
  echo "$allowed_edges" | grep -qE "^$1:.*[[:space:]]$2([[:space:]]|\$)"
}

for d in $game_dirs; do
  [ -d "$d" ] || continue
  hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL|GLES|EGL|emscripten|sqlite3|sdk/|backend/)' "$d" || true)
  if [ -n "$hits" ]; then echo "game code includes a forbidden header:"; echo "$hits"; fail=1; fi
done
hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL|GLES|EGL|emscripten|backend/|sdk/)' engine platform 2>/dev/null || true)
if [ -n "$hits" ]; then echo "engine/platform includes a window, GL, backend or sdk header:"; echo "$hits"; fail=1; fi

# A folder next to the game's that the table does not know is a game folder nobody placed yet.
for d in */; do
  d=${d%/}
  case " engine platform sdk backend $(echo $game_dirs) " in
    *" $d "*) ;;
    *) echo "src/$d/ is not in the layering table of tools/check_layers.sh"; fail=1 ;;
  esac
done

# Every include of one game folder from another is an edge the table allows.
for d in $game_dirs; do
  [ -d "$d" ] || continue
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    to=$(echo "$hit" | sed -E 's/^[^:]*:[0-9]+:\s*#\s*include\s*"([a-z_]+)\/.*/\1/')
    [ "$to" = "$d" ] && continue
    case " $(echo $game_dirs) " in *" $to "*) ;; *) continue ;; esac
    if ! allows "$d" "$to"; then
      echo "$d/ may not include $to/ (a back edge between game folders): $hit"
      fail=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s*"[a-z_]+/' "$d" || true)
done

# Two folders that may include each other are a cycle, and every cycle is one the design accepts.
for a in $game_dirs; do
  for b in $game_dirs; do
    [[ "$a" < "$b" ]] || continue
    if allows "$a" "$b" && allows "$b" "$a"; then
      case " $accepted_cycles " in
        *" $a<->$b "* | *" $b<->$a "*) ;;
        *) echo "the layering table lets $a/ and $b/ include each other, a cycle not accepted"; fail=1 ;;
      esac
    fi
  done
done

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
