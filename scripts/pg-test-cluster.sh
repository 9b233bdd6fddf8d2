#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests, in a temporary folder, listening on 127.0.0.1 only, on a free
# port, with a test role that may create databases (each test makes its own and drops it).
#
#   scripts/pg-test-cluster.sh start       starts one; prints the variables the tests read, one NAME=value
#                                          a line: RECEIPTDESK_TEST_PG (host:port:role), PGPASSFILE (the
#                                          role's password, for libpq) and RECEIPTDESK_TEST_PG_DIR (the folder)
#   scripts/pg-test-cluster.sh start --durable
#                                          the same, with a server that waits for the disk as a real one does
#                                          (for the benchmarks' figures)
#   scripts/pg-test-cluster.sh env DIR     prints those lines again
#   scripts/pg-test-cluster.sh stop DIR    stops the cluster and removes its folder
#   scripts/pg-test-cluster.sh pause DIR   stops the server as an administrator would (every session ended),
#                                          keeping its data and its port
#   scripts/pg-test-cluster.sh resume DIR  starts a paused server again on the same port
#
# The server refuses to run as root: as root the cluster belongs to the system user "postgres" (made by the
# postgresql package), or to "receiptdesk-pg", made here when there is no such user; as anyone else it is
# the caller's own. The data is thrown away, so the server is run without waiting for the disk and
# without autovacuum (whose workers a test could not end when it drops its database).
set -euo pipefail

role=receiptdesk_test
marker=.receiptdesk-test-cluster

bindir() {
    local initdb
    initdb=$(ls -1d /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -z "$initdb" ]; then
        echo "PostgreSQL is not installed (scripts/install-deps.sh --tests installs it)." >&2
        exit 1
    fi
    dirname "$initdb"
}

owner() {
    if [ "$(id -u)" -ne 0 ]; then
        id -un
    elif id postgres >/dev/null 2>&1; then
        echo postgres
    else
        id receiptdesk-pg >/dev/null 2>&1 ||
            useradd --system --no-create-home --shell /usr/sbin/nologin receiptdesk-pg
        echo receiptdesk-pg
    fi
}

as_owner() {
    local user=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"
    else
        "$@"
    fi
}

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

print_env() {
    cat "$1/env"
}

start_server() {
    local bin=$1 user=$2 dir=$3 port=$4 speed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ -f "$dir/durable" ] && speed=""
    as_owner "$user" "$bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 30 start -o \
        "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir/socket $speed -c max_connections=300 -c autovacuum=off" \
        >/dev/null 2>&1
}

start() {
    local bin user dir password port started=""
    bin=$(bindir)
    user=$(owner)
    dir=$(mktemp -d "${TMPDIR:-/tmp}/receiptdesk-pg.XXXXXX")
    touch "$dir/$marker"
    [ "${1:-}" = "--durable" ] && touch "$dir/durable"
    chmod 755 "$dir"
    mkdir -m 700 "$dir/data" "$dir/socket"
    chown "$user" "$dir/data" "$dir/socket"
    password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    as_owner "$user" "$bin/initdb" -D "$dir/data" -U receiptdesk_admin --auth-local=trust \
        --auth-host=scram-sha-256 --encoding=UTF8 --no-locale >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    for _ in $(seq 1 30); do
        port=$((20000 + RANDOM % 40000))
        port_is_free "$port" || continue
        if start_server "$bin" "$user" "$dir" "$port"; then
            started=yes
            break
        fi
    done
    if [ -z "$started" ]; then
        tail -n 20 "$dir/data/server.log" >&2 || true
        echo "The test database server did not start." >&2
        exit 1
    fi
    echo "$port" >"$dir/port"
    echo "$user" >"$dir/owner"
    as_owner "$user" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U receiptdesk_admin \
        -d postgres -c "CREATE ROLE $role LOGIN CREATEDB PASSWORD '$password'" >/dev/null
    # libpq reads the password from here; the file must be the reader's own and no one else's.
    (umask 077 && printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$role" "$password" >"$dir/pgpass")
    {
        echo "RECEIPTDESK_TEST_PG=127.0.0.1:$port:$role"
        echo "PGPASSFILE=$dir/pgpass"
        echo "RECEIPTDESK_TEST_PG_DIR=$dir"
    } >"$dir/env"
    print_env "$dir"
}

checked_dir() {
    local dir=${1:-}
    if [ -z "$dir" ] || [ ! -f "$dir/$marker" ]; then
        echo "Not a test cluster folder: '$dir'" >&2
        exit 2
    fi
    echo "$dir"
}

stop() {
    local dir bin
    dir=$(checked_dir "${1:-}")
    bin=$(bindir)
    if [ -f "$dir/owner" ]; then
        as_owner "$(cat "$dir/owner")" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

pause() {
    local dir
    dir=$(checked_dir "${1:-}")
    as_owner "$(cat "$dir/owner")" "$(bindir)/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null
}

resume() {
    local dir
    dir=$(checked_dir "${1:-}")
    start_server "$(bindir)" "$(cat "$dir/owner")" "$dir" "$(cat "$dir/port")"
}

case "${1:-}" in
start) start "${2:-}" ;;
pause) pause "${2:-}" ;;
resume) resume "${2:-}" ;;
env) print_env "$(checked_dir "${2:-}")" ;;
stop) stop "${2:-}" ;;
*)
    echo "usage: $0 start [--durable] | env DIR | stop DIR | pause DIR | resume DIR" >&2
    exit 2
    ;;
esac
