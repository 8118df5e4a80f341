#!/bin/bash
# A share of a film's frames, as one task of a Slurm job array: task I of T makes the
# I-th of T runs of the film's N frames (--frames A-B/N) into the shared folder. Frames
# already there with their hash in the manifest are kept, so a task that is queued
# again, or runs twice, does no harm.
#
#   sbatch --array=1-T render-frames.sbatch FOLDER N PROGRAM FILM_OPTION...
#SBATCH --job-name=biomorph-frames
set -euo pipefail
folder=$1 frames=$2 program=$3
shift 3
index=${SLURM_ARRAY_TASK_ID:?run this as a task of a job array (sbatch --array=1-T)}
count=${SLURM_ARRAY_TASK_COUNT:?run this as a task of a job array (sbatch --array=1-T)}
first=$(( (index - 1) * frames / count + 1 ))
last=$(( index * frames / count ))
if [ "$first" -gt "$last" ]; then
  echo "frames: none for task $index/$count"
  exit 0
fi
echo "frames $first-$last/$frames on node ${SLURMD_NODENAME:-?}"
# The last --frames is the one taken: this task's share of the film.
exec "$program" --film "$folder/" --quiet "$@" --frames "$first-$last/$frames"
