#!/usr/bin/env bash
# The program as a user meets it: its own X server and window manager, the mouse and the
# keyboard only. Defines x^3 - x by coefficients, runs, checks the result and image files,
# loads the result file back through the open dialog, runs again without clearing, defines
# a polynomial by roots, chooses the output name in the save dialog, runs, and closes the
# window with the window manager's close. Then starts the program again under a file-size
# limit: its run fails with the error report, it goes on, and the earlier file stays.
#
# usage: run_e2e.sh PROGRAM WORK_FOLDER
# Leaves in WORK_FOLDER: the files the program wrote (out/), window-after-first-run.png,
# program.log, program-limited.log, limited-report.png and, on a failure, failure.png.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM WORK_FOLDER" >&2
  exit 2
fi
program=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# The folder the program writes to: a fresh temporary one, typed with its trailing "/".
# Its files are moved into WORK_FOLDER/out at the end.
out=$(mktemp -d "${TMPDIR:-/tmp}/quenzel-e2e.XXXXXX")/ || { echo "e2e: FAILED: no temporary folder" >&2; exit 1; }
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

step="set-up"
display=""
xvfb_pid=""
wm_pid=""
app_pid=""
app_log=""
win=""

for tool in Xvfb openbox xdotool xdpyinfo xprop xwininfo xwd convert od prlimit; do
  command -v "$tool" >/dev/null || { echo "e2e: FAILED at step '$step': $tool is not installed" >&2; exit 1; }
done

# ---------------------------------------------------------------------------------------
# Clean-up, failure and screenshots

