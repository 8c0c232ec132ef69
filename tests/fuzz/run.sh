#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, the core instrumented too) into build-fuzz/ and
# runs each one for a while.
#
#   tests/fuzz/run.sh [SECONDS [TARGET...]]
#
# SECONDS: how long each target runs (default 16, which keeps thirteen
# targets near four minutes); 0 runs each over its corpus once. Each target
# is expected to run at least 2,000 inputs a second on an ordinary machine,
# loaded or not (bench/README.md, "The fuzz targets' speed").
# TARGET: load_list, fallback, save_list, normalize, link_list, classify,
# report, check, html_links, robots, sitemap, url (default: all). For a long
# session on a shared machine:
#   nice -n 10 tests/fuzz/run.sh 3600
#
# A target that takes text gets the tokens of tests/fuzz/TARGET.dict (links,
# line breaks, byte-order marks) as a libFuzzer dictionary.
#
# Inputs that reach new code collect in build-fuzz/corpus/TARGET and carry
# over to the next run. An input that fails a check or trips a sanitizer is
# saved as build-fuzz/artifacts/TARGET-crash-*; once the fault is mended, copy
# it into tests/fuzz/corpus/TARGET/ under a name that says what it shows, so
# every build replays it. Exits non-zero when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
seconds=${1:-16}
[ $# -gt 0 ] && shift
targets=("$@")
# By default every target that tests/fuzz/CMakeLists.txt lists.
[ ${#targets[@]} -gt 0 ] || read -r -a targets < <(
  sed -n '/^set(tessarin_fuzz_targets/,/)/p' "$root/tests/fuzz/CMakeLists.txt" |
    tr -d '()' | sed 's/set\s*tessarin_fuzz_targets//' | tr '\n' ' '; echo)

# Coverage for the whole build, the standard library's templates left out
# (see coverage_ignorelist.txt).
coverage="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$root/tests/fuzz/coverage_ignorelist.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS=$coverage" \
  -DTESSARIN_SANITIZE=ON -DTESSARIN_FUZZ=ON \
  -DTESSARIN_BUILD_GUI=OFF -DTESSARIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tessarin_fuzzers

if [ "$seconds" -gt 0 ]; then length=(-max_total_time="$seconds"); else length=(-runs=0); fi
mkdir -p "$build/artifacts" "$build/logs"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  log="$build/logs/$target.log"
  dictionary=()
  [ -f "$root/tests/fuzz/$target.dict" ] && dictionary=(-dict="$root/tests/fuzz/$target.dict")
  if "$build/bin/fuzz_$target" "${length[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      "${dictionary[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    corpus=$(ls "$build/corpus/$target" | wc -l)
    echo "fuzz_$target: passed, ${runs:-?} executions (${rate:-?} a second)," \
      "$corpus inputs in its working corpus"
  else
    echo "fuzz_$target: FAILED (log: $log)"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status
