#!/usr/bin/env python3
"""Throughput of quorvine_pdfa.dask.convert_all on a LocalCluster (run by
hand): N worker processes of one thread each on the loopback interface,
every input taken K times; the median of REPEAT runs, in files/s and MB/s,
in all and per worker process (= per core).

    QUORVINE_PDFA_LIBRARY=build/libquorvine-pdfa.so.1 PYTHONPATH=python \\
        python3 bench/dask_throughput.py INPUT_DIR [--workers N] [--copies K] [--repeat R]
"""

import argparse
import logging
import shutil
import statistics
import tempfile
import time
from pathlib import Path

from distributed import Client, LocalCluster

from batch_throughput import link_tree
from quorvine_pdfa import dask as qdask


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("inputs")
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--copies", type=int, default=8)
    ap.add_argument("--repeat", type=int, default=5)
    a = ap.parse_args()
    scratch = Path(tempfile.mkdtemp(prefix="pdfa-dask-bench-"))
    tree = scratch / "in"
    files = link_tree(a.inputs, tree, a.copies)
    total = sum(f.stat().st_size for f in files)
    with LocalCluster(n_workers=a.workers, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        times = []
        for _ in range(a.repeat):
            out = scratch / "out"
            shutil.rmtree(out, ignore_errors=True)
            t = time.perf_counter()
            results = qdask.convert_all(client, [tree], out, skip_existing=False)
            times.append(time.perf_counter() - t)
            assert len(results) == len(files)
    m = statistics.median(times)
    print(f"{len(files)} files, {total / 1e6:.1f} MB, {a.workers} worker processes x 1 thread, "
          f"median of {a.repeat}: {m:.3f} s = {len(files) / m:.1f} files/s, {total / 1e6 / m:.1f} MB/s; "
          f"per worker {len(files) / m / a.workers:.1f} files/s, {total / 1e6 / m / a.workers:.2f} MB/s")
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
