#!/bin/sh
# Runs each fuzz target for a set time, JOBS of them at once; a finding fails the run and shows
# the end of its log. New inputs gather in BUILD/corpus; the committed seeds stay as they are.
#   sh fuzz/run.sh BUILD SECONDS JOBS TARGET...
set -u
build=$1 seconds=$2 jobs=$3
shift 3

one() {
    f=$1
    log="$build/fuzz_$f.log"
    mkdir -p "$build/corpus/$f" || return 1
    if "$build/fuzz/fuzz_$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz_$f-" \
        "$build/corpus/$f" "fuzz/corpus/$f" > "$log" 2>&1; then
        echo "== fuzz_$f, $seconds s: $(grep -E '^Done' "$log")"
    else
        echo "== fuzz_$f FAILED (log: $log)"
        tail -n 60 "$log"
        return 1
    fi
}

status=0
pids=""
running=0
for f in "$@"; do
    one "$f" &
    pids="$pids $!"
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        for p in $pids; do wait "$p" || status=1; done
        pids=""
        running=0
    fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
