#!/usr/bin/env bash
# The guided tour, run the way a newcomer meets it, with real processes, a real X server and real
# input events.
#
#   test_tour.sh BUILD_DIR run
#       scripts/run on a machine without a display (DISPLAY unset) and this build folder's
#       programs: it must run the tour and end by itself with 0, with a contact sheet whose steps
#       cover every tab and every code kind, the journal exported with every consume, and nothing
#       of it left running.
#   test_tour.sh BUILD_DIR refused
#       scripts/tour.py against a simulator that refuses the first consume: the tour must not go
#       on as if the code had been redeemed; it exits 1 naming the step, and still leaves its
#       pictures, a contact sheet and a steps list that says it failed.
#
# KORVANE_TOUR_PACE (default here 0.1) sets how fast the tour acts.
set -euo pipefail
build=$(cd "$1" && pwd)
mode=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-tour-test.XXXXXXXX")

# Every process of this run carries this mark in its environment, so that whatever is left over
# can be found (and is, at the end, whether the checks passed or not).
python=${KORVANE_PYTHON:-/usr/bin/python3}   # as scripts/run has it
[ -x "$python" ] || python=python3
mark="KORVANE_TEST_RUN=tour-$$-$RANDOM$RANDOM"
export "${mark?}"

# marked [NAME]: the running processes that carry the mark (those named NAME, as /proc/PID/comm
# has it, when given), as "pid name command line". Not itself, nor what it runs.
marked() {
  "$python" - "$mark" "${1:-}" <<'EOF'
import os, sys
mark, name = sys.argv[1].encode(), sys.argv[2]
for pid in filter(str.isdigit, os.listdir("/proc")):
    if int(pid) == os.getpid():
        continue
    try:
        with open("/proc/%s/environ" % pid, "rb") as f:
            if mark not in f.read().split(b"\0"):
                continue
        with open("/proc/%s/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):   # ended, not yet waited for
                continue
        comm = open("/proc/%s/comm" % pid).read().strip()
        cmdline = open("/proc/%s/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        continue
    if not name or comm == name:
        print(pid, comm, cmdline)
EOF
}

helpers=()   # the display and the simulator the refused case starts itself
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  for pid in $(marked | cut -d' ' -f1); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/output" ] && { echo "--- output" >&2; cat "$work/output" >&2; }
  [ -f "$work/run.log" ] && { echo "--- log (last lines)" >&2; tail -n 40 "$work/run.log" >&2; }
  exit 1
}

# The same checks on any tour folder: a picture for every step in the list, and a contact sheet
# that is a real PNG.
check_pictures() {
  local dir=$1
  [ -f "$dir/contact-sheet.png" ] || fail "no contact sheet in $dir"
  [ -f "$dir/steps.json" ] || fail "no steps list in $dir"
  "$python" - "$dir" <<'EOF' || fail "the tour's pictures are not what its steps list says"
import json, os, sys
from PIL import Image
folder = sys.argv[1]
steps = json.load(open(os.path.join(folder, "steps.json"), encoding="utf-8"))
with Image.open(os.path.join(folder, "contact-sheet.png")) as sheet:
    sheet.verify()
with Image.open(os.path.join(folder, "contact-sheet.png")) as sheet:
    # One cell of 200 points a step at the least, in rows of eight.
    assert sheet.width >= 8 * 200 and sheet.height >= ((len(steps["steps"]) + 7) // 8) * 356, sheet.size
numbers = [s["number"] for s in steps["steps"]]
assert numbers == list(range(1, len(numbers) + 1)), numbers
for s in steps["steps"]:
    path = os.path.join(folder, s["file"])
    with Image.open(path) as shot:
        assert shot.width >= 320 and shot.height >= 568, (path, shot.size)
    assert s["caption"], s
EOF
}

unset DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_RUNTIME_DIR QT_QPA_PLATFORM
export KORVANE_TOUR_PACE=${KORVANE_TOUR_PACE:-0.1}
export KORVANE_TOUR_TIMEOUT=${KORVANE_TOUR_TIMEOUT:-60}   # the machine may be busy
mkdir -p "$work/tmp"

case $mode in
run)
  status=0
  TMPDIR=$work/tmp KORVANE_SKIP_SETUP=1 KORVANE_BUILD_DIR=$build KORVANE_LOG_FILE=$work/run.log \
    KORVANE_SCREENSHOT_DIR=$work/shots timeout 900 bash "$source_dir/scripts/run" \
    >"$work/output" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "scripts/run ended with $status"

  left=$(marked)
  [ -z "$left" ] || fail "left running: $left"
  [ -z "$(ls -A "$work/tmp")" ] || fail "the run's scratch folder was not removed"

  dirs=("$work"/shots/tour-*)
  [ "${#dirs[@]}" = 1 ] && [ -d "${dirs[0]}" ] || fail "not one tour folder: ${dirs[*]}"
  dir=${dirs[0]}
  grep -qF "contact sheet: $dir/contact-sheet.png" "$work/output" || fail "the output does not say where the contact sheet is"
  check_pictures "$dir"

  "$python" - "$dir" <<'EOF' || fail "the tour did not cover what it must"
import csv, json, os, sys
folder = sys.argv[1]
steps = json.load(open(os.path.join(folder, "steps.json"), encoding="utf-8"))
assert steps["result"] == "passed", steps.get("failed")
tabs = ["订单", "统计", "扫描", "串码", "设置"]
assert steps["tabs"] == tabs, steps["tabs"]
assert set(s["tab"] for s in steps["steps"] if "tab" in s) == set(tabs)
kinds = ["coupon", "account1011", "customer", "partnerOrder", "directOrder", "platformOrder"]
assert steps["codes"] == kinds, steps["codes"]
# The kinds the pictures show, as korvane-code names them (a partner order is a platform order).
shown = set(s["code"] for s in steps["steps"] if "code" in s)
assert shown == {"coupon", "account-1011", "customer", "direct-order", "platform-order"}, shown
ids = [s["id"] for s in steps["steps"]]
for needed in ("order-details", "order-list-scrolled", "statistics-result", "journal", "export-path", "exported", "logged-out"):
    assert needed in ids, (needed, ids)
assert ids.count("redeemed") == len(kinds), ids

# The exported journal holds one successful consume of each code.
rows = list(csv.reader(open(os.path.join(folder, "journal.csv"), encoding="utf-8-sig", newline="")))
header, rows = rows[0], rows[1:]
outcome = header.index("结果")
assert len(rows) == len(kinds), rows
assert all(r[outcome] == "成功" for r in rows), rows
EOF
  # Signing out turned automatic sign-in off in the tour's own preferences file.
  grep -qx "AutomaticLogin=false" "$dir/prefs.ini" || fail "signing out left AutomaticLogin on"
  ;;

refused)
  # A display and a simulator of our own, as scripts/run would make them.
  number_file=$work/display-number
  : >"$number_file"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 800x1200x24 3>"$number_file" >"$work/xvfb.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  [ -s "$number_file" ] || fail "Xvfb did not start"
  display=:$(head -n 1 "$number_file")

  "$build/sim/korvane-platform-sim" --port 0 --control >"$work/sim-root" 2>"$work/sim.log" &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$work/sim-root" ] && break; sleep 0.1; done
  server=$(head -n 1 "$work/sim-root")
  [ -n "$server" ] || fail "the simulator did not start"

  # The coupon goes first; the platform refuses its consume.
  "$python" - "$server" <<'EOF' || fail "could not set the simulator's fault"
