#!/usr/bin/env bash
# Scene load side by side: bench_scene_load's LoadScene (1,000, 10,000 and 100,000 game objects,
# three objects each, one in 100 a root) against Godot 3 loading and instancing the same hierarchy
# as a binary scene (scene_load_godot.gd). Prints both medians and project / peer at each size
# (target 0.2 or less), and our load
# against its floor, the same objects made from code (MakeSceneFromCode; target 1.5 or less), both
# less the empty reference of the same benchmark run. A measuring tool, not a test: skips when the
# peer is not installed.
# Usage: bench/peers/scene_load_godot.sh [build folder, default build/release]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
peer="$(command -v godot3-server || true)"
if [ -z "$peer" ]; then
  echo "scene_load_godot: skipped: godot3-server is not installed (scripts/setup installs it)"
  exit 0
fi
ours="$build/bench/bench_scene_load"
if [ ! -x "$ours" ]; then
  echo "scene_load_godot: $ours is missing: cmake --preset release && cmake --build build/release --target bench_scene_load" >&2
  exit 1
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# The bench prints through its own console reporter: read the median rows' times (ms).
medians="$("$ours" --benchmark_filter='^(Empty|LoadScene|MakeSceneFromCode)' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g' | awk '$1 ~ /_median$/ && $3 == "ms" { print $1, $2 }')"
median_of() { printf '%s\n' "$medians" | awk -v name="$1" 'index($1, name) == 1 { print $2 }'; }
empty_ms="$(median_of Empty)"
for size in 1000 10000 100000; do
project_ms="$(median_of "LoadScene/$size/")"
floor_ms="$(median_of "MakeSceneFromCode/$size/")"
if [ -z "$project_ms" ] || [ -z "$floor_ms" ] || [ -z "$empty_ms" ]; then
  echo "scene_load_godot: bench_scene_load printed no medians" >&2
  exit 1
fi

# The peer keeps its user folder and logs under HOME/XDG_DATA_HOME, or the folder it runs in
# when it finds no project: a private one per run for both, so nothing lands in the tree.
peer_out="$(cd "$home" && SCENE_OBJECTS=$size HOME="$home" XDG_DATA_HOME="$home" "$peer" --no-window -s "$here/scene_load_godot.gd" 2>&1 || true)"
peer_ms="$(printf '%s\n' "$peer_out" | sed -n 's/^peer_ms=//p' | tail -1)"
if [ -z "$peer_ms" ]; then
  echo "scene_load_godot: the peer printed no time:" >&2
  printf '%s\n' "$peer_out" | tail -20 >&2
  exit 1
fi

echo "$size game objects: project (bench_scene_load LoadScene, median of 5): $project_ms ms; floor (MakeSceneFromCode): $floor_ms ms"
echo "$size game objects: peer (godot3-server load + instance + add_child, median of 7): $peer_ms ms"
printf '%s\n' "$peer_out" | sed -n 's/^peer_parts_ms=/peer medians (ms): /p' | tail -1
python3 -c "print('scene load $size: project / peer = %.3f (target <= 0.2)' % (($project_ms - $empty_ms) / $peer_ms))"
python3 -c "print('scene load $size: load / floor = %.3f (target <= 1.5)' % (($project_ms - $empty_ms) / ($floor_ms - $empty_ms)))"
python3 -c "print('scene load $size: ms per 1,000 game objects = %.3f' % (($project_ms - $empty_ms) * 1000 / $size))"
done
