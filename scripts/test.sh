#!/usr/bin/env bash
# The whole test suite: installs what is missing (as root on Debian), builds
# in build/ and runs every test (unit and integration), then builds with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the
# tests there too. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

pdfa_ensure_packages "${PDFA_BUILD_PACKAGES[@]}" "${PDFA_TEST_PACKAGES[@]}"

jobs=$(nproc)
start=$SECONDS
# Every phase runs even when an earlier one failed, so that one run shows
# all failures; the exit status is non-zero if any failed.
failed=()

echo "== build (RelWithDebInfo) in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFA_SANITIZE=OFF -DPDFA_TESTS=ON
cmake --build build -j"$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs") || failed+=("tests")

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFA_SANITIZE=ON -DPDFA_TESTS=ON
cmake --build build-asan -j"$jobs"
# Any sanitizer report ends the program with a failure (UBSan findings are
# made fatal by -fno-sanitize-recover at compile time).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
echo "== tests under the sanitizers"
(cd build-asan && ctest --output-on-failure -j"$jobs" -L unit) || failed+=("unit tests under the sanitizers")
# The read side of the integration over real files runs under the sanitizers
# too: loading, reporting and converting every file and its damaged copies.
(cd build-asan && PDFA_INTEGRATION_MODE=sanitize ctest --output-on-failure -L integration) ||
  failed+=("integration under the sanitizers")

if [ ${#failed[@]} -gt 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
  echo "== after $((SECONDS - start)) s"
  exit 1
fi
echo "== all tests passed in $((SECONDS - start)) s"
