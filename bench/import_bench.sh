#!/usr/bin/env bash
# bench/import_bench.sh [archives] [crowd]     (default 1000 20000)
#
# Whole `rozodedu add` runs, FILE_ID.DIZ taken from every archive, in one
# run (best of three each; the listing removed before each run, so each
# run creates it and adds every archive):
#  - plain: the area's archives in C:\FILES\, a board directory of a few files;
#  - crowded: the same with `crowd` unrelated files in the board directory;
#  - in the board directory: the area is the board directory itself, at
#    1x, 2x and 4x the archives;
#  - the shell loop the sysop would write instead: `unzip -p ARCHIVE
#    FILE_ID.DIZ` spawned per archive;
#  - every other format: `add` over as many archives of it, against a loop
#    spawning that format's own command-line reader per archive.
# FORMATS="7Z ARJ" picks the formats (default all; empty: none). Needs
# build-bench (see bench/README.md) and the tools ./run installs.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${ROZODEDU_BIN:-$ROOT/build-bench/rozodedu}
MKBOARD=$ROOT/build-bench/mkboard
N=${1:-1000}
CROWD=${2:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/import-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Our own writers for the formats no Debian tool writes.
cat > "$work/writers.cpp" <<'CPP'
#include <fstream>
#include <string>
#include "platform/archive/archive_writers.h"
int main(int, char** argv) {
  using namespace archive_writers;
  std::vector<StoredMember> m = {{"TOOL.EXE", std::string(3000, 't')},
                                 {"FILE_ID.DIZ", "Tool of the benchmark - one thing done well.\r\nFreeware.\r\n"}};
  const std::string kind = argv[1];
  std::ofstream(argv[2], std::ios::binary)
      << (kind == "RAR" ? Rar4(m) : kind == "RAR5" ? Rar5(m) : kind == "ZOO" ? Zoo(m) : Pak(m));
}
CPP
g++ -std=c++20 -O1 -I"$ROOT/tests" "$work/writers.cpp" -o "$work/writers"

stage=$work/stage
mkdir -p "$stage"
head -c 3000 /dev/zero | tr '\0' t > "$stage/TOOL.EXE"
printf 'Tool of the benchmark - one thing done well.\r\nFreeware.\r\n' > "$stage/FILE_ID.DIZ"
one_archive() { # FORMAT OUT
  local out=$2
  case $1 in
    ZIP) (cd "$stage" && zip -q -X "$out" TOOL.EXE FILE_ID.DIZ) ;;
    7Z) (cd "$stage" && 7z a -bd -bso0 -bsp0 "$out" TOOL.EXE FILE_ID.DIZ) ;;
    LZH) (cd "$stage" && lha aq "$out" TOOL.EXE FILE_ID.DIZ) ;;
    CAB) (cd "$stage" && gcab -c -z "$out" TOOL.EXE FILE_ID.DIZ) ;;
    TAR) (cd "$stage" && tar cf "$out" TOOL.EXE FILE_ID.DIZ) ;;
    TGZ) (cd "$stage" && tar czf "$out" TOOL.EXE FILE_ID.DIZ) ;;
    ARJ) (cd "$stage" && arj a -y -i "$out" TOOL.EXE FILE_ID.DIZ >/dev/null) ;;
    ARC) (cd "$stage" && arc a "$out" TOOL.EXE FILE_ID.DIZ >/dev/null) ;;
    RAR|RAR5|ZOO|PAK) "$work/writers" "$1" "$out" ;;
  esac
}
ext_of() { case $1 in RAR5) echo RAR ;; *) echo "$1" ;; esac; }

