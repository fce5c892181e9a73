#!/usr/bin/env bash
# hb-view's pictures of the names in shaped_names.tsv, white on black at the
# given em size, for the Windows text-line test to compare with: each name
# shaped (LABEL.png) and as it would be drawn letter by letter in stored
# order with no font rules (LABEL_unshaped.png).
# Usage: hb_view_pictures.sh CASES FONT_DIR EM OUT_DIR
set -euo pipefail
cases=$1 fonts=$2 em=$3 out=$4
mkdir -p "$out"
draw() { # text font png options...
  local text=$1 font=$2 png=$3
  shift 3
  local said
  said=$(hb-view --font-file="$font" --font-size="$em" --margin=4 --background=000000 \
    --foreground=ffffff --output-format=png --output-file="$png" --text="$text" "$@" 2>&1)
  [ -z "$said" ] || { echo "hb-view: $said" >&2; exit 1; }
  [ -s "$png" ] || { echo "hb-view drew nothing for $png" >&2; exit 1; }
}
count=0
while IFS=$'\t' read -r label font direction unshaped text; do
  case $label in '#'* | '') continue ;; esac
  draw "$text" "$fonts/$font" "$out/$label.png"
  draw "$text" "$fonts/$font" "$out/${label}_unshaped.png" --shapers=fallback --direction=ltr
  count=$((count + 1))
done <"$cases"
[ "$count" -gt 0 ] || { echo "no names in $cases" >&2; exit 1; }
echo "$count names drawn"
