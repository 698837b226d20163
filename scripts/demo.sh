#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, starts a private
# throwaway PostgreSQL cluster, creates the sample target database "varnok" (an older version
# of the application with live data), runs the whole update headless with kelm-cli and
# shows what changed (khac.sql). The cluster is removed at the end unless KEEP_CLUSTER=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kelm-cli

export KELM_PG_PORT=${KELM_PG_PORT:-54339}
if [ "${KEEP_CLUSTER:-0}" != 1 ]; then
  trap 'bash scripts/pg-cluster.sh stop' EXIT
fi
eval "$(bash scripts/pg-cluster.sh start)"

psql -X -q -v ON_ERROR_STOP=1 -d postgres -c 'CREATE DATABASE varnok TEMPLATE template0 ENCODING UTF8'
psql -X -q -v ON_ERROR_STOP=1 -d varnok -f app/resources/sample/varnok.sql >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kelm-demo.XXXXXX")
echo "== kelm-cli update (work folder $work)"
build/app/cli/kelm-cli update --host 127.0.0.1 --port "$PGPORT" --work-dir "$work"

echo
echo "== khac.sql: the change script applied to varnok"
cat "$work/khac.sql"
