#!/bin/sh
# The hosted project's generate function under real Deno: the handler's tests and the entry
# point (index.ts) as a child process. Usage: hosted_function_test.sh FUNCTION_DIR.
# Exit 77 (skip) only when Deno cannot be installed.
set -eu
function_dir=$(cd "${1:?generate function folder}" && pwd)
. "$(dirname "$0")/npm_tools.sh"
need deno
cd "$function_dir"
NO_COLOR=1 deno test --quiet --no-prompt --allow-net --allow-env --allow-run --allow-read test/
