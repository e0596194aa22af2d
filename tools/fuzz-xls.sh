#!/usr/bin/env bash
# Fuzzes the workbook reader with libFuzzer: the structural check, then FreeXL itself, then
# TXLSServer. FreeXL is built from Debian's source package with the fuzzer's coverage
# instrumentation and the address and undefined-behaviour sanitizers, so the fuzzer sees inside
# the library and every leak of it is reported (nothing of FreeXL is suppressed).
#
#   tools/fuzz-xls.sh [--out DIR] [--artifacts DIR] [--no-deps] [seconds=300] [jobs=1]
#
# DIR (default build-fuzz) keeps the fetched source, the instrumented library, the fuzz target
# and the working corpus (seeded from tests/data/xls-corpus and tests/data/xls-crashes). Every
# crash, leak or timeout is written to the artifacts folder (default tests/data/xls-crashes,
# which the normal test run replays). Any failure to fetch, build or run ends the script with
# an error; nothing is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=build-fuzz
ARTIFACTS="$ROOT/tests/data/xls-crashes"
DEPS=1
while [ $# -gt 0 ]; do
  case "$1" in
    --out) OUT=$2; shift 2 ;;
    --artifacts) ARTIFACTS=$2; shift 2 ;;
    --no-deps) DEPS=0; shift ;;
    *) break ;;
  esac
done
SECONDS_TOTAL=${1:-300}
JOBS=${2:-1}
mkdir -p "$OUT" "$ARTIFACTS"
OUT=$(cd "$OUT" && pwd)
ARTIFACTS=$(cd "$ARTIFACTS" && pwd)

if [ "$DEPS" = 1 ]; then
  "$ROOT/tools/install-deps.sh"
fi

FREEXL_VERSION=1.0.6
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
LIB_FLAGS="-g -O1 -fsanitize=fuzzer-no-link $SAN"
SRC="$OUT/freexl-src"
LIB="$OUT/freexl-lib"
STAMP="$LIB/built-with"

# Fetch the source package through apt without touching the system's own lists: a private
# sources file with the system's mirrors as deb-src, and private list folders.
fetch_source() {
  local apt="$OUT/apt"
  rm -rf "$apt" "$SRC"
  mkdir -p "$apt/lists/partial" "$apt/get"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/src.sources"
  else
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
      "Suites: bookworm bookworm-updates" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$apt/src.sources"
  fi
  local o=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt"
           -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -q)
  echo "fuzz-xls: fetching Debian's freexl source package"
  apt-get "${o[@]}" update >"$apt/update.log" 2>&1 || { cat "$apt/update.log"; return 1; }
  (cd "$apt/get" && apt-get "${o[@]}" source --download-only freexl) \
    >"$apt/source.log" 2>&1 || { cat "$apt/source.log"; return 1; }
  local dsc
  dsc=$(ls "$apt"/get/freexl_"$FREEXL_VERSION"-*.dsc 2>/dev/null | head -n 1)
  if [ -z "$dsc" ]; then
    echo "fuzz-xls: the archive serves another freexl than $FREEXL_VERSION:" "$apt"/get/*.dsc
    return 1
  fi
  # apt-get has checked the downloaded files against the archive's signed index already.
  dpkg-source --no-check -x "$dsc" "$SRC" >"$apt/unpack.log" 2>&1 || { cat "$apt/unpack.log"; return 1; }
}

build_library() {
  echo "fuzz-xls: building FreeXL $FREEXL_VERSION with $LIB_FLAGS"
  rm -rf "$LIB"
  (cd "$SRC" && make distclean >/dev/null 2>&1 || true)
  (cd "$SRC" && CC=clang CFLAGS="$LIB_FLAGS" ./configure --disable-shared --enable-static \
      --prefix="$LIB" >"$OUT/configure.log" 2>&1) || { tail -n 40 "$OUT/configure.log"; return 1; }
  (cd "$SRC" && make -C src -j "$(nproc)" install >"$OUT/make.log" 2>&1) ||
    { tail -n 40 "$OUT/make.log"; return 1; }
  (cd "$SRC" && make -C headers install >>"$OUT/make.log" 2>&1) ||
    { tail -n 40 "$OUT/make.log"; return 1; }
  echo "$LIB_FLAGS" >"$STAMP"
}

if [ ! -f "$STAMP" ] || [ "$(cat "$STAMP")" != "$LIB_FLAGS" ]; then
  if [ ! -x "$SRC/configure" ]; then
    fetch_source || { echo "fuzz-xls: ERROR: cannot fetch Debian's freexl source package" >&2; exit 2; }
  fi
  build_library || { echo "fuzz-xls: ERROR: cannot build the instrumented FreeXL" >&2; exit 2; }
fi
test -f "$LIB/lib/libfreexl.a" -a -f "$LIB/include/freexl.h" ||
  { echo "fuzz-xls: ERROR: the instrumented FreeXL is missing in $LIB" >&2; exit 2; }

# The fuzz target: our reader compiled against the instrumented library's header and archive.
echo "fuzz-xls: building the fuzz target"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer $SAN \
  -I"$LIB/include" -I. -Iresources -Itests $(pkg-config --cflags Qt6Core quazip1-qt6 zlib) \
  tests/data/fuzz/fuzz_xls.cpp data/xls/TXLSServer.cpp data/xls/ServedImage.cpp data/xls/XlsGuard.cpp engine/Messages.cpp \
  data/sheets/SheetTable.cpp data/sheets/ZipXml.cpp data/sheets/XlsxReader.cpp \
  data/sheets/OdsReader.cpp data/sheets/CsvReader.cpp \
  data/xls/SheetSnapshot.cpp data/worker/WorkerRun.cpp \
  "$LIB/lib/libfreexl.a" $(pkg-config --libs Qt6Core quazip1-qt6 zlib) -lcsv -o "$OUT/fuzz_xls.new"
mv "$OUT/fuzz_xls.new" "$OUT/fuzz_xls"
# The target must really carry FreeXL's instrumented code, not a system copy of the library.
if ldd "$OUT/fuzz_xls" | grep -q libfreexl; then
  echo "fuzz-xls: ERROR: the fuzz target links a shared FreeXL" >&2
  exit 2
fi

mkdir -p "$OUT/corpus"
ARGS=(-max_total_time="$SECONDS_TOTAL" -max_len=32768 -timeout=10 -rss_limit_mb=2560
      -artifact_prefix="$ARTIFACTS/" -print_final_stats=1 -detect_leaks=1
      -dict="$ROOT/tests/data/fuzz/xls.dict")
if [ "$JOBS" -gt 1 ]; then
  # Fork mode keeps fuzzing after a finding; every finding is still written as an artifact.
  ARGS+=(-fork="$JOBS" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
fi
echo "fuzz-xls: fuzzing for $SECONDS_TOTAL s; findings go to $ARTIFACTS"
# Worker logs (fuzz-N.log) go to the output folder.
cd "$OUT"
before=$(ls "$ARTIFACTS" | wc -l)
status=0
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS= \
  ./fuzz_xls "${ARGS[@]}" corpus "$ROOT/tests/data/xls-corpus" "$ROOT/tests/data/xls-crashes" ||
  status=$?
after=$(ls "$ARTIFACTS" | wc -l)
if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
  echo "fuzz-xls: FOUND a crash, leak or timeout (exit $status); see $ARTIFACTS" >&2
  exit 1
fi
echo "fuzz-xls: nothing found"
