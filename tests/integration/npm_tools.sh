# Sourced by the hosted project's tests: puts the pinned npm tools (deno, supabase) on PATH,
# installing them as scripts/setup does when they are missing. `need TOOL` exits 77 (skip) with
# the reason when a tool cannot be had.
npm_tools=${QUELVO_NPM_TOOLS:-$HOME/.cache/quelvo/npm-tools}
PATH=$npm_tools/node_modules/.bin:$PATH
export PATH

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if command -v npm >/dev/null 2>&1; then
        mkdir -p "$npm_tools"
        npm install --silent --no-audit --no-fund --prefix "$npm_tools" deno@2.9.6 supabase@2.117.0 \
            >"$npm_tools/install.log" 2>&1 || true
    fi
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "SKIP: $1 could not be installed from npm (see $npm_tools/install.log); run scripts/setup"
    exit 77
}
