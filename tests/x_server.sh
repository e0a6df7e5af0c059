# Private X servers for the display tests: Xvfb on a free display number, opened by cookie.
# Sourced by ./test (a server for each test that may run at a time) and by tests/on_x_server
# (a server of its own for a display test that finds none).

# x_server_start <folder>: starts Xvfb with the screen the tests expect on the first free
# display number. <folder>/xauthority holds the cookie, valid for any display number, so
# one file serves every server started with the same folder; Xvfb's messages go to
# <folder>/xvfb.log. Sets x_server_display (":N") and x_server_pid; false when the server
# ends without a display number, or when it has given none within [seconds]. Without a
# limit it waits for the server's answer however busy the machine is (a display test's own
# time limit ends a server that never answers).
x_server_start() {
  local folder=$1 limit=${2:-} number=""
  local auth="$folder/xauthority" ready="$folder/ready.$BASHPID"
  if [ ! -s "$auth" ]; then
    : >"$auth"
    # family "any", no address, no display number, MIT-MAGIC-COOKIE-1
    printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
      xauth -q -f "$auth" nmerge - || return 1
  fi
  rm -f "$ready"
  mkfifo "$ready" || return 1
  # -displayfd: Xvfb takes the first display number nobody holds and writes it once ready.
  Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -screen 0 1280x1024x24 3>"$ready" >>"$folder/xvfb.log" 2>&1 &
  x_server_pid=$!
  # The number once the server listens, or end of file when it exits first.
  if [ -n "$limit" ]; then
    read -r -t "$limit" number <"$ready" || true
  else
    read -r number <"$ready" || true
  fi
  rm -f "$ready"
  if [ -z "$number" ]; then
    x_server_stop "$x_server_pid"
    return 1
  fi
  x_server_display=":$number"
}

# x_server_stop <pid>...: ends the servers and waits for them; each removes its lock file
# and socket as it goes.
x_server_stop() {
  kill "$@" 2>/dev/null || true
  wait "$@" 2>/dev/null || true
}
