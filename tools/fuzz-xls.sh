#!/usr/bin/env bash
# Fuzzes the workbook reader (structural check + FreeXL + TXLSServer) with libFuzzer.
#   tools/fuzz-xls.sh [seconds=300] [jobs=1]
# The working corpus grows in build-fuzz/corpus (seeded from tests/data/xls-corpus); every crash,
# leak or timeout is written to tests/data/xls-crashes/, which the normal test run replays.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_TOTAL=${1:-300}
JOBS=${2:-1}
OUT=build-fuzz
mkdir -p "$OUT/corpus" tests/data/xls-crashes

"$(dirname "$0")/install-deps.sh"
clang++ -std=c++20 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. -Iresources $(pkg-config --cflags Qt6Core freexl quazip1-qt6 zlib) \
  tests/data/fuzz/fuzz_xls.cpp data/xls/TXLSServer.cpp data/xls/XlsGuard.cpp engine/Messages.cpp \
  data/sheets/SheetTable.cpp data/sheets/ZipXml.cpp data/sheets/XlsxReader.cpp \
  data/sheets/OdsReader.cpp data/sheets/CsvReader.cpp \
  $(pkg-config --libs Qt6Core freexl quazip1-qt6 zlib) -lcsv -o "$OUT/fuzz_xls"

ARGS=(-max_total_time="$SECONDS_TOTAL" -max_len=32768 -timeout=10 -rss_limit_mb=2560
      -artifact_prefix="$ROOT/tests/data/xls-crashes/" -print_final_stats=1
      -dict="$ROOT/tests/data/fuzz/xls.dict")
if [ "$JOBS" -gt 1 ]; then
  # Fork mode keeps fuzzing after a finding; every finding is still written as an artifact.
  ARGS+=(-fork="$JOBS" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
fi
# Worker logs (fuzz-N.log) go to the build folder.
cd "$OUT"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$ROOT/tests/data/lsan-freexl.supp" \
  ./fuzz_xls "${ARGS[@]}" corpus "$ROOT/tests/data/xls-corpus"
