#!/bin/bash
# One piece of a poster, as one task of a Slurm job array: task I of N renders the
# I-th of N bands of rows (--tile I/N) into the shared folder. A piece that is already
# there is complete (pieces are written under a temporary name and moved into place),
# so a task that is queued again, or runs twice, does no harm.
#
#   sbatch --array=1-N render-piece.sbatch PIECES_FOLDER PROGRAM RENDER_OPTION...
#SBATCH --job-name=biomorph-piece
set -euo pipefail
folder=$1 program=$2
shift 2
index=${SLURM_ARRAY_TASK_ID:?run this as a task of a job array (sbatch --array=1-N)}
count=${SLURM_ARRAY_TASK_COUNT:?run this as a task of a job array (sbatch --array=1-N)}
piece=$(printf '%s/piece-%06d-of-%06d.png' "$folder" "$index" "$count")
if [ -e "$piece" ]; then
  echo "$piece: done already"
  exit 0
fi
echo "piece $index/$count on node ${SLURMD_NODENAME:-?}"
status=0
"$program" --render "$piece" --tile "$index/$count" --quiet "$@" || status=$?
# Another run of the same task may have put the piece in place first.
if [ "$status" -ne 0 ] && [ -e "$piece" ]; then status=0; fi
exit "$status"
