#!/bin/bash
# The step after a job array of pieces: joins them into the whole picture.
#
#   sbatch --dependency=afterok:ARRAY_JOB join-pieces.sbatch PIECES_FOLDER PROGRAM OUTPUT [--force]
#SBATCH --job-name=biomorph-join
set -euo pipefail
folder=$1 program=$2 output=$3
shift 3
shopt -s nullglob
pieces=("$folder"/piece-*.png)
exec "$program" --join "$output" --quiet "$@" "${pieces[@]}"
