#!/bin/sh
# Sprites drawn to pixels side by side: 1,000, 10,000 and 50,000 16 x 16 sprites from one 256 x 256 atlas,
# every one moved each frame, in Godot 3 (GLES2 on Xvfb over Mesa) and in our bench_ui_sprites_draw
# (offscreen EGL over Mesa). Measures frames per second and main-thread CPU per sprite of the
# engine's part (the frame less its script loop) on both sides, and the resident memory each sprite
# adds to the process (ours from the benchmark, the peer's from before its sprites are made to its
# first measured frame, both after one sprite has been drawn and removed), and prints project / peer.
#
# Usage: bench/peers/sprites_godot.sh [build folder, default build/release]
# A tool for measuring, not a test: without Debian's godot3 and xvfb it says so and exits 0.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/release"}
frames=${SPRITES_FRAMES:-200}
warm=${SPRITES_WARM:-20}

. "$here/godot_project.sh"
need_drawing_peer "sprites peer" "$build/bench/bench_ui_sprites_draw" ""
bench="$build/bench/bench_ui_sprites_draw"

# No idle sleep, no frame cap (godot_project.sh), no vsync: a frame is only its work.
project=$(new_godot_project "sprites peer" "" "[display]" "window/size/width=1024" "window/size/height=768" \
    "window/vsync/use_vsync=false" "" "[rendering]" 'quality/driver/driver_name="GLES2"')
trap 'rm -rf "$project"' EXIT INT TERM

# Main-thread CPU comes from the thread's schedstat (godot_cpu_ns, godot_project.sh), summed over
# the measured frames (the lags average out) instead of read for single frames.
cat >"$project/sprites.gd" <<GDSCRIPT
extends SceneTree

const SIDE = 16
const ATLAS = 256
const WIDTH = 1024
const HEIGHT = 768
const FRAMES = $frames
const WARM = $warm
const PRIME = 5
var count = 0
var sprites = []
var frame = 0
var last_wall = 0
var walls = []
var cpu_start = 0
var script_cpu = 0
var resident_before = 0
var atlas = null
var panel = null
var first = null
var primed = 0

$(godot_cpu_ns)

# The process's resident set in bytes.
func resident():
    var statm = File.new()
    statm.open("/proc/self/statm", File.READ)
    var bytes = int(statm.get_line().split(" ")[1]) * 4096
    statm.close()
    return bytes

# The benchmark's placement: a grid over the screen, each sprite sliding along its row.
func place(i, f):
    var columns = WIDTH / 8
    return Vector2((i % columns) * 8 + (i + f) % 32, (i / columns) % (HEIGHT / 8) * 8)

func _initialize():
    count = int(OS.get_environment("SPRITES_COUNT"))
    var image = Image.new()
    image.create(ATLAS, ATLAS, false, Image.FORMAT_RGBA8)
    image.lock()
    for y in range(ATLAS):
        for x in range(ATLAS):
            var cell = (y / SIDE) * (ATLAS / SIDE) + x / SIDE
            var shade = 0.4 if x % SIDE == 0 or y % SIDE == 0 else 1.0
            image.set_pixel(x, y, Color(shade * (cell % 7 + 1) / 7.0, shade * (cell % 5 + 1) / 5.0, shade * (cell % 3 + 1) / 3.0, 1.0))
    image.unlock()
    var texture = ImageTexture.new()
    texture.create_from_image(image, 0)
    atlas = texture
    panel = Node2D.new()
    root.add_child(panel)
    # One sprite drawn first, so that what the first draw costs once (its shaders) is not counted
    # per sprite; ours does the same.
    first = make_sprite(0)

func make_sprite(i):
    var cells = ATLAS / SIDE
    var sprite = Sprite.new()
    sprite.texture = atlas
    sprite.region_enabled = true
    var c = i % (cells * cells)
    sprite.region_rect = Rect2((c % cells) * SIDE, (c / cells) * SIDE, SIDE, SIDE)
    sprite.position = place(i, 0)
    panel.add_child(sprite)
    return sprite

