#!/bin/sh
# The labels scene side by side with Godot 3 headless: 1,000 labels of 6 to 8 characters, half
# Latin in DejaVu Sans and half Chinese in WenQuanYi Micro Hei at 24 px, each given a new text from
# the same fixed lists every frame. Prints the peer's milliseconds per frame (median and 99th
# percentile of the wall time from one idle call to the next over the measured frames) and, when
# our release ui_labels benchmark is built, ours (its median_ms: wall time per frame) for 1,000
# labels and the ratio project/peer (target 0.25 or less).
#
# Usage: bench/peers/ui_labels_godot.sh [build folder, default build/release]
# A tool for measuring, not a test: without Debian's godot3-server it says so and exits 0.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/release"}
frames=${UI_LABELS_FRAMES:-300}
warm=${UI_LABELS_WARM:-30}

godot=$(command -v godot3-server || true)
if [ -z "$godot" ]; then
    echo "ui_labels peer skipped: godot3-server is not installed (Debian package godot3-server)"
    exit 0
fi
latin=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
chinese=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
for font in "$latin" "$chinese"; do
    if [ ! -f "$font" ]; then
        echo "ui_labels peer skipped: the font $font is missing (fonts-dejavu-core, fonts-wqy-microhei)"
        exit 0
    fi
done

# No idle sleep between frames (godot_project.sh says why).
. "$here/godot_project.sh"
project=$(new_godot_project "ui_labels peer")
trap 'rm -rf "$project"' EXIT INT TERM

# The texts are the benchmark's own lists; a seeded generator picks one per label and frame.
cat >"$project/labels.gd" <<GDSCRIPT
extends SceneTree

const COUNT = 1000
const FRAMES = $frames
const WARM = $warm
const LATIN = ["Banker", "Ready!", "Winner", "Player7", "Table12", "Round 3", "Bonus x2", "Pass", "Double",
               "Lobby", "Friends", "Coins 99"]
var chinese = []
var labels = []
var picks = []
var times = []
var frame = 0
var last = 0

func font(path):
    var data = DynamicFontData.new()
    data.font_path = path
    var f = DynamicFont.new()
    f.font_data = data
    f.size = 24
    return f

func text_for(i, f):
    var p = picks[(i + f) % picks.size()]
    if i % 2 == 0:
        return LATIN[p % LATIN.size()]
    return chinese[p % chinese.size()]

func _initialize():
    for codes in [[0x5F00, 0x59CB, 0x6E38, 0x620F, 0x5427, 0x5427], [0x606D, 0x559C, 0x4F60, 0x8D62, 0x4E86, 0x5927, 0x5956],
                  [0x8BF7, 0x7A0D, 0x5019, 0x518D, 0x8BD5, 0x8BD5], [0x73A9, 0x5BB6, 0x5DF2, 0x7ECF, 0x51C6, 0x5907, 0x597D],
                  [0x4ECA, 0x5929, 0x7B7E, 0x5230, 0x6709, 0x5956, 0x52B1], [0x623F, 0x95F4, 0x5DF2, 0x6EE1, 0x8BF7, 0x6362],
                  [0x91D1, 0x5E01, 0x4E0D, 0x8DB3, 0x5145, 0x503C]]:
        var s = ""
        for c in codes:
            s += char(c)
        chinese.append(s)
    var rng = RandomNumberGenerator.new()
    rng.seed = 20261216
    for i in range(COUNT + 64):
        picks.append(rng.randi_range(0, 1 << 20))
    var fonts = [font("$latin"), font("$chinese")]
    var panel = Control.new()
    root.add_child(panel)
    for i in range(COUNT):
        var label = Label.new()
        label.rect_position = Vector2((i % 32) * 32 - 512, (i / 32) % 24 * 32 - 384)
        label.rect_size = Vector2(200, 40)
        label.add_font_override("font", fonts[i % 2])
        label.text = text_for(i, 0)
        panel.add_child(label)
        labels.append(label)
    last = OS.get_ticks_usec()

# One frame: every label gets its new text here; the rest of the frame lays them out and draws
# them. A frame's time runs from one idle call to the next.
func _idle(_delta):
    var now = OS.get_ticks_usec()
    if frame > WARM + FRAMES:
        return
    if frame > WARM:
        times.append((now - last) / 1000.0)
    frame += 1
    for i in range(COUNT):
        labels[i].text = text_for(i, frame)
    last = OS.get_ticks_usec() if frame <= WARM else now
    if frame == WARM + FRAMES + 1:
        times.sort()
        print("peer_median_ms %f" % times[times.size() / 2])
        print("peer_p99_ms %f" % times[min(times.size() - 1, times.size() * 99 / 100)])
        quit()
GDSCRIPT

out=$("$godot" --path "$project" -s "$project/labels.gd" 2>&1) || true
peer=$(printf '%s\n' "$out" | sed -n 's/^peer_median_ms //p' | head -n 1)
p99=$(printf '%s\n' "$out" | sed -n 's/^peer_p99_ms //p' | head -n 1)
if [ -z "$peer" ]; then
    echo "ui_labels peer: Godot did not report a frame time; its output:"
    printf '%s\n' "$out"
    exit 1
fi
echo "Godot 3 headless, $frames frames of 1,000 labels: median $peer ms, p99 $p99 ms per frame"

bench="$build/bench/bench_ui_labels"
if [ ! -x "$bench" ]; then
    echo "our side not measured: build the release benchmark first (cmake --preset release && cmake --build build/release --target bench_ui_labels)"
    exit 0
fi
# The benchmark prints a coloured table: the row's fields after Time and CPU carry their units as well.
ours=$("$bench" --benchmark_filter='LabelFrame/1000$' 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | awk '
    $1 == "Benchmark" { for (i = 1; i <= NF; ++i) if ($i == "median_ms") column = i + 2 }
    column && $1 == "LabelFrame/1000" { print $column; exit }')
if [ -z "$ours" ]; then
    echo "our side not measured: ui_labels printed no median"
    exit 1
fi
echo "ours, 1,000 labels: median $ours ms per frame"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "project/peer wall time per frame: %.3f (target <= 0.25)\n", a / b }'
