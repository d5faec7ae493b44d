#!/usr/bin/env bash
# Usage: contact_sheet.sh BUILD_DIR OUT.png
# One PNG showing every generated level (picture with its items drawn in,
# from BUILD_DIR/content_preview) and every UI sprite (BUILD_DIR/content/UI).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT.png" >&2
  exit 2
fi
build=$1
out=$2
previews=$build/content_preview
ui=$build/content/UI
[ -d "$previews" ] || { echo "no level previews in $previews: build the content target first" >&2; exit 1; }
# ImageMagick's default font may not exist on a bare system: use one scripts/setup installs.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "missing $font: run scripts/setup" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mapfile -t levels < <(ls "$previews"/level_*.jpg | sort -V)
# Each level labelled with its number and, from its scene description, its scene kind.
labelled=()
for f in "${levels[@]}"; do
  n=$(basename "$f" .jpg)
  n=${n#level_}
  desc=$build/content/Assets/Prefabs/Levels/CleanUp/level_cleanup_$n/scene.json
  kind=$( [ -f "$desc" ] && sed -n 's/^ *"kind": "\(.*\)",*$/\1/p' "$desc" | head -1 || true)
  labelled+=(-label "level $n${kind:+ - $kind}" "$f")
done
montage "${labelled[@]}" -resize 600x400 -geometry 600x400+6+6 -tile 5x -background '#2b2d42' \
  -font "$font" -fill white -pointsize 20 "$tmp/levels.png"
parts=("$tmp/levels.png")
if [ -d "$ui" ]; then
  mapfile -t sprites < <(find "$ui" -name '*.png' | sort)
  if [ ${#sprites[@]} -gt 0 ]; then
    montage "${sprites[@]}" -resize '220x220>' -geometry 240x250+4+4 -tile 12x -background '#8d99ae' \
      -font "$font" -fill black -pointsize 12 -set label '%t' "$tmp/ui.png"
    parts+=("$tmp/ui.png")
  fi
fi
convert "${parts[@]}" -background '#2b2d42' -gravity center -append "$out"
echo "contact sheet: $out"
