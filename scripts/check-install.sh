#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks that exactly the
# program, its desktop entry and its icons land there.
set -euo pipefail
build_dir=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/sorn.desktop"

expected=(bin/sorn share/applications/sorn.desktop)
for icon in "$source_dir"/icons/*x*.png; do
  size=$(basename "$icon" .png)
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || continue
  cmp "$icon" "$prefix/share/icons/hicolor/$size/apps/sorn.png"
  expected+=("share/icons/hicolor/$size/apps/sorn.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort)
[[ -x $prefix/bin/sorn ]]
echo "installed as expected"
