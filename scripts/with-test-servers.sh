#!/usr/bin/env bash
# Runs a command with the servers that the tests need and stops them afterwards, also when the
# command fails or is interrupted:
#
#     scripts/with-test-servers.sh ctest --output-on-failure
#
# A throwaway PostgreSQL cluster in a temporary folder, on a free loopback port, trusting local
# connections of the user "tarvex". The command sees TARVEX_TEST_PG_HOST, TARVEX_TEST_PG_PORT and
# TARVEX_TEST_PG_USER. PostgreSQL refuses to run as root, so as root the cluster belongs to the
# "postgres" account that the Debian package creates.
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi

pg_bin=""
for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
        pg_bin="$dir"
        break
    fi
done
if [ -z "$pg_bin" ]; then
    echo "with-test-servers: no PostgreSQL server found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    # The server's account must reach the folder, whatever TMPDIR says.
    work=$(mktemp -d /tmp/tarvex-pg.XXXXXX)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-pg.XXXXXX")
fi
if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
        echo "with-test-servers: running as root needs the postgres account" >&2
        rm -rf "$work"
        exit 1
    fi
    chown postgres: "$work"
    as_owner=(runuser -u postgres --)
fi

# Runs a server tool as the cluster's owner, from a folder that account may enter.
as_server() { (cd "$work" && "${as_owner[@]}" "$@"); }

data="$work/data"
log="$work/server.log"
started=""

stop_servers() {
    if [ -n "$started" ]; then
        as_server "$pg_bin/pg_ctl" stop -D "$data" -m immediate -s >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

as_server "$pg_bin/initdb" -D "$data" -U tarvex -A trust -E UTF8 --locale=C --no-sync \
    >"$work/initdb.log" 2>&1 || {
    cat "$work/initdb.log" >&2
    echo "with-test-servers: initdb failed" >&2
    exit 1
}

# A free port: skip ports something already answers on, and try the next one when the server
# still cannot bind (another process took it in between).
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((20000 + RANDOM % 30000))
for attempt in $(seq 1 20); do
    port=$((port + 1))
    if port_in_use "$port"; then
        continue
    fi
    if as_server "$pg_bin/pg_ctl" start -D "$data" -l "$log" -w -t 60 -s \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $work -c fsync=off -c full_page_writes=off -c max_connections=200" \
        >/dev/null 2>&1; then
        started=1
        break
    fi
done
if [ -z "$started" ]; then
    cat "$log" >&2 2>/dev/null || true
    echo "with-test-servers: the PostgreSQL server did not start" >&2
    exit 1
fi

export TARVEX_TEST_PG_HOST=127.0.0.1
export TARVEX_TEST_PG_PORT="$port"
export TARVEX_TEST_PG_USER=tarvex
echo "with-test-servers: PostgreSQL on 127.0.0.1:$port"

set +e
"$@"
status=$?
set -e
exit "$status"
