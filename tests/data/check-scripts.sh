#!/usr/bin/env bash
# Runs the carried scripts the way an update does, against the PostgreSQL server named by
# the libpq environment (PGHOST, PGPORT, PGUSER, PGPASSFILE; a superuser), and checks the
# result. Exits non-zero on the first failure.
#
#   1. recreate the reference database from chuan.sql;
#   2. load the sample target from sample/varnok.sql;
#   3. bring the target's schemas, tables, columns, domains and types in line by hand
#      (schema-stage.sql) and check that its columns now match the reference;
#   4. drop the target's functions, empty the staging tables, load chuantbl.sql, run
#      func.sql and merge with qupdchuan.sql;
#   5. check the merged catalogues, the functions and the triggers;
#   6. run step 4 again and check that nothing changed.
#
# The reference and target are created under their own names (KELM_CHECK_REF_DB,
# KELM_CHECK_TARGET_DB), so the check never touches a real "chuan" or "varnok".
# KELM_CHECK_KEEP=1 keeps both databases for inspection.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
res=$(cd "$here/../../app/resources" && pwd)
ref_db=${KELM_CHECK_REF_DB:-kelm_check_chuan}
target_db=${KELM_CHECK_TARGET_DB:-kelm_check_varnok}

fail() { echo "check-scripts: $*" >&2; exit 1; }

# The names go into SQL and command lines unquoted: allow plain identifiers only.
for name in "$ref_db" "$target_db"; do
  [[ $name =~ ^[a-z_][a-z0-9_]*$ ]] || fail "not a plain database name: $name"
done
[ "$ref_db" != "$target_db" ] || fail "reference and target must differ"

