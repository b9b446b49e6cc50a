#!/bin/sh
# Applies the Supabase migration (twice: it must be safe to re-run) to a PostgreSQL cluster of
# its own in a temporary folder (Unix socket there, no TCP), with a stand-in for Supabase's auth
# schema and roles, then checks the access rules as the API roles.
# Usage: supabase_migration_test.sh MIGRATIONS_DIR TEST_DATA_DIR. Exit 77 (skip) without PostgreSQL.
set -eu
migrations=$(cd "${1:?migrations folder}" && pwd)
data=$(cd "${2:?test data folder}" && pwd)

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
sql <"$data/auth_stub.sql"
for round in 1 2; do
    for migration in "$migrations"/*.sql; do
        sql <"$migration"
    done
done
sql <"$data/rules_check.sql"
echo "The migration's rules hold on $("$bin/postgres" --version)"
