#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for N seconds on a copy of its seed corpus, then prints one
# line per target: executions, time, coverage and the result. Exits non-zero when a target
# crashes, fails one of its checks, leaks, runs out of memory or takes more than 1 s for one
# input; the input is kept in fuzz/findings/ (not committed) with the target's log.
#   scripts/fuzz.sh [--seconds N] [TARGET...] [-- LIBFUZZER FLAGS...]
# TARGET is one of ini_file table_file update_answer archive number_text roster_file (default: all).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
all=(ini_file table_file update_answer archive number_text roster_file)
seconds=60
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --seconds=*) seconds=${1#--seconds=}; shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ "${#targets[@]}" -eq 0 ]; then targets=("${all[@]}"); fi
for t in "${targets[@]}"; do
  if [ ! -d "$here/fuzz/corpus/$t" ]; then echo "unknown fuzz target: $t" >&2; exit 2; fi
done

"$here/scripts/setup.sh" --fuzz
build=${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Scratch files and the growing corpora live in memory where it can, and go afterwards.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_root=/dev/shm; fi
work=$(mktemp -d "$scratch_root/quorvel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$here/fuzz/findings"
mkdir -p "$findings"

symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$here/fuzz/lsan-suppressions.txt:print_suppressions=0

status=0
summary=()
for t in "${targets[@]}"; do
  corpus="$work/corpus-$t"
  cp -r "$here/fuzz/corpus/$t" "$corpus"
  mkdir -p "$work/tmp-$t"
  dict=()
  if [ -f "$here/fuzz/dict/$t.dict" ]; then dict=(-dict="$here/fuzz/dict/$t.dict"); fi
  log="$work/$t.log"
  echo "== $t ($seconds s)"
  rc=0
  TMPDIR="$work/tmp-$t" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings/$t-" "${dict[@]}" "${extra[@]}" \
    "$corpus" >"$log" 2>&1 || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  result=ok
  if [ "$rc" -ne 0 ]; then
    status=1
    if grep -q 'ERROR: libFuzzer: timeout' "$log"; then result="TIMEOUT (an input took over 1 s)"
    elif grep -q 'ERROR: LeakSanitizer' "$log"; then result="LEAK"
    elif grep -q 'out-of-memory' "$log"; then result="OUT OF MEMORY"
    elif grep -q 'FUZZ CHECK FAILED' "$log"; then result="CHECK FAILED: $(sed -n 's/^FUZZ CHECK FAILED: //p' "$log" | head -1)"
    elif grep -q 'runtime error:' "$log"; then result="UNDEFINED BEHAVIOUR"
    else result="CRASH"
    fi
    cp "$log" "$findings/$t.log"
    grep -E '^(FUZZ CHECK FAILED|  |==[0-9]+==ERROR|SUMMARY|.*runtime error:|    #[0-9]+ )' "$log" | head -40 || true
    echo "log and input: $findings/$t.log, $(grep -oE "$findings/$t-[a-z-]+[0-9a-f]+" "$log" | tail -1)"
  fi
  summary+=("$(printf '%-14s %10s execs in %4s s   %-20s %s' "$t" "${execs:-?}" "${took:-?}" "${cov:-cov: ?}" "$result")")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$status"
