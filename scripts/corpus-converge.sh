#!/usr/bin/env bash
# Convergence over real public schemas: for every schema folder of the corpus (default
# ../shared/corpus beside the project) it runs
#   current.sql  -> empty database, and back (empty -> current),
#   current.sql  -> each older-*.sql of the same folder, and back,
# each time as `kelm-cli diff --all-kinds --apply` from master to target. A case converges
# when the apply succeeds, a second comparison is empty and the server's own rendering of
# both databases (tests/data/describe.sql) is the same.
#
#   bash scripts/corpus-converge.sh [PATTERN]     only the cases whose name contains PATTERN
#
# Uses the running cluster named by the libpq environment when one answers, else starts a
# private one and removes it at the end. Build first (cmake --build build). Each case leaves
# its script, the second comparison and the rendering difference in $KELM_CORPUS_OUT
# (default /tmp/kelm-corpus). Prints one line per case and "K of N converged"; exit 0 when
# every case converged.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${KELM_CORPUS_DIR:-$root/../shared/corpus}
out=${KELM_CORPUS_OUT:-/tmp/kelm-corpus}
cli=${KELM_CLI:-$root/build/app/cli/kelm-cli}
pattern=${1:-}

[ -x "$cli" ] || { echo "corpus-converge: $cli not built (cmake --build build)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "corpus-converge: no corpus at $corpus" >&2; exit 2; }

if ! psql -X -q -d postgres -c 'select 1' >/dev/null 2>&1; then
  export KELM_PG_PORT=${KELM_PG_PORT:-54338}
  trap 'bash "$root/scripts/pg-cluster.sh" stop' EXIT
  eval "$(bash "$root/scripts/pg-cluster.sh" start)"
fi

sql() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -d postgres -c "$1" >/dev/null; }
recreate() { sql "DROP DATABASE IF EXISTS \"$1\" WITH (FORCE)"; sql "CREATE DATABASE \"$1\" TEMPLATE ${2:-template0}"; }

# One template database per schema file, loaded once (errors allowed: some schemas need
# extensions that this server lacks).
declare -A templates
template_for() { # sets $template
  local file=$1
  template=template0
  [ -z "$file" ] && return
  template="kc_$(basename "$(dirname "$file")")_$(basename "$file" .sql | tr -c 'a-z0-9\n' '_')"
  if [ -z "${templates[$template]:-}" ]; then
    recreate "$template"
    psql -X -q -v ON_ERROR_STOP=0 -d "$template" -f "$file" >"$out/$template.load.log" 2>&1
    templates[$template]=1
  fi
}

nonblank() { grep -c '[^[:space:]]' "$1" 2>/dev/null || true; }

converged=0
total=0
run_case() {
  local case=$1 masterFile=$2 targetFile=$3
  [ -n "$pattern" ] && [[ "$case" != *"$pattern"* ]] && return
  total=$((total + 1))
  local dir="$out/$case" m=kc_master t=kc_target
  mkdir -p "$dir"
  template_for "$masterFile"; recreate "$m" "$template"
  template_for "$targetFile"; recreate "$t" "$template"
  local start=$SECONDS verdict
  if ! "$cli" diff --master "dbname=$m" --target "dbname=$t" --all-kinds --apply --allow-data-loss >"$dir/script.sql" 2>"$dir/apply.err"; then
    verdict="apply failed: $(grep -m1 '^kelm-cli:' "$dir/apply.err" || grep -m1 -v '^[[:space:]]*$' "$dir/apply.err")"
  elif ! "$cli" diff --master "dbname=$m" --target "dbname=$t" --all-kinds >"$dir/again.sql" 2>"$dir/again.err"; then
    verdict="second comparison failed: $(grep -m1 -v '^[[:space:]]*$' "$dir/again.err")"
  else
    psql -X -At -d "$m" -f "$root/tests/data/describe.sql" >"$dir/master.txt" 2>&1
    psql -X -At -d "$t" -f "$root/tests/data/describe.sql" >"$dir/target.txt" 2>&1
    diff "$dir/master.txt" "$dir/target.txt" >"$dir/rendering.diff"
    local again render
    again=$(nonblank "$dir/again.sql")
    render=$(grep -c '^[<>]' "$dir/rendering.diff")
    if [ "$again" -eq 0 ] && [ "$render" -eq 0 ]; then
      verdict=converged
      converged=$((converged + 1))
    else
      verdict="not converged: second comparison $again lines, rendering differs in $render lines"
    fi
  fi
  printf '%-44s %4ss  %s\n' "$case" "$((SECONDS - start))" "$verdict"
}

mkdir -p "$out"
for folder in "$corpus"/*/; do
  name=$(basename "$folder")
  current="$folder/current.sql"
  [ -f "$current" ] || continue
  run_case "$name:empty-to-current" "$current" ""
  run_case "$name:current-to-empty" "" "$current"
  for older in "$folder"/older-*.sql; do
    [ -f "$older" ] || continue
    ver=$(basename "$older" .sql)
    run_case "$name:$ver-to-current" "$current" "$older"
    run_case "$name:current-to-$ver" "$older" "$current"
  done
done

for name in "${!templates[@]}"; do sql "DROP DATABASE IF EXISTS \"$name\" WITH (FORCE)"; done
sql 'DROP DATABASE IF EXISTS kc_master WITH (FORCE)'
sql 'DROP DATABASE IF EXISTS kc_target WITH (FORCE)'
echo "$converged of $total converged"
[ "$converged" -eq "$total" ]
