#!/usr/bin/env bash
# End-to-end speed of `kelm-cli diff --all-kinds` against `pg_dump -s` of one side, on a
# generated schema pair in the test cluster. Runs by hand, not in CI:
#
#   bash bench/diff-vs-pgdump.sh [TABLES ...]      (default: 2000 10000 50000)
#
# Every table has ten columns, a primary key, a foreign key (to the table of half its
# number, so references form a tree, not a chain), a check and an index; every tenth table
# has a view over it and its parent. The target is a copy of the master in which 2% of
# each kind of object differs. Both commands run in the same run against the same
# databases, taking turns, KELM_BENCH_RUNS times each (default 5): a row gives each
# command's median time and the largest peak, the ratio of the medians and the spread of
# the ratios of the turns. The machine's load moves absolute figures from turn to turn.
#
# Uses the running test cluster when its environment is exported (eval "$(bash
# scripts/pg-cluster.sh start)"), otherwise starts one and stops it at the end.
# KELM_CLI: the kelm-cli to time (default build/app/cli/kelm-cli).
# KELM_BENCH_APPLY=1 also times `kelm-cli diff --all-kinds --apply` (with its self-check) on
# a fresh copy of the target each turn, and gives its median and its ratio to the diff's.
# KELM_BENCH_KEEP=1 keeps the generated databases for another run (they are reused when
# present); KELM_BENCH_OUT=DIR keeps each size's change script there (diff-N.sql).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cli=${KELM_CLI:-$root/build/app/cli/kelm-cli}
[ -x "$cli" ] || { echo "bench: $cli not built (cmake --build build --target kelm-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || bash scripts/install-deps.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/kelm-bench.XXXXXX")
started=0
trap 'rm -rf "$work"; if [ $started = 1 ]; then bash scripts/pg-cluster.sh stop; fi' EXIT
if [ -z "${PGPORT:-}" ] || ! pg_isready -q; then
  eval "$(bash scripts/pg-cluster.sh start)"
  started=1
fi

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 10000 50000)

psql_q() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }

db_exists() {
  [ "$(psql_q -d postgres -Atc "select count(*) from pg_database where datname = '$1'")" = 1 ]
}

# The master schema of N tables, committed in batches so one transaction's locks stay
# within the server's lock table.
generate_master() {
  local db=$1 n=$2
  psql_q -d postgres -c "create database $db"
  psql_q -d "$db" <<SQL
DO \$\$
DECLARE
  i integer;
BEGIN
  FOR i IN 1..$n LOOP
    EXECUTE format(\$f\$
      CREATE TABLE t%1\$s (
        id integer NOT NULL,
        parent_id integer,
        code varchar(20) NOT NULL,
        name varchar(100) NOT NULL DEFAULT '',
        amount numeric(14,2) DEFAULT 0,
        qty smallint,
        created timestamptz DEFAULT now(),
        active boolean DEFAULT true,
        note text,
        ref bigint,
        CONSTRAINT t%1\$s_pkey PRIMARY KEY (id),
        CONSTRAINT t%1\$s_parent_fkey FOREIGN KEY (parent_id) REFERENCES t%2\$s (id),
        CONSTRAINT t%1\$s_amount_check CHECK (amount >= 0)
      );
      CREATE INDEX t%1\$s_code_idx ON t%1\$s (code, created);
    \$f\$, i, greatest(1, i / 2));
    IF i % 10 = 0 THEN
      EXECUTE format(\$f\$
        CREATE VIEW v%1\$s AS
          SELECT t.id, t.code, t.amount, p.name AS parent_name
            FROM t%1\$s t LEFT JOIN t%2\$s p ON p.id = t.parent_id
      \$f\$, i, greatest(1, i / 2));
    END IF;
    IF i % 200 = 0 THEN
      COMMIT;
    END IF;
  END LOOP;
END
\$\$;
SQL
}

