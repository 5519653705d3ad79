"""The outcome of converting one file in a batch."""

from __future__ import annotations

import dataclasses
from dataclasses import dataclass
from typing import Any, Dict, Optional


@dataclass(frozen=True)
class Result:
    """One file of a batch.

    Attributes:
        index: the file's position among the inputs.
        input: the input path.
        output: the output path.
        ok: True when the output was written (or, with ``skipped``, existed).
        error: why it failed (the library's sentence, or what happened to
            the worker: ``timed out after 30 s``,
            ``worker killed by signal 9 (Killed)``); None on success.
        seconds: time spent on the file.
        input_bytes: size of the input, None when not a regular file.
        output_bytes: size of the output, None when none was written.
        skipped: the output existed already and was left as it was.
        worker: which worker did it (a process id, or a Dask worker).
    """

    index: int
    input: str
    output: str
    ok: bool
    error: Optional[str] = None
    seconds: float = 0.0
    input_bytes: Optional[int] = None
    output_bytes: Optional[int] = None
    skipped: bool = False
    worker: Optional[str] = None

    def to_dict(self) -> Dict[str, Any]:
        """The fields as a dict (for JSON)."""
        return dataclasses.asdict(self)
