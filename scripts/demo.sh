#!/usr/bin/env bash
# The main job on the shipped sample: installs what is missing (as root on
# Debian), builds the library and the pdfa program, converts
# samples/sample.pdf into a PDF/A-2b file in out/, then checks and reports it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

pdfa_ensure_packages "${PDFA_BUILD_PACKAGES[@]}"

cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFA_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target pdfa

mkdir -p out
pdfa=build-demo/pdfa
echo "== pdfa convert --part 2 samples/sample.pdf out/sample-pdfa2b.pdf"
"$pdfa" convert --part 2 samples/sample.pdf out/sample-pdfa2b.pdf
ls -l out/sample-pdfa2b.pdf
echo "== pdfa check out/sample-pdfa2b.pdf"
"$pdfa" check out/sample-pdfa2b.pdf
echo "== pdfa report out/sample-pdfa2b.pdf"
"$pdfa" report out/sample-pdfa2b.pdf
