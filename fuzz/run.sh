#!/bin/sh
# Runs one fuzz target for SECONDS at the lowest priority on one core:
#   fuzz/run.sh TARGET SECONDS [BUILD_DIR]      (BUILD_DIR defaults to build-fuzz)
# The kept corpus is read, new inputs go to BUILD_DIR/fuzz-work/TARGET and
# crashes, hangs and leaks to BUILD_DIR/fuzz-artifacts/TARGET/. A copy of the
# binary runs, so the build may go on meanwhile.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: run.sh TARGET SECONDS [BUILD_DIR]}
seconds=${2:?usage: run.sh TARGET SECONDS [BUILD_DIR]}
build=${3:-$here/../build-fuzz}
work=$build/fuzz-work/$target
artifacts=$build/fuzz-artifacts/$target
mkdir -p "$work" "$artifacts" "$build/fuzz-bin"
cp "$build/fuzz/${target}_fuzz" "$build/fuzz-bin/${target}_fuzz"
max_len=4096
[ "$target" = decode ] && max_len=16384
# One process, one input at a time (libFuzzer's default without -jobs). At nice 19 on a
# busy machine an input may wait seconds for the processor: the hang bound is generous.
exec nice -n 19 "$build/fuzz-bin/${target}_fuzz" -max_total_time="$seconds" \
  -timeout=25 -rss_limit_mb=1024 -malloc_limit_mb=512 -max_len=$max_len -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work" "$here/corpus/$target"