stop_pid() {   # pid: ends a process this script started, politely first
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill "$pid" 2>/dev/null
  for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  stop_pid "$app_pid"
  stop_pid "$wm_pid"
  stop_pid "$xvfb_pid"
  mkdir -p "$work/out"
  mv "$out"* "$work/out/" 2>/dev/null
  rmdir "$out" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

screenshot() {   # file.png: the whole screen
  [ -n "$display" ] || return 0
  xwd -root -silent -display "$display" 2>/dev/null | convert xwd:- "png:$1" 2>/dev/null
}

fail() {
  echo "e2e: FAILED at step '$step': $*" >&2
  if screenshot "$work/failure.png"; then
    echo "e2e: screen at the failure: $work/failure.png" >&2
  fi
  if [ -s "$app_log" ]; then
    echo "e2e: program output:" >&2
    sed 's/^/    /' "$app_log" >&2
  fi
  exit 1
}

note() { echo "e2e: $*"; }

# The program must still run and must not show its error report.
check_alive() {
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (exit status $?)"; }
  local report
  report=$(xdotool search --onlyvisible --name '\.EXE$' 2>/dev/null | head -n 1)
  [ -z "$report" ] || fail "the program shows its error report: $(xdotool getwindowname "$report" 2>/dev/null)"
}

# ---------------------------------------------------------------------------------------
# The display, the window manager, the program

start_display() {
  local n i
  for n in $(shuf -i 40-199 -n 30); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for i in $(seq 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        display=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_pid "$xvfb_pid"
    xvfb_pid=""
  done
  fail "no X server could be started"
}

start_window_manager() {
  local i
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "openbox did not start"
}

find_window() {   # name-pattern timeout-seconds: prints the id of a visible window
  local pattern=$1 limit=$2 id i
  for i in $(seq $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The program (after any wrapper commands) with its output in LOG, up to its main window.
start_program() {   # log command...
  app_log=$1
  shift
  "$@" >"$app_log" 2>&1 &
  app_pid=$!
  win=$(find_window '^  Tarvoline$' 30) || { check_alive; fail "no main window \"  Tarvoline\" within 30 s"; }
  sleep 1
  check_alive
  locate_client
}

# The window manager's close: the program ends within 10 s with exit status 0.
close_window() {
  local i status
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers alt+F4
  for i in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program still runs 10 s after its window was closed"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "the program ended with exit status $status"
}

# ---------------------------------------------------------------------------------------
# Where the controls are: client pixels, as the window lays them out (x y width height)

declare -A control=(
  [RADIO1]="14 34 120 22"      [RADIO2]="158 34 148 22"
  [EDITCHO]="358 74 76 18"
  [EDITXRMIN]="140 466 60 18"  [EDITXRMAX]="236 466 60 18"  [EDITXRSTEP]="310 466 60 18"
  [EDITXIMAX]="236 490 60 18"  [EDITXISTEP]="310 490 60 18"
  [EDITFXMIN]="140 514 60 18"  [EDITFXMAX]="236 514 60 18"  [EDITFXSTEP]="310 514 60 18"
  [EDITFXMAG]="386 514 82 18"
  [CHECK1]="16 572 96 22"      [CHECK2]="124 572 120 22"
  [BUTTON3]="258 572 204 22"
  [EDITDD]="204 598 260 18"    [EDITFN]="204 622 260 18"
  [BUTTON4]="16 656 140 30"    [BUTTON1]="180 656 134 30"   [BUTTON2]="328 656 134 30"
)
for i in $(seq 0 10); do control[EDITC$(printf %02d "$i")]="56 $((122 + 24 * i)) 76 18"; done
for k in $(seq 1 10); do
  kk=$(printf %02d "$k")
  control[EDITR$kk]="192 $((146 + 24 * k)) 76 18"
  control[EDITI$kk]="294 $((146 + 24 * k)) 76 18"
  control[EDITM$kk]="402 $((146 + 24 * k)) 46 18"
done

client_x=0
client_y=0

# The client area's origin on the screen: the top-level window's position, below its menu bar.
# The menu bar is the first row that is not the white of the client area; the client area is
# white right of the controls until the first run draws there.
locate_client() {
  local info X Y WIDTH HEIGHT
  # xwininfo gives the absolute position also under a reparenting window manager.
  info=$(xwininfo -id "$win") || fail "no geometry of the main window"
  X=$(awk '/Absolute upper-left X:/ { print $NF }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y:/ { print $NF }' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
  screenshot "$work/start.png" || fail "no screenshot"
  local column=$((X + 900))
  [ "$column" -lt 1280 ] || fail "the main window reaches beyond the screen (x $X)"
  local first_white
  first_white=$(convert "$work/start.png" -crop "1x80+$column+$Y" +repage -depth 8 txt:- |
                awk -F'[,:]' 'NR > 1 && /#FFFFFF/ { print $2; exit }')
  [ -n "$first_white" ] || fail "no white client area below the menu bar"
  client_x=$X
  client_y=$((Y + first_white))
  note "window at $X,$Y size ${WIDTH}x$HEIGHT; menu bar $first_white pixels; client origin $client_x,$client_y"
  # The window asks for an outer size of 1024 x 755, reported as client + 16 x 59.
  [ "$WIDTH" -eq 1008 ] || fail "the client area is $WIDTH pixels wide, not 1008"
  [ $((HEIGHT - first_white)) -eq 696 ] || fail "the client area is $((HEIGHT - first_white)) pixels high, not 696"
}

# ---------------------------------------------------------------------------------------
# A person's actions

click_at() {   # client-x client-y
  xdotool mousemove --sync $((client_x + $1)) $((client_y + $2)) click 1
  sleep 0.15
}

click_control() {   # name: the middle of a button or box, the mark of an option or check box
  local x y w h
  read -r x y w h <<<"${control[$1]}"
  case $1 in
    RADIO*|CHECK*) click_at $((x + 7)) $((y + h / 2)) ;;
    *)             click_at $((x + w / 2)) $((y + h / 2)) ;;
  esac
}

type_into() {   # name text: click into the box, select all, type
  click_control "$1"
  xdotool key --clearmodifiers ctrl+a
  if [ -n "$2" ]; then
    xdotool type --clearmodifiers --delay 15 -- "$2"
  else
    xdotool key --clearmodifiers BackSpace
  fi
  sleep 0.1
}

# A file dialog of Qt's own: type the path into its name box and press Enter.
choose_in_dialog() {   # title-pattern path
  find_window "$1" 20 >/dev/null || fail "no dialog with the title '$1'"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --clearmodifiers --delay 15 -- "$2"
  sleep 0.5
  local attempt
  for attempt in 1 2 3; do
    xdotool key --clearmodifiers Return   # the first may only close the completion list
    sleep 1
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
  done
  fail "the dialog '$1' stays open after the path and Enter"
}

# ---------------------------------------------------------------------------------------
# What a person sees

# The status text at text position (100, 1) in the cells from (480, 17) to (576, 51):
# "Ready" ends about 46 pixels after x 500, "Executing" about 73.
status_text() {
  screenshot "$work/status.png" || { echo none; return; }
  convert "$work/status.png" -crop "97x35+$((client_x + 480))+$((client_y + 17))" +repage \
          -colorspace Gray -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && $0 ~ /gray\(/ {
                    split($0, a, "gray\\("); v = a[2] + 0
                    if (v < 128 && $1 > right) right = $1; if (v < 128) ink = 1 }
                  END { if (!ink) print "none"; else if (right + 480 < 560) print "Ready"; else print "Executing" }'
}

# Waits until a run has written every file named, then for its "Ready". Fails early when
# the run ends without them: "Ready" after "Executing", or an empty status (an input message).
wait_run() {   # timeout-seconds file...
  local limit=$1 start=$SECONDS f missing s busy=0 ready_since="" empty_since=""
  shift
  while :; do
    check_alive
    missing=""
    for f in "$@"; do [ -e "$f" ] || missing="$missing $(basename "$f")"; done
    if [ -z "$missing" ]; then
      wait_ready 60
      return 0
    fi
    s=$(status_text)
    [ "$s" = Executing ] && busy=1
    if [ "$s" = Ready ] && [ "$busy" -eq 1 ]; then
      ready_since=${ready_since:-$SECONDS}
      [ $((SECONDS - ready_since)) -lt 3 ] || fail "the run shows \"Ready\" but did not write:$missing"
    fi
    if [ "$s" = none ]; then
      empty_since=${empty_since:-$SECONDS}
      [ $((SECONDS - empty_since)) -lt 5 ] ||
        fail "the status area stays empty: no run, or one that ended with an input message (no$missing)"
    else
      empty_since=""
    fi
    [ $((SECONDS - start)) -lt "$limit" ] || fail "no$missing after $limit s (status '$s')"
    sleep 0.5
  done
}

wait_ready() {   # timeout-seconds
  local limit=$1 start=$SECONDS s
  while :; do
    check_alive
    s=$(status_text)
    [ "$s" = Ready ] && return 0
    [ $((SECONDS - start)) -lt "$limit" ] || fail "the status shows '$s', not \"Ready\", after $limit s"
    sleep 0.5
  done
}

# ---------------------------------------------------------------------------------------
# Checks of the files

lines_of() { tr -d '\r' <"$1" | tr -d '\032'; }

expect_line() {   # file line-number text
  local got
  got=$(lines_of "$1" | sed -n "${2}p")
  [ "$got" = "$3" ] || fail "$(basename "$1") line $2 is '$got', not '$3'"
}

expect_some_line() {   # file text
  # Not grep -q: an early end of the pipe would count as a failure under pipefail.
  lines_of "$1" | grep -xF -- "$2" >/dev/null || fail "$(basename "$1") has no line '$2'"
}

check_result_tail() {   # file: CR LF line ends and the final byte 0x1A
  local tail
  tail=$(tail -c 3 "$1" | od -An -tx1 | tr -d ' \n')
  [ "$tail" = 0d0a1a ] || fail "$(basename "$1") does not end in CR LF 0x1A (ends in $tail)"
  local bare
  bare=$(tr -d '\032' <"$1" | grep -cv $'\r$')
  [ "$bare" -eq 0 ] || fail "$(basename "$1") has $bare lines without CR"
}

# Prints "real traced" for the point rows below the header of the point list.
count_points() {
  lines_of "$1" | awk -F',' '
    found && NF == 3 { if ($2 + 0 == 0) real++; else traced++ }
    /^x Real part, x Imaginary part, f\(x\),,/ { found = 1 }
    END { print real + 0, traced + 0 }'
}

check_points() {   # file: real-axis points (im 0) and traced points (im not 0)
  local real traced
  read -r real traced < <(count_points "$1")
  note "$(basename "$1"): $real real-axis points, $traced traced points"
  [ "$real" -gt 0 ] || fail "$(basename "$1") holds no real-axis point"
  [ "$traced" -gt 0 ] || fail "$(basename "$1") holds no traced point"
}

coefficient_row() {   # file order: the coefficient written for that order
  lines_of "$1" | awk -F',' -v o="$2" 'NR >= 6 && NR <= 16 && $1 + 0 == o { print $2 + 0; exit }'
}

check_coefficients() {   # file c1 c3: x^3 - x as c3 x^3 + c1 x, every other order 0
  local i v want
  for i in $(seq 0 10); do
    v=$(coefficient_row "$1" "$i")
    case $i in 1) want=$2 ;; 3) want=$3 ;; *) want=0 ;; esac
    awk -v v="$v" -v w="$want" 'BEGIN { d = v - w; exit !(v != "" && d < 1e-3 && d > -1e-3) }' ||
      fail "$(basename "$1"): the coefficient of order $i is '$v', not $want"
  done
}

check_header_by_coefficients() {   # file name
  expect_line "$1" 1 "File Name,$2"
  expect_line "$1" 2 ""
  expect_line "$1" 3 "Definition,by Coefficients"
  expect_line "$1" 4 "Total count,10,,(10 is fixed value (includes not used data) at present.)"
  expect_line "$1" 19 "x R,-10 , 10 , .01 ,-,,(mag (-) is dummy and skipped.)"
  expect_line "$1" 20 "x I,-10 , 10 , .01 ,-,,(mag (-) is dummy and skipped.)"
  expect_line "$1" 21 "f(x),-10 , 10 , .01 , .0001 "
  expect_line "$1" 23 "Numerical output,on"
  expect_line "$1" 24 "Image output,on"
}

le32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
le16() { od -An -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }

check_image() {   # file.bmp
  local f=$1 size
  size=$(stat -c %s "$f")
  [ "$size" -eq 869094 ] || fail "$(basename "$f") has $size bytes, not 869094"
  [ "$(head -c 2 "$f")" = BM ] || fail "$(basename "$f") does not begin with BM"
  [ "$(le32 "$f" 2)" = 869094 ] || fail "$(basename "$f"): file size field $(le32 "$f" 2)"
  [ "$(le32 "$f" 10)" = 54 ] || fail "$(basename "$f"): pixel offset $(le32 "$f" 10)"
  [ "$(le32 "$f" 18)" = 408 ] || fail "$(basename "$f"): width $(le32 "$f" 18), not 408"
  [ "$(le32 "$f" 22)" = 710 ] || fail "$(basename "$f"): height $(le32 "$f" 22), not 710"
  [ "$(le16 "$f" 28)" = 24 ] || fail "$(basename "$f"): $(le16 "$f" 28) bits per pixel, not 24"
  [ "$(le32 "$f" 30)" = 0 ] || fail "$(basename "$f"): compressed"
  # The views are drawn: the picture is not all white.
  local mean
  mean=$(convert "bmp:$f" -colorspace Gray -format '%[fx:mean]' info:)
  awk -v m="$mean" 'BEGIN { exit !(m < 0.999) }' || fail "$(basename "$f") is blank (mean $mean)"
}

# ---------------------------------------------------------------------------------------
# The session

step="start the X server"
start_display
export DISPLAY=$display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
note "X server $display"

step="start the window manager"
start_window_manager

step="start the program"
start_program "$work/program.log" "$program"

step="define x^3 - x by coefficients"
click_control RADIO1
type_into EDITC01 "-100"
type_into EDITC03 "100"

step="ask for both output files"
click_control CHECK1
click_control CHECK2
type_into EDITDD "$out"
type_into EDITFN "run1"

step="first run, Clear and Exec"
started=$SECONDS
click_control BUTTON1
wait_run 180 "${out}run1.csv" "${out}run1.bmp"
note "$step: \"Ready\" after about $((SECONDS - started)) s"
xwd -id "$win" -silent 2>/dev/null | convert xwd:- "png:$work/window-after-first-run.png" ||
  fail "no screenshot of the window"

step="result file of the first run"
csv="${out}run1.csv"
check_result_tail "$csv"
check_header_by_coefficients "$csv" run1
check_coefficients "$csv" -100 100
check_points "$csv"
step="image file of the first run"
check_image "${out}run1.bmp"
mv "${out}run1.csv" "$work/first-run.csv"
mv "${out}run1.bmp" "$work/first-run.bmp"
cp "$work/first-run.csv" "$csv"

# Change what the loader must restore: another coefficient, "Image (bmp)" indeterminate,
# another name. The run after the load shows whether it came back.
step="change the controls before loading"
type_into EDITC03 "50"
click_control CHECK1
type_into EDITFN "other"

step="load the result file with File Input of Def. etc."
click_control BUTTON4
choose_in_dialog '^ Selection of File $' "$csv"
check_alive
rm -f "$csv"

step="second run, Exec without Clear, after the load"
started=$SECONDS
click_control BUTTON2
wait_run 180 "${out}run1.csv" "${out}run1.bmp"
note "$step: \"Ready\" after about $((SECONDS - started)) s"
[ ! -e "${out}other.csv" ] || fail "the run wrote other.csv: the load did not set the file name"
step="result file of the second run"
check_result_tail "$csv"
check_header_by_coefficients "$csv" run1
check_coefficients "$csv" -100 100
check_points "$csv"
cmp -s "$csv" "$work/first-run.csv" || fail "the same definition gives another result file than the first run"
step="image file of the second run"
check_image "${out}run1.bmp"

step="define f by roots: 2000 (x - 2i)(x + 2i)"
click_control RADIO2
type_into EDITCHO "2000"
type_into EDITR01 "0"
type_into EDITI01 "2"
type_into EDITM01 "1"

step="choose the output name with Input of Followings by Dialogbox"
click_control BUTTON3
choose_in_dialog '^ Input or Selection of File Name \(without extension\), etc\.  $' "${out}roots1.csv"
check_alive

step="third run, by roots"
started=$SECONDS
click_control BUTTON1
wait_run 180 "${out}roots1.csv" "${out}roots1.bmp"
note "$step: \"Ready\" after about $((SECONDS - started)) s"
step="result file of the run by roots"
csv="${out}roots1.csv"
check_result_tail "$csv"
expect_line "$csv" 1 "File Name,roots1"
expect_line "$csv" 3 "Definition,by Roots of f(x)=0"
expect_line "$csv" 4 "Highest-order coefficient, 2000 "
expect_line "$csv" 7 " 1 , 0 , 2 , 1 "
expect_line "$csv" 8 " 2 , 0 , 0 , 0 "
expect_some_line "$csv" "f(x),-10 , 10 , .01 , .0001 "
expect_some_line "$csv" "Numerical output,on"
expect_some_line "$csv" "Image output,on"
check_points "$csv"
step="image file of the run by roots"
check_image "${out}roots1.bmp"
screenshot "$work/after-roots-run.png"

step="close the window with the window manager's close"
close_window

# A second session under a file-size limit far below the result file's size: the run that
# writes the file fails with the error report, the program goes on, and the folder holds
# the earlier file as it was and nothing else. The program starts with the default action
# of SIGXFSZ (ending the process), whatever this script inherited, so that only the
# program's own set-up can keep it alive.
step="start the program under a file-size limit of 20000 bytes"
limited="${out}limited/"
mkdir -p "$limited"
printf 'File Name,limited\r\n\x1a' >"${limited}limited.csv"
cp "${limited}limited.csv" "$work/limited-before.csv"
start_program "$work/program-limited.log" prlimit --fsize=20000 env --default-signal=XFSZ "$program"

step="run x^3 - x with \"Numerical (csv)\" under the limit"
type_into EDITC01 "-100"
type_into EDITC03 "100"
click_control CHECK2
type_into EDITDD "$limited"
type_into EDITFN "limited"
click_control BUTTON1
report=""
for i in $(seq 1200); do
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (exit status $?)"; }
  report=$(xdotool search --onlyvisible --name '\.EXE$' 2>/dev/null | head -n 1)
  [ -n "$report" ] && break
  sleep 0.1
done
[ -n "$report" ] || fail "no error report within 120 s"
sleep 1.5
xwd -id "$report" -silent 2>/dev/null | convert xwd:- "png:$work/limited-report.png"
note "$step: the error report \"$(xdotool getwindowname "$report" 2>/dev/null)\" is shown"
[ "$(ls -A "$limited")" = limited.csv ] ||
  fail "the folder holds $(ls -A "$limited" | tr '\n' ' ')besides the earlier file"
cmp -s "${limited}limited.csv" "$work/limited-before.csv" || fail "the earlier result file was changed"

step="close the error report; the program goes on"
xdotool windowactivate --sync "$report" 2>/dev/null
xdotool key --clearmodifiers Return
for i in $(seq 50); do
  xdotool search --onlyvisible --name '\.EXE$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 0.5
check_alive
step="close the window of the session under the limit"
close_window

note "passed"
