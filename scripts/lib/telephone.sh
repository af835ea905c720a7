# Sourced by scripts/run and scripts/screenshot: finding a telephone and starting the stand-in.

# The folder the program's USB layer looks in, under the current XDG_RUNTIME_DIR.
telephone_class_folder() {
  local runtime
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then runtime=$XDG_RUNTIME_DIR; else runtime=/tmp/kestrine-runtime-$(id -u); fi
  echo "$runtime/device-interfaces/{8E120C45-4968-4188-BA19-9A82361C8FA8}"
}

# True while a device folder's pipe has something listening on it (a stale folder does not count).
telephone_present() {
  python3 - "$(telephone_class_folder)" <<'PY'
import errno, glob, socket, sys
for pipe in glob.glob(sys.argv[1] + "/*/PIPE01"):
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    try:
        probe.connect(pipe)
    except OSError as error:
        if error.errno == errno.EPROTOTYPE:
            sys.exit(0)
    finally:
        probe.close()
sys.exit(1)
PY
}

# start_standin <kestrine-phone> <data folder> <log file>: starts the stand-in telephone with sample
# data in the background, sets phone_pid and waits until it answers; fails with its log otherwise.
start_standin() {
  "$1" --data "$2" --sample >"$3" 2>&1 &
  phone_pid=$!
  for _ in $(seq 300); do
    telephone_present && return 0
    if ! kill -0 "$phone_pid" 2>/dev/null; then cat "$3" >&2; return 1; fi
    sleep 0.1
  done
  echo "the stand-in telephone did not come up (log: $3)" >&2
  return 1
}

# Stops the stand-in started by start_standin, if any.
stop_standin() {
  if [ -n "${phone_pid:-}" ]; then
    kill "$phone_pid" 2>/dev/null || true
    wait "$phone_pid" 2>/dev/null || true
    phone_pid=
  fi
}
