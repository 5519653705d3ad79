#!/usr/bin/env python3
"""Throughput of pdfa convert over a directory of PDFs (run by hand):
one process per file (a shell loop), the batch with one worker, and the
batch with N workers. Each set of runs is interleaved, REPEAT times, and the
medians are printed; the batch outputs are compared with the one-by-one
outputs byte for byte.

    python3 bench/batch_throughput.py PDFA INPUT_DIR [--copies K] [--repeat R] [-j N ...]

Every input is taken K times (links in a scratch tree), so that a run lasts
long enough to measure.
"""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path


def link_tree(inputs, tree, copies):
    """Links to every *.pdf of inputs, copies times (tree/c0, tree/c1, ...)."""
    files = []
    for k in range(copies):
        (tree / f"c{k}").mkdir(parents=True)
        for src in sorted(Path(inputs).glob("*.pdf")):
            link = tree / f"c{k}" / src.name
            link.symlink_to(src.resolve())
            files.append(link)
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pdfa")
    ap.add_argument("inputs")
    ap.add_argument("--copies", type=int, default=8)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("-j", type=int, action="append", dest="jobs")
    a = ap.parse_args()
    jobs = a.jobs or [4]
    scratch = Path(tempfile.mkdtemp(prefix="pdfa-batch-bench-"))
    tree = scratch / "in"
    files = link_tree(a.inputs, tree, a.copies)
    total_bytes = sum(f.stat().st_size for f in files)

    def one_by_one(out):
        for f in files:
            dst = out / f.relative_to(tree)
            dst.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([a.pdfa, "convert", str(f), str(dst)], stderr=subprocess.DEVNULL)

    def batch(n):
        def run(out):
            subprocess.run([a.pdfa, "convert", "-q", "-j", str(n), "-r", "-o", str(out), str(tree)],
                           stderr=subprocess.DEVNULL)
        return run

    runs = {"one process per file": one_by_one, "batch -j 1": batch(1)}
    for n in jobs:
        runs[f"batch -j {n}"] = batch(n)
    times = {name: [] for name in runs}
    for _ in range(a.repeat):
        for name, fn in runs.items():
            out = scratch / name.replace(" ", "_")
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir()
            t = time.perf_counter()
            fn(out)
            times[name].append(time.perf_counter() - t)

    ref = scratch / runs_dir("one process per file")
    for name in runs:
        d = scratch / runs_dir(name)
        for f in files:
            rel = f.relative_to(tree)
            if (ref / rel).exists() != (d / rel).exists() or (
                    (ref / rel).exists() and not filecmp.cmp(ref / rel, d / rel, shallow=False)):
                raise SystemExit(f"{name}: {rel} differs from the one-by-one output")
    print(f"{len(files)} files, {total_bytes / 1e6:.1f} MB of input, {os.cpu_count()} CPUs, "
          f"median of {a.repeat} interleaved runs; outputs byte-identical")
    base = statistics.median(times["batch -j 1"])
    for name, ts in times.items():
        m = statistics.median(ts)
        print(f"  {name:22s} {m:7.3f} s  {len(files) / m:7.1f} files/s  "
              f"{total_bytes / 1e6 / m:6.1f} MB/s  x{base / m:.2f} of -j 1")
    shutil.rmtree(scratch)


def runs_dir(name):
    return name.replace(" ", "_")


if __name__ == "__main__":
    main()
