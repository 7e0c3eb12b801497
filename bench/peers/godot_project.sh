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
