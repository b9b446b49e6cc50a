#!/bin/sh
# Applies the Supabase migrations to a PostgreSQL cluster of its own in a temporary folder (Unix
# socket there, no TCP), with a stand-in for Supabase's auth schema and roles: first as the
# deployer does, with the real Supabase CLI's `db push`, then again with psql (they must be safe
# to re-run). Then checks the access rules as the API roles, and the charging functions, also
# with calls at once. Usage: supabase_migration_test.sh MIGRATIONS_DIR TEST_DATA_DIR.
# Exit 77 (skip) without PostgreSQL, or when the Supabase CLI cannot be installed.
set -eu
migrations=$(cd "${1:?migrations folder}" && pwd)
data=$(cd "${2:?test data folder}" && pwd)
. "$(dirname "$0")/npm_tools.sh"

. "$(dirname "$0")/postgres_cluster.sh"
sql <"$data/auth_stub.sql"
need supabase
# The CLI reads supabase/migrations under its working folder and leaves its state beside them:
# a copy keeps the checkout clean.
mkdir -p "$work/project/supabase/migrations"
cp "$migrations"/*.sql "$work/project/supabase/migrations/"
cp "$migrations/../config.toml" "$work/project/supabase/"
supabase_output=$(HOME="$work" supabase db push --yes --workdir "$work/project" \
    --db-url "postgresql://postgres@localhost/postgres?host=$work&sslmode=disable" 2>&1) || {
    echo "$supabase_output"
    exit 1
}
pushed=$(sql_value "select count(*) from supabase_migrations.schema_migrations")
if [ "$pushed" != "$(ls "$migrations"/*.sql | wc -l)" ]; then
    echo "CHECK FAILED (db push): $pushed migrations recorded"
    echo "$supabase_output"
    exit 1
fi
for migration in "$migrations"/*.sql; do
    sql <"$migration"
done
sql <"$data/rules_check.sql"
sql <"$data/credits_check.sql"

# Ten charges at once for a user with five credits: five taken, five refused, none below zero.
user=55555555-5555-4555-8555-555555555555
i=0
while [ $i -lt 10 ]; do
    PGOPTIONS='-c client_min_messages=warning' as_owner "$bin/psql" -X -q -t -A -h "$work" -U postgres \
        -d postgres -v ON_ERROR_STOP=1 \
        -c "set role service_role" -c "select public.charge_credit('$user', 'generate', 100, 100)" \
        >"$work/charge.$i" &
    i=$((i + 1))
done
wait
charged=$(cat "$work"/charge.* | grep -c '^charged$' || true)
refused=$(cat "$work"/charge.* | grep -c '^insufficient_credits$' || true)
left=$(sql_value "select credits from public.profiles where id = '$user'")
if [ "$charged" != 5 ] || [ "$refused" != 5 ] || [ "$left" != 0 ]; then
    echo "CHECK FAILED (ten charges at once): $charged charged, $refused refused, $left left"
    exit 1
fi
echo "The migrations' rules hold on $("$bin/postgres" --version), pushed by supabase $(supabase --version)"
