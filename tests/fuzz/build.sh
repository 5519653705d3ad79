#!/bin/sh
# Builds the libFuzzer harnesses (clang, ASan + UBSan) outside the CMake tree.
# The two data objects come from a normal CMake build in build-fuzz-data.
#   tests/fuzz/build.sh            -> build-fuzz-bin/fuzz_{convert,rewrite,filters,inflate_diff}
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DATA="$ROOT/build-fuzz-data"
OUT="$ROOT/build-fuzz-bin"
cmake -S "$ROOT" -B "$DATA" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFA_TESTS=OFF >/dev/null
cmake --build "$DATA" --target pdfa_data >/dev/null
mkdir -p "$OUT/obj"
CXX=${CXX:-clang++}
FLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -std=c++20"
INC="-I$ROOT/src -I$ROOT -I$ROOT/include -I$ROOT/tests"
OBJS=""
for src in "$ROOT"/src/*/*.cpp; do
    o="$OUT/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
    if [ ! -f "$o" ] || [ "$src" -nt "$o" ] || [ -n "$(find "$ROOT/src" "$ROOT/data" -name '*.h' -newer "$o" | head -1)" ]; then
        $CXX $FLAGS -fno-exceptions -fno-rtti $INC -c "$src" -o "$o" &
    fi
    OBJS="$OBJS $o"
done
wait
# Every object of the data library: the font, the profiles and the generated tables.
DOBJ=$(ls "$DATA"/data/CMakeFiles/pdfa_data.dir/*.o)
for h in convert rewrite filters inflate_diff; do
    $CXX $FLAGS -fsanitize=fuzzer $INC "$ROOT/tests/fuzz/fuzz_$h.cpp" $OBJS $DOBJ -o "$OUT/fuzz_$h" &
done
wait
ls -l "$OUT"/fuzz_*
