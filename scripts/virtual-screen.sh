# Sourced by the suites and benchmarks that run the program on a virtual X
# screen.

# begin_work NAME: a fresh folder `work` (/tmp/NAME.XXXXXX) for logs and an
# array `started` of processes; on exit every process in `started` is ended
# and the folder removed.
begin_work() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  started=()
  trap end_work EXIT
}

end_work() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
#
# start_virtual_screen WxHxD NAME [XVFB_ARGS...]: a fresh Xvfb on a free
# display with openbox managing it (the program asks a window manager for its
# frame). Sets SCREEN_<NAME> to the display (":N"), XVFB_<NAME> and WM_<NAME>
# to the two processes, and adds both to `started`. On failure returns 1 and
# sets SCREEN_ERROR to one line saying why.
start_virtual_screen() {
  local mode=$1 name=$2 file="${work:?}/display.$2" n=""
  shift 2
  : >"$file"
  # -displayfd picks a free display number, so suites can run side by side.
  Xvfb -displayfd 3 -screen 0 "$mode" -nolisten tcp -noreset "$@" 3>"$file" >"$work/xvfb.$name.log" 2>&1 &
  started+=($!)
  printf -v "XVFB_$name" '%s' "$!"
  for _ in $(seq 100); do
    n=$(tr -dc '0-9' <"$file")
    [ -n "$n" ] && break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    SCREEN_ERROR="Xvfb $mode did not start: $(tail -2 "$work/xvfb.$name.log")"
    return 1
  fi
  DISPLAY=":$n" openbox --sm-disable >"$work/openbox.$name.log" 2>&1 &
  started+=($!)
  printf -v "WM_$name" '%s' "$!"
  # openbox manages the screen once it has named its check window.
  for _ in $(seq 100); do
    DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  if ! DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    SCREEN_ERROR="openbox did not start on :$n"
    return 1
  fi
  printf -v "SCREEN_$name" '%s' ":$n"
}
