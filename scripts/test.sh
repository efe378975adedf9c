#!/usr/bin/env bash
# Builds everything (native and Windows) and runs every test: the native
# tests, a short fuzzing run, and the Windows tests under Wine in Xvfb, once
# on a Japanese and once on a Western code page. Ends with how long each
# stage took, so the slowest is visible.
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
stage_name=""
stage_start=$SECONDS
end_stage() {
  [ -n "$stage_name" ] && timings+=("$(printf '%6ds  %s' $((SECONDS - stage_start)) "$stage_name")")
  stage_name=""
}
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1"
}
print_timings() {
  end_stage
  echo "== time per stage"
  printf '%s\n' "${timings[@]}"
}
trap print_timings EXIT

stage "dependencies"
scripts/install-deps.sh

stage "native build"
cmake --preset native >/dev/null
cmake --build --preset native

stage "test PDFs"
scripts/make-test-pdfs.sh

stage "native tests"
ctest --preset native

stage "fuzzing (short run)"
scripts/fuzz.sh 60

stage "Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows

# The same Windows tests on a Japanese (932) and a Western (1252) system,
# each in its own prefix and with its own Wine server.
for code_page in 932 1252; do
  stage "Windows tests under Wine, code page $code_page"
  (
    export FOLIOSTAMP_CODE_PAGE="$code_page"
    source scripts/wine-env.sh
    ensure_display
    ensure_prefix
    trap stop_wine EXIT
    ctest --preset windows
  )
done
