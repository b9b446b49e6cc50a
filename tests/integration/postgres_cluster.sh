# Sourced by the hosted project's tests: a PostgreSQL cluster of its own in a temporary folder
# ($work; Unix socket there, no TCP), stopped and removed on exit. Defines $bin (PostgreSQL's
# programs), as_owner (runs a command as the cluster's owner), sql (psql as postgres, stopping
# at the first error) and sql_value (one value of a query), and leaves the shell in $work.
# Exits 77 (skip) without PostgreSQL.
bin=
for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/initdb" ] && bin=$candidate
done
if [ -z "$bin" ]; then
    echo "SKIP: PostgreSQL (initdb) is not installed"
    exit 77
fi

work=$(mktemp -d)
# PostgreSQL refuses to run as root: then the cluster belongs to nobody.
if [ "$(id -u)" = 0 ]; then
    chown nobody "$work"
    as_owner() { runuser -u nobody -- "$@"; }
else
    as_owner() { "$@"; }
fi
cleanup() {
    as_owner "$bin/pg_ctl" -D "$work/db" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The owner may not enter the caller's folder: everything runs from the cluster's.
cd "$work"

as_owner "$bin/initdb" -D "$work/db" -U postgres -A trust --no-sync >"$work/initdb.log" 2>&1 || {
    cat "$work/initdb.log"
    exit 1
}
as_owner "$bin/pg_ctl" -D "$work/db" -l "$work/server.log" -w \
    -o "-c listen_addresses='' -k $work -c fsync=off" start >/dev/null || {
    cat "$work/server.log"
    exit 1
}

sql() {
    PGOPTIONS='-c client_min_messages=warning' \
        as_owner "$bin/psql" -X -q -o /dev/null -h "$work" -U postgres -d postgres -v ON_ERROR_STOP=1 "$@"
}
sql_value() {
    as_owner "$bin/psql" -X -q -t -A -h "$work" -U postgres -d postgres -c "$1"
}
