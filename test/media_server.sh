# Starts and stops test/media_server.py for the shell scripts (sourced).
#   start_media_server FOLDER  starts it, with its port file in FOLDER, and
#                              waits up to 10 s for it to listen; sets
#                              media_server_port and media_server_pid
#   stop_media_server          ends it, if it runs
media_server_pid=
media_server_port=

start_media_server() {
  local port_file=$1/port
  python3 "$(dirname "${BASH_SOURCE[0]}")/media_server.py" "$port_file" &
  media_server_pid=$!
  for _ in $(seq 100); do
    [[ -s "$port_file" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$port_file" ]]; then
    echo "the media server did not start" >&2
    return 1
  fi
  media_server_port=$(cat "$port_file")
}

stop_media_server() {
  if [[ -n "$media_server_pid" ]]; then
    kill "$media_server_pid" 2>/dev/null || true
    wait "$media_server_pid" 2>/dev/null || true
    media_server_pid=
  fi
}
