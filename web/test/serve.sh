# shellcheck shell=bash
# Sourced by the web benchmark (bench/web.sh): serves a folder on 127.0.0.1,
# on a free port, until the script exits. Sets $port. The browser tests
# serve the site themselves (serveSite in engine.mjs).
# Usage: serve_folder DIR
serve_folder() {
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server "$port" --bind 127.0.0.1 -d "$1" >/dev/null 2>&1 &
    local server=$!
    # shellcheck disable=SC2064 # the server's pid is fixed now
    trap "kill $server 2>/dev/null || true" EXIT
    for _ in $(seq 1 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the web server did not start" >&2
    return 1
}
