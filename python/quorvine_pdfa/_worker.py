"""A worker process of convert_many: loads the library once, then converts
one file at a time as the supervisor asks, over standard input and output
(one JSON object a line each way)."""

from __future__ import annotations

import json
import os
import signal
import sys
import time


def main() -> None:
    # An interrupt from the terminal reaches the whole process group; the
    # supervisor alone handles it and ends its workers itself.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    # Answers go out on a copy of standard output; anything else that would
    # be printed goes to standard error instead of into the answers.
    answers = os.fdopen(os.dup(1), "wb", buffering=0)
    os.dup2(2, 1)

    from . import _files, _lib

    _lib.library()
    for line in sys.stdin.buffer:
        job = json.loads(line)
        start = time.monotonic()
        error, size = _files.convert_staged(job["src"], job["dst"], job["part"])
        answer = {"error": error, "output_bytes": size, "seconds": time.monotonic() - start}
        # One write of one line: the supervisor reads whole lines.
        answers.write(json.dumps(answer).encode() + b"\n")


if __name__ == "__main__":
    main()
