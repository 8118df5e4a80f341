#!/bin/bash
# Renders a film into a folder of PNG frames on a Slurm cluster: a job array of TASKS
# tasks, each making its share of the frames (--frames A-B/N) into FOLDER, which must be
# on a folder that every node sees (a network file system). The frames' manifest,
# FOLDER/film.txt, gathers every task's frames; submitting again goes on where the last
# run stopped, and a task queued again or run twice does no harm. Prints the job number.
#
#   scripts/cluster/slurm-film.sh FOLDER TASKS PROGRAM FILM_OPTION...
#   e.g. scripts/cluster/slurm-film.sh /shared/zoom/ 32 /usr/bin/biomorph --formula 1 \
#          --from -2.6,-1.5,5.3 --to 0.653,0.9125,0.02 --frames 3000 --size 1920x1080
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 FOLDER TASKS PROGRAM FILM_OPTION..." >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
folder=$(realpath -m -- "$1") count=$2 program=$3
shift 3
case $count in ''|*[!0-9]*|0) echo "$0: TASKS must be a number above 0, not '$count'" >&2; exit 2 ;; esac
case $program in /*) ;; *) program=$(command -v -- "$program") ;; esac
# The film's number of frames, the value of the last --frames.
frames=""
previous=""
for word in "$@"; do
  [ "$previous" = "--frames" ] && frames=$word
  case $word in --frames=*) frames=${word#--frames=} ;; esac
  previous=$word
done
case $frames in ''|*[!0-9]*) echo "$0: the film options need --frames N (a number of frames)" >&2; exit 2 ;; esac
# Checked here, with nothing written, rather than in every task.
"$program" --film "$folder/" --list "$@" >/dev/null
mkdir -p -- "$folder"
job=$(sbatch --parsable --array="1-$count" --output="$folder/slurm-%A_%a.log" \
  "$here/render-frames.sbatch" "$folder" "$frames" "$program" "$@")
echo "frames: job $job"
