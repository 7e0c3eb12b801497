#!/bin/sh
# A card table's frame side by side: our bench_table_frame (table B in the middle of a round,
# headless on Mesa) reports its frame's active sprites and labels and how many labels change their
# text in a frame; Godot 3 (GLES2 on Xvfb over Mesa) then draws as many sprites and labels in a
# window of our table's pixel size (320 x 480), one sprite moving each frame as our flying card
# does and as many labels given a new text each frame. Measures the main thread's CPU per frame on
# both sides and prints project / peer (target 1.0 or less), and ours against our raw GL floor.
#
# Usage: bench/peers/table_frame_godot.sh [build folder, default build/release]
# A tool for measuring, not a test: without Debian's godot3, xvfb and fonts-dejavu-core it says so
# and exits 0.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/release"}
frames=${TABLE_FRAMES:-300}
warm=${TABLE_WARM:-30}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

. "$here/godot_project.sh"
need_drawing_peer "table frame peer" "$build/bench/bench_table_frame" "$font"
bench="$build/bench/bench_table_frame"

# Ours first: its counts are what the peer draws.
ours=$("$bench" 2>/dev/null | grep ' = ')
printf '%s\n' "$ours"
counts=$(printf '%s\n' "$ours" | sed -n 's/^table frame: sprites = \([0-9]*\), labels = \([0-9]*\), text changes = \([0-9]*\)$/\1 \2 \3/p')
cpu=$(printf '%s\n' "$ours" | sed -n 's/^table frame: median main-thread cpu ms = //p')
if [ -z "$counts" ] || [ -z "$cpu" ]; then
    echo "table frame peer: bench_table_frame printed no counts" >&2
    exit 1
fi
set -- $counts
sprites=$1
labels=$2
changes=$3

# No idle sleep, no frame cap (godot_project.sh), no vsync: a frame is only its work.
project=$(new_godot_project "table frame peer" "" "[display]" "window/size/width=320" "window/size/height=480" \
    "window/vsync/use_vsync=false" "" "[rendering]" 'quality/driver/driver_name="GLES2"')
trap 'rm -rf "$project"' EXIT INT TERM

# Main-thread CPU from the thread's schedstat (godot_cpu_ns), summed over the measured frames. The first sprite is the table's background (the whole window); the others are
# card-sized cells of one 256 x 256 atlas laid over the table.
cat >"$project/table.gd" <<GDSCRIPT
extends SceneTree

const SPRITES = $sprites
const LABELS = $labels
const CHANGES = $changes
const FRAMES = $frames
const WARM = $warm
const TEXTS = ["Player 2", "1,200", "Nice play!", "Good luck!", "Banker", "17", "Round 3", "x2"]
var labels = []
var flying = null
var frame = 0
var cpu_start = 0

$(godot_cpu_ns)

func _initialize():
    var image = Image.new()
    image.create(256, 256, false, Image.FORMAT_RGBA8)
    image.lock()
    for y in range(256):
        for x in range(256):
            image.set_pixel(x, y, Color((x / 32) / 8.0, (y / 32) / 8.0, 0.5, 1.0))
    image.unlock()
    var texture = ImageTexture.new()
    texture.create_from_image(image, 0)
    var data = DynamicFontData.new()
    data.font_path = "$font"
    var font = DynamicFont.new()
    font.font_data = data
    font.size = 24
    var table = Node2D.new()
    root.add_child(table)
    for i in range(SPRITES):
        var sprite = Sprite.new()
        sprite.texture = texture
        sprite.centered = false
        sprite.region_enabled = true
        if i == 0:
            sprite.region_rect = Rect2(0, 0, 256, 256)
            sprite.scale = Vector2(320 / 256.0, 480 / 256.0)
        else:
            sprite.region_rect = Rect2((i % 8) * 32, (i / 8 % 8) * 32, 32, 44)
            sprite.position = Vector2((i * 37) % 288, (i * 53) % 436)
        table.add_child(sprite)
        flying = sprite
    var panel = Control.new()
    root.add_child(panel)
    for i in range(LABELS):
        var label = Label.new()
        label.add_font_override("font", font)
        label.rect_position = Vector2((i % 3) * 100, (i / 3) * 36)
        label.text = TEXTS[i % TEXTS.size()]
        panel.add_child(label)
        labels.append(label)

# One frame: the flying card moves and CHANGES labels get a new text; the rest of the frame, up to
# the next idle call, is the engine's (the canvas, the draw and the swap).
func _idle(_delta):
    if frame == WARM:
        cpu_start = cpu_ns()
    if frame == WARM + FRAMES:
        print("peer_frame_cpu_ms %f" % ((cpu_ns() - cpu_start) / 1e6 / FRAMES))
        quit()
        return
    frame += 1
    flying.position = Vector2(frame % 288, 200 + frame % 100)
    for i in range(CHANGES):
        labels[i % LABELS].text = TEXTS[(i + frame) % TEXTS.size()]
GDSCRIPT

out=$("$xvfb" -a -s "-screen 0 320x480x24" \
    env HOME="$project" XDG_DATA_HOME="$project" "$godot" --path "$project" -s "$project/table.gd" 2>&1) || true
peer=$(printf '%s\n' "$out" | sed -n 's/^peer_frame_cpu_ms //p' | head -n 1)
if [ -z "$peer" ]; then
    echo "table frame peer: Godot did not report its frames; its output:"
    printf '%s\n' "$out" | tail -20
    exit 1
fi
echo "peer table frame: $sprites sprites, $labels labels, $changes text changes: main-thread cpu ms = $peer"
raw=$(printf '%s\n' "$ours" | sed -n 's/^table frame: median raw floor main-thread cpu ms = //p')
awk -v a="$cpu" -v b="$peer" -v r="$raw" 'BEGIN {
    printf "table frame: raw floor / peer main-thread cpu per frame = %.3f\n", r / b
    printf "table frame: frame / raw floor = %.3f (target <= 1.5)\n", a / r
    printf "table frame: project / peer main-thread cpu per frame = %.3f (target <= 1.0)\n", a / b }'