import json, sys, urllib.request
body = json.dumps({"resultCode": "ERROR_ORDER_STATUS", "resultDesc": "订单状态不允许消费"}, ensure_ascii=False)
fault = {"path": "/KorvaneAutoPlatform/gj!useOrder", "status": 200, "body": body, "count": 1}
request = urllib.request.Request(sys.argv[1] + "/__sim/faults", data=json.dumps(fault).encode(), method="POST")
urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request, timeout=10).read()
EOF

  dir=$work/tour
  status=0
  timeout 600 "$python" "$source_dir/scripts/tour.py" --server "$server" --display "$display" --out "$dir" \
    --log "$work/run.log" --code-tool "$build/tools/korvane-code" --sim-tool "$build/sim/korvane-platform-sim" \
    -- "$build/src/shell/korvane-merchant" --server "$server" >"$work/output" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "the tour ended with $status, not 1"
  grep -q "FAILED at step 'redeem the coupon code" "$work/output" || fail "the output does not name the failed step"
  grep -q "contact sheet: $dir/contact-sheet.png" "$work/output" || fail "the output does not say where the contact sheet is"
  check_pictures "$dir"
  "$python" - "$dir" <<'EOF' || fail "the steps list does not tell the failure"
import json, os, sys
steps = json.load(open(os.path.join(sys.argv[1], "steps.json"), encoding="utf-8"))
assert steps["result"] == "failed", steps["result"]
assert steps["failed"]["step"].startswith("redeem the coupon code"), steps["failed"]
assert "refused" in steps["failed"]["message"], steps["failed"]
assert "coupon" not in steps["codes"], steps["codes"]
assert "redeemed" not in [s["id"] for s in steps["steps"]], steps["steps"]
EOF
  # The tour stopped the client it started; the display and the simulator are ours to stop.
  for _ in $(seq 100); do
    [ -n "$(marked korvane-merchan)" ] || break
    sleep 0.1
  done
  left=$(marked korvane-merchan)
  [ -z "$left" ] || fail "the tour left its client running: $left"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok"
