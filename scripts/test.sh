#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster, runs every test
# and stops the cluster again. Exit code: that of the build or of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

trap 'bash scripts/pg-cluster.sh stop' EXIT
eval "$(bash scripts/pg-cluster.sh start)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir build --output-on-failure -j2 "$@"

# In CI, or with KELM_SANITIZERS=1, the tests run twice more: all of them built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and those that run work on threads of
# their own (the driver's worker threads, both databases read at once by the command line
# and the update run) built with ThreadSanitizer. Any report fails the run.
if [ "${KELM_SANITIZERS:-}" = 1 ] || [ "${CI:-}" = true ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$root/tests/data/lsan.supp:print_suppressions=0
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" -DKELM_SANITIZE=address,undefined >/dev/null
  cmake --build build-asan -j"$(nproc)"
  ctest --test-dir build-asan --output-on-failure -j2 "$@"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" -DKELM_SANITIZE=thread >/dev/null
  cmake --build build-tsan -j"$(nproc)" --target test_access test_app kelm-cli
  build-tsan/tests/test_access --gtest_filter='*Worker*:*Snapshot*'
  build-tsan/tests/test_app
fi
