#!/usr/bin/env bash
# The layers of src/ as the build links them, checked by what the sources
# include: a library includes only its own headers and those of the libraries
# below it, and nothing below the Qt half of the framework includes Qt.
#   platform < res < framework < framework/qt (Qt)
#   framework < store < mailtext < patrol < settings (Qt) < shell (Qt) < app
# Prints every include that breaks the order and fails when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"

# The layers each layer may include, its own first.
declare -A allowed=(
  [platform]="platform"
  [res]="res platform"
  [framework]="framework res platform"
  [framework/qt]="framework/qt framework res platform"
  [store]="store framework res platform"
  [mailtext]="mailtext store framework res platform"
  [patrol]="patrol mailtext store framework res platform"
  [settings]="settings patrol mailtext store framework/qt framework res platform"
  [shell]="shell settings patrol mailtext store framework/qt framework res platform"
  [app]="app shell settings patrol mailtext store framework/qt framework res platform"
)
# The layers that may use Qt.
qt_layers=" framework/qt settings shell app "

status=0
for layer in "${!allowed[@]}"; do
  [[ -d $layer ]] || continue
  for file in "$layer"/*.h "$layer"/*.cpp; do
    [[ -e $file ]] || continue
    while IFS= read -r line; do
      number=${line%%:*}
      text=${line#*:}
      if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z]+)(/qt)?/ ]]; then
        target=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
        [[ -d $target ]] || continue  # not a library of src/ (a test's own header)
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
          echo "src/$file:$number: $layer includes $target, a layer above it: $text"
          status=1
        fi
      elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|qt[a-z]*/) ]]; then
        if [[ $qt_layers != *" $layer "* ]]; then
          echo "src/$file:$number: $layer uses Qt: $text"
          status=1
        fi
      fi
    done < <(grep -n '#[[:space:]]*include' "$file" || true)
  done
done
if ((status == 0)); then
  echo "check-layers: every include follows the layers"
fi
exit $status
