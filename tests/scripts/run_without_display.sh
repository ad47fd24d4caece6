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

# A display is taken as there when it accepts a connection, whichever socket offers it: a
# server may listen on its abstract socket alone, or on a socket file, or (host:N) on TCP.
listen() {  # perl socket setup, then: listens until killed
  perl -MSocket -e "$1"' listen($s, 5) or die $!; sleep 30' &
  LISTENER=$!
}
reachable() {  # name, expected exit code, then the environment settings; the answer within 5 s
  local name="$1" want="$2"; shift 2
  local rc start ms
  start=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" timeout 10 bash "$ROOT/scripts/display-reachable" </dev/null
  rc=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  if [ "$rc" = "$want" ] && [ "$ms" -lt 5000 ]; then passes=$((passes + 1)); else
    echo "FAILED: $name (exit $rc after $ms ms, expected $want within 5 s)"; fails=$((fails + 1)); fi
}
wait_up() { for _ in $(seq 1 50); do "$@" && return 0; sleep 0.1; done; return 1; }
listen 'socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die $!; bind($s, pack_sockaddr_un("\0/tmp/.X11-unix/X'$free'")) or die $!;'
wait_up env DISPLAY=":$free" bash "$ROOT/scripts/display-reachable"
reachable "an X server on its abstract socket only" 0 DISPLAY=":$free"
reachable "the same with a screen number" 0 DISPLAY="unix:$free.0"
kill $LISTENER; wait $LISTENER 2>/dev/null
reachable "the same server gone" 2 DISPLAY=":$free"
mkdir -p "$TMP/run"
listen 'socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die $!; bind($s, pack_sockaddr_un("'"$TMP"'/run/wl-test")) or die $!;'
wait_up test -S "$TMP/run/wl-test"
reachable "a Wayland display on its socket" 0 XDG_RUNTIME_DIR="$TMP/run" WAYLAND_DISPLAY=wl-test
reachable "a Wayland display named by its path" 0 WAYLAND_DISPLAY="$TMP/run/wl-test"
kill $LISTENER; wait $LISTENER 2>/dev/null
reachable "a Wayland display that is not running" 2 XDG_RUNTIME_DIR="$TMP/run" WAYLAND_DISPLAY=wl-gone
listen 'socket(my $s, AF_INET, SOCK_STREAM, 0) or die $!; setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1); bind($s, pack_sockaddr_in(6000 + '$free', inet_aton("127.0.0.1"))) or die $!;'
sleep 0.3
reachable "an X server on TCP" 0 DISPLAY="127.0.0.1:$free"
reachable "the same by host name" 0 DISPLAY="localhost:$free"
kill $LISTENER; wait $LISTENER 2>/dev/null
reachable "the same TCP server gone" 2 DISPLAY="127.0.0.1:$free"

# A TCP display that does not answer, as a host that drops packets: a loopback listener with a
# backlog of 0, filled by one connection it never accepts, has the kernel drop the SYNs of the
# next, whose connect() then waits out the SYN retries (about two minutes). The listener takes
# a port of the kernel's choosing (display N on port 6000 + N), checks that a further
# connection really hangs, and writes the display number to the file given. With a second
# argument it accepts the filling connection that many seconds after, so a connect() made
# before is answered on its first retried SYN (1 s on): a display that answers late.
silent() {  # file for the port, [seconds until it answers]
  perl -MSocket -MFcntl -e '
    my ($file, $answer) = @ARGV;
    my $at = pack_sockaddr_in(0, INADDR_LOOPBACK);
    socket(my $l, AF_INET, SOCK_STREAM, 0) or die $!;
    bind($l, $at) && listen($l, 0) or die $!;
    my ($port) = unpack_sockaddr_in(getsockname($l));
    $at = pack_sockaddr_in($port, INADDR_LOOPBACK);
    socket(my $fill, AF_INET, SOCK_STREAM, 0) or die $!;
    connect($fill, $at) or die $!;
    socket(my $probe, AF_INET, SOCK_STREAM, 0) or die $!;
    fcntl($probe, F_SETFL, O_NONBLOCK);
    connect($probe, $at);
    my $w = ""; vec($w, fileno($probe), 1) = 1;
    die "a full listener still answers\n" if select(undef, $w, undef, 0.5);
    close $probe;
    open(my $f, ">", "$file.new") or die $!; print $f $port - 6000, "\n"; close $f;
    rename("$file.new", $file) or die $!;
    if (defined $answer) { select(undef, undef, undef, $answer); accept(my $c, $l); }
    sleep 30;
  ' "$@" &
  LISTENER=$!
}
for row in "never answers:2:" "answers late:0:0.5"; do
  IFS=: read -r what want answer <<<"$row"
  rm -f "$TMP/silent"
  silent "$TMP/silent" $answer
  if wait_up test -s "$TMP/silent"; then
    reachable "an X server on TCP that $what" "$want" DISPLAY="127.0.0.1:$(cat "$TMP/silent")"
  else
    echo "FAILED: an X server on TCP that $what (no silent listener on loopback)"; fails=$((fails + 1))
  fi
  kill $LISTENER; wait $LISTENER 2>/dev/null
done
reachable "nothing named" 1

echo "$passes passed, $fails failed"
[ "$fails" = 0 ]
