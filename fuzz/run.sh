#!/usr/bin/env bash
# Builds the readers' libFuzzer harnesses with clang (build/fuzz) and runs each for SECONDS
# (default 300), at most MV_FUZZ_PARALLEL (default 8) at a time, from a seed corpus made from the
# test fixtures. A crash, sanitizer report, hang over 10 s or more than 2 GB of memory is a
# failure: its input lands in build/fuzz/artifacts/HARNESS/. Corpora grow across runs in
# build/fuzz/corpus/. Usage: fuzz/run.sh [SECONDS] [HARNESS...]
set -euo pipefail

seconds="${1:-300}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
data="$root/tests/data"
parallel="${MV_FUZZ_PARALLEL:-8}"

# Not in scripts/install-deps: CI never builds the harnesses.
if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh needs clang with its libFuzzer runtime (Debian: apt-get install clang)" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DMV_BUILD_FUZZ=ON -DMV_BUILD_TESTS=OFF -DMV_BUILD_GUI=OFF \
  -DMV_UNITY_CORE=ON >/dev/null
nice -n 5 cmake --build "$build" --target mv_fuzz -j "${MV_FUZZ_JOBS:-6}"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(additio_reader_fuzz asc_reader_fuzz document_reader_fuzz fet_reader_fuzz penalara_reader_fuzz
             strict_xml_reader_fuzz timetabler_reader_fuzz untis_reader_fuzz vedrix_reader_fuzz xlsx_reader_fuzz
             zip_reader_fuzz)
fi

# The seeds: the fixtures as they are, the program's own template and new document, a Vedrix
# archive around its XML fixture, and an Untis export folder as one input (see untis_reader_fuzz.cpp).
made="$build/seeds"
rm -rf "$made" && mkdir -p "$made"
"$build/fuzz/fuzz_make_seeds" "$made"
python3 - "$data/vedrix/colegio.xml" "$made/colegio.hor" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(sys.argv[1], "colegio.xml")
PY
printf '%s\0' "5a;Class 5a
5b
IB1" "T1;One
T2;Two
T3;Three" "R1;Lab;;;;;;24
R2" "MA;Maths" "1;4;;;5a;T1;MA;R1
2;4;;;5b;T2;MA
3;2;;;5a;T3;EN
5;1;;;5b;T1;
6;1;;;;T1;PE
12;3;;;5a~5b;T2;PE" "1;5a;T1;MA;;1;1
1;5a;T1;MA;R9;1;3
2;5b;T2;MA;;2;1
2;5b;T2;MA;;2;0
8;IB1;T1;ART;;5;8" "s1
s2" >"$made/folder.gpu"

seeds_of() {
  case "$1" in
    additio_reader_fuzz) echo "$data"/additio/*.csv ;;
    asc_reader_fuzz) echo "$data"/asc/*.xml ;;
    document_reader_fuzz) echo "$made/new_school.mvx" "$data/demo_school_placed.mvx" ;;
    fet_reader_fuzz) echo "$data"/fet/*.fet "$data"/fet/faults/*.fet ;;
    penalara_reader_fuzz) echo "$data"/penalara/*.xml ;;
    strict_xml_reader_fuzz) echo "$data"/asc/*.xml "$data"/penalara/*.xml "$data"/vedrix/*.xml "$data"/fet/*.fet ;;
    timetabler_reader_fuzz) echo "$data"/timetabler/*.csv ;;
    untis_reader_fuzz) echo "$made/folder.gpu" ;;
    vedrix_reader_fuzz) echo "$data"/vedrix/*.xml "$made/colegio.hor" ;;
    xlsx_reader_fuzz) echo "$made/template.xlsx" ;;
    zip_reader_fuzz) echo "$made/template.xlsx" "$made/colegio.hor" ;;
  esac
}

logs="$build/logs"
mkdir -p "$logs"
for harness in "${harnesses[@]}"; do
  rm -rf "$build/artifacts/$harness"
  mkdir -p "$build/corpus/$harness" "$build/artifacts/$harness"
  # shellcheck disable=SC2046
  cp $(seeds_of "$harness") "$build/corpus/$harness/"
done

run_one() {
  local harness="$1"
  nice -n 5 "$build/fuzz/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$harness/" "$build/corpus/$harness" \
    >"$logs/$harness.log" 2>&1
  echo "$?" >"$logs/$harness.rc"
}
export -f run_one
export build seconds logs
printf '%s\n' "${harnesses[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'

failed=0
printf '%-24s %12s %8s %s\n' harness execs cov result
for harness in "${harnesses[@]}"; do
  log="$logs/$harness.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  artifacts="$(find "$build/artifacts/$harness" -type f | wc -l)"
  result=ok
  if [ "$(cat "$logs/$harness.rc")" != 0 ] || [ "$artifacts" != 0 ]; then
    result="FAILED (see $log and $build/artifacts/$harness/)"
    failed=1
  fi
  printf '%-24s %12s %8s %s\n' "$harness" "${execs:-?}" "${cov:-?}" "$result"
done
exit "$failed"