# A board whose area lies at AREA (a DOS path); prints the board directory.
make_board() { # DIR AREA
  printf 'board C:\\BBS\\\nsystem C:\\BBS\\\nnode system_path=C:\\BBS\\\narea "Uploads" path=%s\ndir %s\n' \
    "$2" "$2" > "$1.txt"
  "$MKBOARD" "$1.txt" "$1"
}
fill() { # DIR FORMAT COUNT
  local one=$work/one.$(ext_of "$2")
  rm -f "$one"
  one_archive "$2" "$one"
  for i in $(seq 1 "$3"); do cp "$one" "$1/$(printf 'F%05d' "$i").$(ext_of "$2")"; done
}
now() { date +%s.%N; }
best_of_3() { # command...: prints the best wall time in seconds
  local best=
  for run in 1 2 3; do
    local t0 t1
    t0=$(now); "$@"; t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{d=$2-$1; if ($3 == "" || d < $3) print d; else print $3}')
  done
  echo "$best"
}
add_run() { # BOARD_DIR LISTING_HOST_PATH
  rm -f "$2"
  (cd "$1" && ROZODEDU_DRIVES="C=$board_root/c" "$BIN" add 1 >"$work/add.out" 2>&1) || true
  grep -q " $expected added" "$work/add.out" || { echo "add did not add every archive:" >&2; tail -3 "$work/add.out" >&2; exit 1; }
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "rozodedu add over $N archives, best of 3 runs each"
# plain and crowded
board_root=$work/plain
board_dir=$(make_board "$board_root" 'C:\FILES\')
fill "$board_root/c/FILES" ZIP "$N"
expected=$N
plain=$(best_of_3 add_run "$board_dir" "$board_root/c/FILES/ZUVEDEV.BBS")
for i in $(seq 1 "$CROWD"); do : > "$board_dir/$(printf 'U%07d.TXT' "$i")"; done
crowded=$(best_of_3 add_run "$board_dir" "$board_root/c/FILES/ZUVEDEV.BBS")
unzip_loop() { for f in "$board_root"/c/FILES/*.ZIP; do unzip -p "$f" FILE_ID.DIZ >/dev/null; done; }
loop=$(best_of_3 unzip_loop)
printf '  plain board directory         %8.3f s\n' "$plain"
printf '  %6d files beside it          %8.3f s   crowded / plain %sx\n' "$CROWD" "$crowded" "$(ratio "$crowded" "$plain")"
printf '  shell loop of unzip -p        %8.3f s   loop / add %sx\n' "$loop" "$(ratio "$loop" "$plain")"

# the area in the board directory itself
prev=
for k in 1 2 4; do
  board_root=$work/self$k
  board_dir=$(make_board "$board_root" 'C:\BBS\')
  fill "$board_dir" ZIP $((k * N))
  expected=$((k * N))
  t=$(best_of_3 add_run "$board_dir" "$board_dir/ZUVEDEV.BBS")
  printf '  area in the board directory, %6d archives %8.3f s' $((k * N)) "$t"
  [ -n "$prev" ] && printf '   growth from %d: %sx' "$N" "$(ratio "$t" "$prev")"
  echo
  [ -z "$prev" ] && prev=$t
done

echo "every format: add against a loop spawning its own reader, $N archives"
for fmt in ${FORMATS-7Z RAR RAR5 LZH CAB TAR TGZ ARJ ARC PAK ZOO}; do
  board_root=$work/fmt-$fmt
  board_dir=$(make_board "$board_root" 'C:\FILES\')
  fill "$board_root/c/FILES" "$fmt" "$N"
  expected=$N
  t=$(best_of_3 add_run "$board_dir" "$board_root/c/FILES/ZUVEDEV.BBS")
  x=$(ext_of "$fmt")
  case $fmt in
    7Z) reader="7z e -so"; each() { 7z e -so "$1" FILE_ID.DIZ 2>/dev/null; } ;;
    LZH) reader="lha pq"; each() { lha pq "$1" FILE_ID.DIZ; } ;;
    CAB) reader="gcab -x"; each() { gcab -x -C "$work/cab" "$1"; } ;;
    TAR) reader="tar -xOf"; each() { tar -xOf "$1" FILE_ID.DIZ; } ;;
    TGZ) reader="tar -xzOf"; each() { tar -xzOf "$1" FILE_ID.DIZ; } ;;
    ARJ) reader="arj p"; each() { arj p "$1" FILE_ID.DIZ; } ;;
    ARC) reader="arc p"; each() { arc p "$1" FILE_ID.DIZ; } ;;
    *) reader="unar -o -"; each() { unar -q -o - "$1" FILE_ID.DIZ; } ;;
  esac
  mkdir -p "$work/cab"
  format_loop() { for f in "$board_root"/c/FILES/*."$x"; do each "$f" >/dev/null 2>&1; done; }
  l=$(best_of_3 format_loop)
  printf '  %-5s add %8.3f s   loop of %-10s %8.3f s   loop / add %sx\n' "$fmt" "$t" "$reader" "$l" "$(ratio "$l" "$t")"
done
