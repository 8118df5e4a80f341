#!/bin/bash
# Renders a poster on a Slurm cluster: a job array of N pieces (bands of rows), then a
# join that runs once every piece is done. The pieces go into OUTPUT.pieces/ beside
# OUTPUT, which must be on a folder that every node sees (a network file system).
# Prints the two job numbers. Submitting again goes on where the last run stopped.
#
#   scripts/cluster/slurm-poster.sh OUTPUT.png N PROGRAM RENDER_OPTION...
#   e.g. scripts/cluster/slurm-poster.sh /shared/poster.png 64 /usr/bin/biomorph \
#          --formula 2 --origin -2,-2 --side 4 --size 100000 --exact
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 OUTPUT.png PIECES PROGRAM RENDER_OPTION..." >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=$(realpath -m -- "$1") count=$2 program=$3
shift 3
case $count in ''|*[!0-9]*) echo "$0: PIECES must be a number, not '$count'" >&2; exit 2 ;; esac
case $program in /*) ;; *) program=$(command -v -- "$program") ;; esac
folder="$output.pieces"
mkdir -p -- "$folder"
array=$(sbatch --parsable --array="1-$count" --output="$folder/slurm-%A_%a.log" \
  "$here/render-piece.sbatch" "$folder" "$program" "$@")
join=$(sbatch --parsable --dependency="afterok:${array%%;*}" --output="$folder/slurm-join-%j.log" \
  "$here/join-pieces.sbatch" "$folder" "$program" "$output")
echo "pieces: job $array; join: job $join"