func make_sprites():
    first.free()
    resident_before = resident()
    for i in range(count):
        sprites.append(make_sprite(i))

# One frame: the script loop moves every sprite here; the rest of the frame, up to the next idle
# call, is the engine's part (the transforms, the canvas, the draw and the swap).
func _idle(_delta):
    if primed < PRIME:
        primed += 1
        if primed == PRIME:
            make_sprites()
        return
    var now = OS.get_ticks_usec()
    if frame == WARM:
        cpu_start = cpu_ns()
        print("peer_resident_bytes_per_sprite %f" % (float(resident() - resident_before) / max(count, 1)))
    elif frame > WARM:
        walls.append((now - last_wall) / 1000.0)
    last_wall = now
    if frame == WARM + FRAMES:
        var cpu_ms = (cpu_ns() - cpu_start) / 1e6 / FRAMES
        walls.sort()
        print("peer_fps %f" % (1000.0 / walls[walls.size() / 2]))
        print("peer_frame_cpu_ms %f" % cpu_ms)
        print("peer_script_cpu_ms %f" % (script_cpu / 1e6 / FRAMES))
        quit()
        return
    frame += 1
    var before = cpu_ns() if frame > WARM else 0
    for i in range(count):
        sprites[i].position = place(i, frame)
    if frame > WARM:
        script_cpu += cpu_ns() - before
GDSCRIPT

# Ours first: one run of the benchmark gives both sprite counts.
ours=$("$bench" 2>/dev/null | grep ' = ')
printf '%s\n' "$ours"

for n in 1000 10000 50000; do
    out=$(SPRITES_COUNT=$n "$xvfb" -a -s "-screen 0 1024x768x24" \
        env HOME="$project" XDG_DATA_HOME="$project" "$godot" --path "$project" -s "$project/sprites.gd" 2>&1) || true
    fps=$(printf '%s\n' "$out" | sed -n 's/^peer_fps //p' | head -n 1)
    cpu=$(printf '%s\n' "$out" | sed -n 's/^peer_frame_cpu_ms //p' | head -n 1)
    script=$(printf '%s\n' "$out" | sed -n 's/^peer_script_cpu_ms //p' | head -n 1)
    resident=$(printf '%s\n' "$out" | sed -n 's/^peer_resident_bytes_per_sprite //p' | head -n 1)
    if [ -z "$cpu" ]; then
        echo "sprites peer: Godot did not report its frames; its output:"
        printf '%s\n' "$out" | tail -20
        exit 1
    fi
    engine=$(printf '%s\n' "$ours" | sed -n "s/^sprites $n: engine cpu us per sprite = //p")
    ourfps=$(printf '%s\n' "$ours" | sed -n "s/^sprites $n: fps = //p")
    ourresident=$(printf '%s\n' "$ours" | sed -n "s/^sprites $n: resident bytes per sprite = \([0-9]*\).*/\1/p")
    awk -v n="$n" -v fps="$fps" -v cpu="$cpu" -v script="$script" -v engine="$engine" -v ourfps="$ourfps" \
        -v resident="$resident" -v ourresident="$ourresident" 'BEGIN {
        peer = 1e3 * (cpu - script) / n
        printf "peer sprites %d: fps = %.1f\n", n, fps
        printf "peer sprites %d: frame cpu us per sprite = %.4f, script loop %.4f\n", n, 1e3 * cpu / n, 1e3 * script / n
        printf "peer sprites %d: engine cpu us per sprite = %.4f\n", n, peer
        if (engine != "" && ourfps != "") {
            printf "sprites %d: project / peer fps = %.3f\n", n, ourfps / fps
            printf "sprites %d: project / peer engine cpu per sprite = %.3f (target <= 1.0)\n", n, engine / peer
        }
        if (resident != "" && ourresident != "" && resident > 0) {
            printf "peer sprites %d: resident bytes per sprite = %.0f\n", n, resident
            printf "sprites %d: project / peer resident bytes per sprite = %.3f (target <= 2.0)\n", n, ourresident / resident
        }
    }'
done
