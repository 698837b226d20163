#!/usr/bin/env bash
# Checks that every folder of the library includes only its own headers and those of the
# folders below it:
#   schema < access < script < kinds < parser < extract < compare < app < app/cli, app/gui
# A header of the project is named with its folder ("compare/vexKorrin.h"): an include that
# names no folder could find a header of any layer, so it is rejected too.
# Prints each include that goes up or names no folder (file, line, header) and exits 1 when
# there is one.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

layers=(schema access script kinds parser extract compare app app/cli app/gui)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# The layer of a path: the longest listed folder it lies in.
layer_of() {
  local path=$1 best=
  for layer in "${layers[@]}"; do
    case $path in "$layer"/*) [ ${#layer} -gt ${#best} ] && best=$layer ;; esac
  done
  echo "$best"
}

status=0
for layer in "${layers[@]}"; do
  for file in "$layer"/*.h "$layer"/*.cpp; do
    [ -f "$file" ] || continue
    while IFS=: read -r line header; do
      target=$(layer_of "$header")
      if [ -z "$target" ]; then
        echo "$file:$line: includes $header, which names no folder of the project"
        status=1
        continue
      fi
      if [ "${rank[$target]}" -gt "${rank[$layer]}" ]; then
        echo "$file:$line: includes $header, a layer above $layer"
        status=1
      fi
    done < <(grep -noE '^#include "[^"]+"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)"/\1:\2/')
  done
done
[ $status = 0 ] && echo "layers: every include names its folder and goes down or stays in it"
exit $status
