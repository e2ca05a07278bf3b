#!/usr/bin/env bash
# Builds the browser version into build/web/web (index.html, voltlift.js, voltlift.wasm and
# voltlift.data with the fonts and content), installing what is missing first: Debian's
# emscripten and chromium (through sudo when not root) and npm's playwright-core, which drives
# the browser tests, into tools/web/node_modules.
#
#   ./tools/web.sh             install what is missing and build
#   ./tools/web.sh --serve     ... then serve the page on 127.0.0.1 (port 8080, or --port N);
#                              --host 0.0.0.0 serves it to the other machines on the network too
#   ./tools/web.sh --test      ... then run the browser test (screenshots in build/web/artifacts)
#   VOLTLIFT_JOBS=N ./tools/web.sh ...   builds with N jobs (all cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0 test=0 port=8080 host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --test) test=1 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --host) host=${2:?--host needs an address, such as 0.0.0.0}; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

./tools/setup.sh
missing=()
for p in emscripten chromium; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian; only a missing command asks for the packages.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -d tools/web/node_modules/playwright-core ]; then
  echo "Installing playwright-core into tools/web/node_modules"
  (cd tools/web && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
fi

# Emscripten's JavaScript optimiser needs Debian's node modules. With ccache installed, the
# compiler's results are cached between builds (emcc runs clang through the wrapper).
export NODE_PATH=/usr/share/nodejs
if [ -z "${EM_COMPILER_WRAPPER:-}" ] && command -v ccache >/dev/null; then
  export EM_COMPILER_WRAPPER=ccache
fi
cmake --preset web >/dev/null
cmake --build --preset web -j "${VOLTLIFT_JOBS:-$(nproc)}"
echo "Built build/web/web: $(cd build/web/web && ls | tr '\n' ' ')"

if [ $test -eq 1 ]; then
  node tests/web/play_test.mjs build/web/artifacts
fi
if [ $serve -eq 1 ]; then
  exec node tools/web/serve.mjs build/web/web --port "$port" --host "$host"
fi
