#!/bin/sh
# Starts or stops test_site.py (or, with --script, another server of this
# folder that prints its port first, test_server.py) for tests that cannot
# start it themselves (the Windows tests, which run under Wine on the Linux
# host):
#   test_site_server.sh start PORT_FILE [--script NAME] [the server's options]
#   test_site_server.sh stop PORT_FILE
# start returns once the server listens, its port in PORT_FILE and its
# process id in PORT_FILE.pid; stop asks it to quit, ends that process if
# it is still there, and removes both files.
set -eu
action=$1
port_file=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
script=test_site.py
if [ "${1:-}" = --script ]; then
  script=$2
  shift 2
fi
case "$action" in
start)
  rm -f "$port_file" "$port_file.pid" "$port_file.tmp"
  # Detached from the caller's output, which its runner waits to close.
  python3 "$here/$script" "$@" >"$port_file.tmp" 2>/dev/null </dev/null &
  echo $! >"$port_file.pid"
  for _ in $(seq 300); do
    if [ -s "$port_file.tmp" ] && grep -q '^[0-9][0-9]*$' "$port_file.tmp"; then
      mv "$port_file.tmp" "$port_file"
      exit 0
    fi
    kill -0 "$(cat "$port_file.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the test site did not start" >&2
  exit 1
  ;;
stop)
  if [ -s "$port_file" ]; then
    # Over TLS too, whatever its certificate.
    python3 -c 'import ssl, sys, urllib.request
for scheme in ("http", "https"):
    try:
        urllib.request.urlopen("%s://127.0.0.1:%s/quit" % (scheme, sys.argv[1]), timeout=10,
                               context=ssl._create_unverified_context()).read()
        break
    except OSError:
        pass' "$(cat "$port_file")" 2>/dev/null || true
  fi
  if [ -s "$port_file.pid" ]; then
    pid=$(cat "$port_file.pid")
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$port_file" "$port_file.pid" "$port_file.tmp"
  ;;
*)
  echo "usage: $0 start|stop PORT_FILE [options]" >&2
  exit 2
  ;;
esac
