# No display at all, for the X11 suite (sourced by run.sh).

# One line on standard error that names the variables and the way to run it
# without a screen, and exit code 1.
dead=$(for n in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$n" ] || { echo ":$n"; break; }; done)
for case in "unset" "$dead"; do
  if [ "$case" = unset ]; then
    (cd "$(dirname "$demo")" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$demo") >/dev/null 2>"$work/nodisplay.err"
  else
    (cd "$(dirname "$demo")" && exec env -u WAYLAND_DISPLAY DISPLAY="$case" timeout 10 "$demo") >/dev/null 2>"$work/nodisplay.err"
  fi
  code=$?
  lines=$(wc -l <"$work/nodisplay.err")
  if [ "$code" = 1 ] && [ "$lines" = 1 ] && grep -q 'DISPLAY=' "$work/nodisplay.err" &&
     grep -q 'WAYLAND_DISPLAY=' "$work/nodisplay.err" && grep -q 'xvfb-run' "$work/nodisplay.err"; then
    ok "no display (DISPLAY $case): exit code 1 and one line: $(cat "$work/nodisplay.err")"
  else
    fail "no display (DISPLAY $case): exit code $code, $lines lines on standard error (want 1 and one line naming DISPLAY, WAYLAND_DISPLAY and xvfb-run): $(head -3 "$work/nodisplay.err")"
  fi
done
