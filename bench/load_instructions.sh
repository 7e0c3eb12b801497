#!/usr/bin/env bash
# load_instructions.sh <bench_persistent_load binary> [rows]
# Instructions per object of the timed part of one whole-file load (the load and the
# integration), in steady state: callgrind counts one run of 1 iteration and one of 3, and
# takes half the difference, so the first load's cold heap drops out. Each repetition is held to
# one iteration (a timed minimum could give a repetition more under a slow valgrind run).
# Deterministic: use it to compare builds; wall time on this machine swings by 30 %.
bin=$1; top=${2:-30}
[ -x "$bin" ] || { echo "usage: $0 <bench_persistent_load binary> [rows]" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
tmp=$(mktemp -d)
for reps in 1 3; do
  valgrind --tool=callgrind --callgrind-out-file=$tmp/cg$reps.out \
    --toggle-collect='*LoadAndIntegrate*' \
    $bin --benchmark_filter=LoadSceneFile --benchmark_min_time=0 --benchmark_repetitions=$reps >/dev/null 2>&1
  callgrind_annotate --threshold=100 $tmp/cg$reps.out 2>/dev/null | sed -n '/file:function/,$p' > $tmp/cg$reps.txt
done
python3 - $tmp/cg1.txt $tmp/cg3.txt $top <<'PY'
import re, sys
def load(p):
    d = {}
    for l in open(p):
        m = re.match(r'\s*([\d,]+) \(.*?\)\s+(?:\?\?\?:|[./][^ ]*?:)?(.*?)(?: \[.*\])?$', l)
        if m: d[m.group(2)[:110]] = d.get(m.group(2)[:110], 0) + int(m.group(1).replace(',', ''))
    return d
a, b = load(sys.argv[1]), load(sys.argv[2])
rows = sorted(((k, (b.get(k, 0) - a.get(k, 0)) / 2 / 1e5) for k in set(a) | set(b)), key=lambda r: -r[1])
print('instructions per object, steady state: %.1f' % sum(v for _, v in rows))
for k, v in rows[:int(sys.argv[3])]:
    if abs(v) >= 0.5: print('%8.1f  %s' % (v, k))
PY
rm -rf $tmp
