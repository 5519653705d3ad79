#!/usr/bin/env bash
# Converts every input of a baseline (IN/NAME.pdf) to PDF/A-1b and -2b with
# the given CLI and compares each result byte for byte with the baseline's
# output (OUT/NAME-pP.pdf; missing when the conversion failed then).
#   compare_baseline.sh PDFA_CLI [BASELINE_DIR]     (default /work/baseline)
# Prints one line per conversion that is not identical and a summary; exits
# 0 either way (the differences are for the reader to explain).
set -uo pipefail
pdfa=$1
base=${2:-/work/baseline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
same=0 differ=0
for src in "$base"/in/*.pdf; do
  name=$(basename "$src" .pdf)
  for part in 1 2; do
    want=$base/out/$name-p$part.pdf
    got=$work/$name-p$part.pdf
    if "$pdfa" convert --part "$part" "$src" "$got" 2>"$work/err"; then ok=1; else ok=0; fi
    if [ -e "$want" ] && [ $ok -eq 1 ]; then
      if cmp -s "$want" "$got"; then
        same=$((same + 1))
        continue
      fi
      echo "differs:      $name part $part ($(stat -c %s "$want") -> $(stat -c %s "$got") bytes)"
    elif [ -e "$want" ]; then
      echo "now fails:    $name part $part: $(head -c 120 "$work/err")"
    elif [ $ok -eq 1 ]; then
      echo "now converts: $name part $part"
    else
      same=$((same + 1))  # failed before and after
      continue
    fi
    differ=$((differ + 1))
  done
done
echo "$same conversions as before, $differ changed"
