#!/bin/sh
# The client's start side by side: bench_client_start (process start to the first presented frame
# of our start-up scene, headless on Mesa) against Godot 3 (GLES2 on Xvfb over Mesa) starting a
# main scene of as many controls and labels as that frame holds, to its first drawn frame. Prints
# both medians and project / peer (target 0.5 or less).
#
# Usage: bench/peers/client_start_godot.sh [build folder, default build/release]
# A tool for measuring, not a test: without Debian's godot3 and xvfb it says so and exits 0.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/release"}
rounds=${CLIENT_START_ROUNDS:-9}

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
. "$here/godot_project.sh"
need_drawing_peer "client start peer" "$build/bench/bench_client_start" "$font"
bench="$build/bench/bench_client_start"

ours=$("$bench" 2>/dev/null | grep '^client start: ')
widgets=$(printf '%s\n' "$ours" | sed -n 's/^client start: widgets = \([0-9]*\), labels = .*/\1/p')
labels=$(printf '%s\n' "$ours" | sed -n 's/^client start: widgets = [0-9]*, labels = \([0-9]*\)$/\1/p')
project_ms=$(printf '%s\n' "$ours" | sed -n 's/^client start: median ms = //p')
if [ -z "$widgets" ] || [ -z "$labels" ] || [ -z "$project_ms" ]; then
    echo "client start peer: bench_client_start printed no start" >&2
    exit 1
fi

# Our screen: 568 x 320 points at scale 2 (the client's default). No idle sleep, no frame cap (godot_project.sh), no vsync.
project=$(new_godot_project "client start peer" 'run/main_scene="res://start.tscn"' "" "[display]" \
    "window/size/width=1136" "window/size/height=640" "window/vsync/use_vsync=false" "" "[rendering]" \
    'quality/driver/driver_name="GLES2"')
trap 'rm -rf "$project"' EXIT INT TERM

# The scene: one root control, the labels in a dynamic font, the other controls plain rectangles.
cat >"$project/start.gd" <<'GDSCRIPT'
extends Control

# The first frame drawn: its wall clock in ms, then the run ends.
func _ready():
    VisualServer.connect("frame_post_draw", self, "_drawn", [], CONNECT_ONESHOT)

func _drawn():
    print("peer_drawn_ms %d" % OS.get_system_time_msecs())
    get_tree().quit()
GDSCRIPT
{
    printf '[gd_scene load_steps=4 format=2]\n\n[ext_resource path="res://start.gd" type="Script" id=1]\n\n'
    printf '[sub_resource type="DynamicFontData" id=1]\nfont_path = "%s"\n\n' "$font"
    printf '[sub_resource type="DynamicFont" id=2]\nsize = 24\nfont_data = SubResource( 1 )\n\n'
    printf '[node name="Start" type="Control"]\nmargin_right = 1136.0\nmargin_bottom = 640.0\nscript = ExtResource( 1 )\n'
    i=0
    while [ "$i" -lt "$widgets" ]; do
        x=$((i % 4 * 150 + 10))
        y=$((i / 4 * 60 + 10))
        if [ "$i" -lt "$labels" ]; then
            printf '\n[node name="Label%d" type="Label" parent="."]\nmargin_left = %d.0\nmargin_top = %d.0\n' "$i" "$x" "$y"
            printf 'margin_right = %d.0\nmargin_bottom = %d.0\ncustom_fonts/font = SubResource( 2 )\ntext = "Label %d"\n' \
                $((x + 140)) $((y + 40)) "$i"
        else
            printf '\n[node name="Rect%d" type="ColorRect" parent="."]\nmargin_left = %d.0\nmargin_top = %d.0\n' "$i" "$x" "$y"
            printf 'margin_right = %d.0\nmargin_bottom = %d.0\ncolor = Color( 0.2, 0.4, 0.8, 1 )\n' $((x + 140)) $((y + 50))
        fi
        i=$((i + 1))
    done
} >"$project/start.tscn"

# Each round: the wall clock right before the process starts, the peer's at its first frame.
times=""
r=0
while [ "$r" -lt "$rounds" ]; do
    out=$("$xvfb" -a -s "-screen 0 1280x1024x24" env HOME="$project" XDG_DATA_HOME="$project" \
        sh -c 'echo "peer_start_ms $(date +%s%3N)"; exec "$0" --path "$1"' "$godot" "$project" 2>&1) || true
    start=$(printf '%s\n' "$out" | sed -n 's/^peer_start_ms //p' | head -n 1)
    drawn=$(printf '%s\n' "$out" | sed -n 's/^peer_drawn_ms //p' | head -n 1)
    if [ -z "$start" ] || [ -z "$drawn" ]; then
        echo "client start peer: Godot drew no frame; its output:"
        printf '%s\n' "$out" | tail -20
        exit 1
    fi
    times="$times $((drawn - start))"
    r=$((r + 1))
done
peer_ms=$(python3 -c "import sys; t = sorted(int(v) for v in sys.argv[1:]); print(t[len(t) // 2])" $times)

echo "project (bench_client_start, median of its starts): $project_ms ms to the first frame of $widgets widgets, $labels of them labels"
echo "peer (godot3, median of $rounds starts:$times ms): $peer_ms ms to the first frame of as many controls and labels"
python3 -c "print('client start: project / peer = %.3f (target <= 0.3)' % ($project_ms / $peer_ms))"
