# Sourced by the Godot frame peers. new_godot_project NAME [LINES...] makes a throw-away project
# folder, prints its path, and writes its project.godot: no frame cap, then the [application]
# section with the name and no idle sleep, then the lines given, each a whole line; lines before
# the first section line given ("[display]") belong to [application].
# By default a headless peer with nothing to draw sleeps about 6.9 ms at the end of every frame,
# even an empty one, so its frame time would be that sleep; a frame here is only its work.
new_godot_project() {
    dir=$(mktemp -d)
    name=$1
    shift
    {
        printf 'config_version=4\n\n[debug]\nsettings/fps/force_fps=0\n\n'
        printf '[application]\nconfig/name="%s"\nrun/low_processor_mode_sleep_usec=0\n' "$name"
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } >"$dir/project.godot"
    printf '%s\n' "$dir"
}

# need_drawing_peer NAME BENCH FONT: the peers that draw to pixels need Debian's godot3 and xvfb-run
# (and the font, when one is named): without them NAME says so and the script exits 0; without our
# release benchmark BENCH it exits 1. Sets godot and xvfb.
need_drawing_peer() {
    godot=$(command -v godot3 || true)
    xvfb=$(command -v xvfb-run || true)
    if [ -z "$godot" ] || [ -z "$xvfb" ] || { [ -n "$3" ] && [ ! -f "$3" ]; }; then
        echo "$1 skipped: godot3, xvfb-run or the font $3 is missing (Debian packages godot3, xvfb, fonts-dejavu-core)"
        exit 0
    fi
    if [ ! -x "$2" ]; then
        echo "$1: $2 is missing: cmake --preset release && cmake --build build/release --target $(basename "$2")" >&2
        exit 1
    fi
}

# godot_cpu_ns prints the GDScript function cpu_ns(): the main thread's nanoseconds on the CPU from
# its schedstat, the file opened anew for each read (a seek back would be served from the stream's
# buffer). The kernel brings that figure up to date only at its ticks and switches, so a peer sums
# it over many frames instead of reading single ones.
godot_cpu_ns() {
    cat <<'GDSCRIPT'
func cpu_ns():
    var stat = File.new()
    stat.open("/proc/thread-self/schedstat", File.READ)
    var ns = int(stat.get_line().split(" ")[0])
    stat.close()
    return ns
GDSCRIPT
}
