#!/bin/bash
# The core's, the download's, the EHR's, the clinic store's and the window's tests under AddressSanitizer and
# UndefinedBehaviorSanitizer: a memory error or undefined behaviour ends the run.
#   run_asan.sh BUILD_DIR
# Exits 77 (skipped) when the build was not made: ./tessel test makes it with clang.
set -euo pipefail
build=$1
tests=(core_tests ehr_tests qt_tests clinic_tests ui_tests)
for test in "${tests[@]}"; do
  if [ ! -x "$build/tests/$test" ]; then
    echo "no sanitizer build at $build"
    exit 77
  fi
done
# Qt and fontconfig keep what they allocate until the process ends: leaks are not looked for.
export ASAN_OPTIONS="detect_leaks=0 abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
for test in "${tests[@]}"; do
  echo "== $test"
  "$build/tests/$test" --gtest_brief=1
done
