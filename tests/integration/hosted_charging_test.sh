#!/bin/sh
# The hosted generate function under real Deno, charging through the migrations' SQL functions on
# a PostgreSQL cluster of its own (see hosted_charging.test.ts).
# Usage: hosted_charging_test.sh MIGRATIONS_DIR TEST_DATA_DIR.
# Exit 77 (skip) without PostgreSQL, or when Deno cannot be installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
migrations=$(cd "${1:?migrations folder}" && pwd)
data=$(cd "${2:?test data folder}" && pwd)
. "$here/npm_tools.sh"
need deno
. "$here/postgres_cluster.sh"
sql <"$data/auth_stub.sql"
for migration in "$migrations"/*.sql; do
    sql <"$migration"
done
QUELVO_TEST_PGHOST=$work QUELVO_TEST_PSQL=$bin/psql NO_COLOR=1 \
    deno test --quiet --no-prompt --allow-net --allow-env --allow-run --allow-read \
    "$here/hosted_charging.test.ts"
