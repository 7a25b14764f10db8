#!/usr/bin/env bash
# Installs what is missing, builds, and opens the editor on a sample font: the card's own
# 8x16 ROM font, written out by kfscreen into sample.fnt on the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
sample=${1:-sample.fnt}
if [ ! -e "$sample" ]; then
  KF_ADAPTER=$(mktemp -u "${TMPDIR:-/tmp}/kfont-sample.XXXXXX") sh -c \
    'build/kfscreen/kfscreen reset vga && build/kfscreen/kfscreen font 0 "$0"; rm -f "$KF_ADAPTER"' "$sample"
fi
exec build/editor/kfedit "$sample"
