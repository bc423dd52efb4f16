#!/usr/bin/env bash
# A headless soak of the city level: the one-minute soak timeline looped, fast-forwarded, for N
# seconds of game time, with the process's resident memory sampled every S seconds of real time.
# usage: tools/soak/soak.sh TETHER_BINARY GAME_SECONDS [SAMPLE_SECONDS] [OUT_DIR]
# Prints the samples (real s, RSS KiB) and the report's hero, componentFaults and floor sections.
set -euo pipefail
bin="$1"; seconds="$2"; every="${3:-10}"; out="${4:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$out"
"$bin" --headless --scene 2 --seed 21 --input "$here/content/demo/soak_loop.json" --loop --seconds "$seconds" \
  --data-dir "$out/data" --report "$out/report.json" >"$out/summary.txt" 2>"$out/stderr.txt" &
pid=$!
start=$(date +%s)
echo "real_s rss_kib" >"$out/memory.txt"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(( $(date +%s) - start )) $rss" >>"$out/memory.txt"
  sleep "$every"
done
wait "$pid"
echo "soak: $(cat "$out/summary.txt")"
echo "soak: real time $(( $(date +%s) - start )) s; memory samples in $out/memory.txt:"
awk 'NR>1 {n++; if (n==1) first=$2; last=$2; if ($2>max) max=$2} END {print "soak: RSS first " first " KiB, last " last " KiB, max " max " KiB over " n " samples"}' "$out/memory.txt"
python3 -c "import json,sys; r=json.load(open(sys.argv[1])); print('soak:', json.dumps({k: r.get(k) for k in ('hero','componentFaults','floor','population','scene','objects')}))" "$out/report.json"
