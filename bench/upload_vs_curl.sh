#!/usr/bin/env bash
# Runs the upload benchmark against the emulator and against nginx's WebDAV PUT on
# loopback. nginx (Debian's nginx-core) is installed when missing and started here
# for the benchmark only, in a temporary folder, and stopped at the end.
#
#   bench/upload_vs_curl.sh [BUILD_DIR] [extra benchmark arguments]
# BUILD_DIR defaults to build-bench (configured with -DCMAKE_BUILD_TYPE=Release
# -DNUBELINK_BUILD_BENCH=ON).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
shift || true
bench="$build/bench/bench_chunked_upload_throughput"
if [[ ! -x "$bench" ]]; then
    echo "no $bench: build it first (cmake --build $build --target bench_chunked_upload_throughput)" >&2
    exit 1
fi

if ! command -v nginx >/dev/null 2>&1; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    # Installed without starting the system service.
    $sudo env DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 apt-get install -y --no-install-recommends nginx-core
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d /tmp/nubelink-nginx-XXXXXX)"
mkdir -p "$work/root" "$work/body"
port=$((20000 + RANDOM % 20000))
user_line=""
[[ $(id -u) -eq 0 ]] && user_line="user root root;"
cat >"$work/nginx.conf" <<EOF
daemon off;
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $work/body;
    server {
        listen 127.0.0.1:$port;
        root $work/root;
        client_max_body_size 0;
        location / {
            dav_methods PUT DELETE;
            create_full_put_path on;
            dav_access user:rw;
        }
    }
}
EOF

"$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
cleanup() {
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 50); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
        break
    fi
    sleep 0.1
done

"$bench" --nginx "http://127.0.0.1:$port" "$work/root" "$@"
