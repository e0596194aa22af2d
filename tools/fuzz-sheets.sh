#!/usr/bin/env bash
# Fuzzes one workbook reader (xlsx, ods or csv) with libFuzzer.
#   tools/fuzz-sheets.sh READER [seconds=300] [jobs=1]
# The working corpus grows in build-fuzz/sheets-READER (seeded from tests/data/sheets-corpus/READER);
# every crash, leak or timeout is written to tests/data/sheets-crashes/READER/, which the normal
# test run replays.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
READER=${1:?reader: xlsx, ods or csv}
SECONDS_TOTAL=${2:-300}
JOBS=${3:-1}
OUT=build-fuzz
mkdir -p "$OUT/sheets-$READER" "tests/data/sheets-crashes/$READER"

clang++ -std=c++20 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. -Iresources -Itests $(pkg-config --cflags Qt6Core quazip1-qt6 zlib) \
  "tests/data/fuzz/fuzz_$READER.cpp" data/sheets/SheetTable.cpp data/sheets/ZipXml.cpp \
  data/sheets/XlsxReader.cpp data/sheets/OdsReader.cpp data/sheets/CsvReader.cpp \
  data/xls/TXLSServer.cpp data/xls/XlsGuard.cpp data/xls/SheetSnapshot.cpp data/worker/WorkerRun.cpp \
  engine/Messages.cpp \
  $(pkg-config --libs Qt6Core quazip1-qt6 zlib freexl) -lcsv -o "$OUT/fuzz_$READER"

ARGS=(-max_total_time="$SECONDS_TOTAL" -max_len=65536 -timeout=10 -rss_limit_mb=2048
      -artifact_prefix="$ROOT/tests/data/sheets-crashes/$READER/" -print_final_stats=1)
if [ "$JOBS" -gt 1 ]; then
  ARGS+=(-fork="$JOBS" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
fi
cd "$OUT"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  "./fuzz_$READER" "${ARGS[@]}" "sheets-$READER" "$ROOT/tests/data/sheets-corpus/$READER"
