#!/bin/bash
# The meter's, the download's, the EHR's and the clinic store's tests under ThreadSanitizer: the
# driver, its queues and its processing thread, the download session over a real pseudo-terminal,
# the workbook's deflating worker (and the exports that use it), the EHR's link against a real
# receiver, and the clinic store's workers against the tests' cluster (CLINIC_CLUSTER_FILE).
#   run_tsan.sh BUILD_DIR
# Exits 77 (skipped) when the build was not made: ./tessel test makes it with clang.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$build/tests/core_tests" ] || [ ! -x "$build/tests/qt_tests" ] ||
  [ ! -x "$build/tests/clinic_tests" ] || [ ! -x "$build/tests/ehr_tests" ]; then
  echo "no ThreadSanitizer build at $build"
  exit 77
fi
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/suppressions.txt"
export QT_QPA_PLATFORM=offscreen
"$build/tests/core_tests" --gtest_brief=1 \
  --gtest_filter='MeterTest*:RecordFramer*:LockedQueue*:RecordImport*:*RawLog*:PieceWorker*:WorkbookFiller*:ExcelExport*'
# The receivers start before the link's thread does.
"$build/tests/ehr_tests" --gtest_brief=1
# Left out: the one test that starts other programs to hold the port. This clang's
# ThreadSanitizer stops at the fork of a process with threads (Qt's QProcess).
"$build/tests/qt_tests" --gtest_brief=1 \
  --gtest_filter='DownloadSession*-*APortThatCannotBeOpenedIsSaidWhyAndNothingIsDeleted'
# Left out: tesselctl's clinic commands, which start other programs, for the same reason.
"$build/tests/clinic_tests" --gtest_brief=1 --gtest_filter='-ClinicCommand*'