# The target: a copy of the master with 2% of the tables, keys, checks, indexes and views
# changed.
generate_target() {
  local master=$1 db=$2 n=$3
  psql_q -d postgres -c "create database $db template $master"
  psql_q -d "$db" <<SQL
DO \$\$
DECLARE
  i integer;
BEGIN
  FOR i IN 1..$n LOOP
    CASE i % 50
      WHEN 1 THEN
        EXECUTE format('ALTER TABLE t%s ALTER COLUMN code TYPE varchar(30)', i);
      WHEN 2 THEN
        EXECUTE format('ALTER TABLE t%1\$s DROP CONSTRAINT t%1\$s_amount_check,
                        ADD CONSTRAINT t%1\$s_amount_check CHECK (amount > -1)', i);
      WHEN 3 THEN
        EXECUTE format('DROP INDEX t%1\$s_code_idx; CREATE INDEX t%1\$s_code_idx ON t%1\$s (name)', i);
      WHEN 4 THEN
        EXECUTE format('ALTER TABLE t%1\$s DROP CONSTRAINT t%1\$s_parent_fkey,
                        ADD CONSTRAINT t%1\$s_parent_fkey FOREIGN KEY (parent_id)
                        REFERENCES t%2\$s (id) ON DELETE CASCADE', i, greatest(1, i / 2));
      WHEN 5 THEN
        EXECUTE format('ALTER TABLE t%s ADD COLUMN extra integer', i);
      WHEN 6 THEN
        EXECUTE format('ALTER TABLE t%s DROP COLUMN ref', i);
      ELSE NULL;
    END CASE;
    IF i % 500 = 0 AND (i / 10) % 50 = 0 THEN
      EXECUTE format('CREATE OR REPLACE VIEW v%1\$s AS
          SELECT t.id, t.code, t.amount, p.name AS parent_name, t.qty
            FROM t%1\$s t LEFT JOIN t%2\$s p ON p.id = t.parent_id', i, greatest(1, i / 2));
    END IF;
    IF i % 200 = 0 THEN
      COMMIT;
    END IF;
  END LOOP;
END
\$\$;
SQL
}

# "seconds peak_kb" of a command run under /usr/bin/time -v; its output goes to OUT.
timed() {
  local out=$1; shift
  local report="$work/time.txt"
  /usr/bin/time -v -o "$report" "$@" >"$out" 2>"$work/stderr.txt" || {
    echo "bench: failed: $*" >&2
    tail -20 "$work/stderr.txt" >&2
    exit 1
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k] }
    /Maximum resident set size/ { kb = $2 }
    END { printf "%.2f %d\n", s, kb }' "$report"
}

runs=${KELM_BENCH_RUNS:-5}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

printf '%8s %10s %10s %7s %11s %12s %12s %10s %12s\n' tables pg_dump_s kelm_s ratio ratio_range pg_dump_MB kelm_MB statements kelm_ms/1000t
apply=${KELM_BENCH_APPLY:-}
for n in "${sizes[@]}"; do
  master=kelm_bench_m$n
  target=kelm_bench_t$n
  if ! db_exists "$master" || ! db_exists "$target"; then
    psql_q -d postgres -c "drop database if exists $target" -c "drop database if exists $master"
    echo "generating $n tables..." >&2
    generate_master "$master" "$n"
    generate_target "$master" "$target" "$n"
    psql_q -d "$master" -c "vacuum analyze" && psql_q -d "$target" -c "vacuum analyze"
  fi

  dump_times=() kelm_times=() ratios=() dump_kb=0 kelm_kb=0 apply_times=() apply_kb=0
  for ((turn = 0; turn < runs; turn++)); do
    read -r dump_s kb < <(timed "$work/dump.sql" pg_dump -s -d "$master")
    dump_times+=("$dump_s") && dump_kb=$((kb > dump_kb ? kb : dump_kb))
    read -r kelm_s kb < <(timed "$work/diff.sql" "$cli" diff --master "dbname=$master" \
      --target "dbname=$target" --all-kinds)
    kelm_times+=("$kelm_s") && kelm_kb=$((kb > kelm_kb ? kb : kelm_kb))
    ratios+=("$(awk -v d="$dump_s" -v k="$kelm_s" 'BEGIN { printf "%.2f", (d > 0 ? k / d : 0) }')")
    if [ -n "$apply" ]; then
      psql_q -d postgres -c "drop database if exists ${target}_apply" -c "create database ${target}_apply template $target"
      read -r apply_s kb < <(timed "$work/apply.sql" "$cli" diff --master "dbname=$master" \
        --target "dbname=${target}_apply" --all-kinds --apply --allow-data-loss)
      apply_times+=("$apply_s") && apply_kb=$((kb > apply_kb ? kb : apply_kb))
      psql_q -d postgres -c "drop database ${target}_apply"
    fi
  done
  statements=$(grep -c ';' "$work/diff.sql" || true)
  if [ -n "${KELM_BENCH_OUT:-}" ]; then
    mkdir -p "$KELM_BENCH_OUT" && cp "$work/diff.sql" "$KELM_BENCH_OUT/diff-$n.sql"
  fi
  range="$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)-$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"
  awk -v n="$n" -v d="$(median "${dump_times[@]}")" -v k="$(median "${kelm_times[@]}")" -v r="$range" \
    -v dk="$dump_kb" -v kk="$kelm_kb" -v st="$statements" 'BEGIN {
    printf "%8d %10.2f %10.2f %7.2f %11s %12.1f %12.1f %10d %12.1f\n",
      n, d, k, (d > 0 ? k / d : 0), r, dk / 1024, kk / 1024, st, k * 1000 * 1000 / n }'
  if [ -n "$apply" ]; then
    awk -v a="$(median "${apply_times[@]}")" -v k="$(median "${kelm_times[@]}")" -v ak="$apply_kb" 'BEGIN {
      printf "%8s apply %.2f s (median), %.2f times the diff, peak %.1f MB\n", "", a, (k > 0 ? a / k : 0), ak / 1024 }'
  fi

  if [ -z "${KELM_BENCH_KEEP:-}" ]; then
    psql_q -d postgres -c "drop database $target" -c "drop database $master"
  fi
done
