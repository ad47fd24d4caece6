#!/usr/bin/env bash
# scripts/run on a machine with nowhere to show its window: it must say so and stop before
# it installs or builds anything (a build takes minutes).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
# A local X display number that has no server socket.
free=90
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

fails=0 passes=0
check() {  # name, expected text, then the environment settings
  local name="$1" want="$2"; shift 2
  local build="$TMP/build-$passes-$fails"
  local out rc
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" KELO_BUILD_DIR="$build" \
         timeout 20 bash "$ROOT/scripts/run" 2>&1 </dev/null)"
  rc=$?
  if [ "$rc" = 1 ] && [[ "$out" == *"$want"* ]] && [[ "$out" == *"xvfb-run -a scripts/run"* ]] &&
     [ ! -e "$build" ]; then
    passes=$((passes + 1))
  else
    echo "FAILED: $name (exit $rc, build tree $( [ -e "$build" ] && echo made || echo absent))"
    echo "$out" | head -5
    fails=$((fails + 1))
  fi
}
check "no display named" "No display:"
check "an empty DISPLAY" "No display:" DISPLAY=
check "a local display that is not running" "The display :$free is not running:" DISPLAY=":$free"
check "a local display with a screen number" "The display :$free.0 is not running:" DISPLAY=":$free.0"
echo "$passes passed, $fails failed"
[ "$fails" = 0 ]