work=$(mktemp -d)
cleanup() {
  if [ "${KELM_CHECK_KEEP:-}" != 1 ]; then
    dropdb --if-exists "$target_db" >/dev/null 2>&1 || true
    dropdb --if-exists "$ref_db" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

run_sql() { # database file
  psql -X -q -v ON_ERROR_STOP=1 -d "$1" -f "$2" >"$work/psql.out" 2>&1 \
    || { cat "$work/psql.out" >&2; fail "$2 failed on $1"; }
}
query() { # database sql
  psql -X -q -A -t -v ON_ERROR_STOP=1 -d "$1" -c "$2"
}

echo "== form of the carried scripts"
for f in chuan.sql chuantbl.sql func.sql qupdchuan.sql qdropfunc.sql qdelchuan.sql; do
  [ "$(grep -c '' "$res/$f")" = "$(grep -c $'\r$' "$res/$f")" ] || fail "$f: not all lines end in CR LF"
done
[ "$(head -c 3 "$res/func.sql" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || fail "func.sql: no UTF-8 byte-order mark"
iconv -f UTF-8 -t UTF-8 "$res/chuantbl.sql" >/dev/null || fail "chuantbl.sql: not UTF-8"

echo "== reference database ($ref_db)"
# The dump names its own database; point it at the check's name, and make sure it did.
sed -E "s/^(DROP DATABASE IF EXISTS|CREATE DATABASE|\\\\connect) chuan\\b/\\1 $ref_db/" \
  "$res/chuan.sql" >"$work/chuan.sql"
[ "$(grep -cE "^(DROP DATABASE IF EXISTS|CREATE DATABASE|\\\\connect) $ref_db\\b" "$work/chuan.sql")" = 3 ] \
  || fail "chuan.sql: the database lines are not where expected"
run_sql postgres "$work/chuan.sql"

echo "== sample target ($target_db)"
dropdb --if-exists "$target_db" 2>/dev/null
createdb -T template0 -E UTF8 "$target_db"
run_sql "$target_db" "$res/sample/varnok.sql"
tables_of() {
  query "$1" "SELECT table_schema || '.' || table_name FROM information_schema.tables
              WHERE table_type = 'BASE TABLE' AND table_schema NOT IN ('pg_catalog', 'information_schema')
              ORDER BY 1"
}
ref_tables=$(tables_of "$ref_db")
target_tables=$(tables_of "$target_db")
surplus=$(comm -13 <(echo "$ref_tables") <(echo "$target_tables"))
[ -z "$surplus" ] || fail "tables only the sample has (an update would drop them): $surplus"

echo "== schema stage by hand"
run_sql "$target_db" "$here/schema-stage.sql"
columns_of() {
  query "$1" "SELECT c.table_schema, c.table_name, c.column_name, c.data_type, c.character_maximum_length,
                     c.numeric_precision, c.numeric_scale, c.domain_name, c.is_nullable, c.column_default
              FROM information_schema.columns c
                   JOIN information_schema.tables t USING (table_catalog, table_schema, table_name)
              WHERE t.table_type = 'BASE TABLE' AND c.table_schema NOT IN ('pg_catalog', 'information_schema')
              ORDER BY 1, 2, 3"
}
types_of() {
  query "$1" "SELECT n.nspname || '.' || t.typname || ' ' || t.typtype::text FROM pg_catalog.pg_type t
              JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace
              WHERE t.typtype IN ('c', 'd') AND n.nspname NOT IN ('pg_catalog', 'information_schema')
                AND (t.typtype = 'd' OR (SELECT relkind FROM pg_catalog.pg_class WHERE oid = t.typrelid) = 'c')
              ORDER BY 1"
}
same() { # what reference target: the two listings must be equal
  diff <(echo "$2") <(echo "$3") || fail "$1 differ from the reference"
}
same "columns" "$(columns_of "$ref_db")" "$(columns_of "$target_db")"
same "domains or types" "$(types_of "$ref_db")" "$(types_of "$target_db")"

update() {
  run_sql "$target_db" "$res/qdropfunc.sql"
  run_sql "$target_db" "$res/qdelchuan.sql"
  run_sql "$target_db" "$res/chuantbl.sql"
  run_sql "$target_db" "$res/func.sql"
  run_sql "$target_db" "$res/qupdchuan.sql"
}

echo "== update"
update

echo "== merged catalogues"
failed=$(query "$target_db" "$(cat "$here/check-merge.sql")")
[ -z "$failed" ] || fail "expectations that do not hold:"$'\n'"$failed"

functions_of() {
  query "$1" "SELECT p.proname || '(' || pg_catalog.pg_get_function_identity_arguments(p.oid) || ') '
                     || md5(p.prosrc)
              FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = 'public' ORDER BY 1"
}
triggers_of() {
  query "$1" "SELECT pg_catalog.pg_get_triggerdef(oid) FROM pg_catalog.pg_trigger
              WHERE NOT tgisinternal ORDER BY 1"
}
views_of() {
  query "$1" "SELECT table_schema || '.' || table_name FROM information_schema.views
              WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1"
}
# Dropping the functions with CASCADE takes whatever uses them along: nothing but the
# triggers may go.
same "columns after the update" "$(columns_of "$ref_db")" "$(columns_of "$target_db")"
same "views" "$(views_of "$ref_db")" "$(views_of "$target_db")"
same "functions" "$(functions_of "$ref_db")" "$(functions_of "$target_db")"
same "triggers" "$(triggers_of "$ref_db")" "$(triggers_of "$target_db")"

echo "== second update changes nothing"
live_digest() { # one line per live table of public: its name and a digest of its rows
  local table
  for table in $(query "$target_db" "SELECT c.relname FROM pg_catalog.pg_class c
                   JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
                   WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1"); do
    # The modification stamp moves with every update by design; the data must not.
    echo "$table $(query "$target_db" "SELECT count(*) || ' ' || md5(coalesce(string_agg(r, '|' ORDER BY r), ''))
                                       FROM (SELECT (to_jsonb(t) - 'ngay_sua')::text AS r FROM public.$table t) s")"
  done
}
before=$(live_digest)
[ "$(grep -c . <<<"$before")" -ge 20 ] || fail "too few live tables to compare"
update
after=$(live_digest)
diff <(echo "$before") <(echo "$after") || fail "a second update changed the data"

echo "check-scripts: all good"
