#!/usr/bin/env python3
"""Extracts the FlateDecode streams of PDF files for the inflate benchmark.

    extract_streams.py OUT.bin IN.pdf...

Every stream object whose filter is FlateDecode (alone, or after
ASCII85Decode, which is undone here) and whose data Python's zlib decodes
completely is written to OUT.bin as a record: the compressed
length and the decoded length (two little-endian 32-bit numbers), then the
compressed bytes. The data ends at the /Length when that is a direct number
followed by "endstream", else before the next "endstream". Prints one line
per input: streams kept, compressed and decoded bytes.
"""
import base64
import re
import struct
import sys
import zlib

OBJ = re.compile(rb"(\d+)\s+(\d+)\s+obj\b")
STREAM = re.compile(rb"stream(\r\n|\n|\r)")
FLATE = re.compile(rb"/Filter\s*(/FlateDecode|\[\s*/FlateDecode\s*\])(?![A-Za-z0-9])")
A85_FLATE = re.compile(rb"/Filter\s*\[\s*/ASCII85Decode\s*/FlateDecode\s*\]")
LENGTH = re.compile(rb"/Length\s+(\d+)(?!\s+\d+\s+R)")


def streams(data):
    for m in OBJ.finditer(data):
        head = m.end()
        s = STREAM.search(data, head, head + 1_000_000)
        if not s:
            continue
        nxt = OBJ.search(data, head)
        if nxt and nxt.start() < s.start():
            continue  # this object has no stream of its own
        d = data[head:s.start()]
        a85 = A85_FLATE.search(d) is not None
        if not a85 and not FLATE.search(d):
            continue
        start = s.end()
        length = LENGTH.search(d)
        end = -1
        if length:
            e = start + int(length.group(1))
            if data[e:e + 12].lstrip(b"\r\n").startswith(b"endstream"):
                end = e
        if end < 0:
            end = data.find(b"endstream", start)
            if end < 0:
                continue
        z = data[start:end]
        if a85:
            text = re.sub(rb"\s", b"", z)
            cut = text.find(b"~>")
            try:
                z = base64.a85decode(text[:cut] if cut >= 0 else text)
            except ValueError:
                continue
        yield z


def main():
    out_path, inputs = sys.argv[1], sys.argv[2:]
    with open(out_path, "wb") as out:
        for path in inputs:
            data = open(path, "rb").read()
            kept = zbytes = dbytes = 0
            for z in streams(data):
                try:
                    d = zlib.decompressobj()
                    plain = d.decompress(z)
                    if not d.eof:
                        continue
                except zlib.error:
                    continue
                if len(z) >= 2**32 or len(plain) >= 2**32:
                    continue
                out.write(struct.pack("<II", len(z), len(plain)))
                out.write(z)
                kept += 1
                zbytes += len(z)
                dbytes += len(plain)
            print(f"{path}: {kept} streams, {zbytes} bytes compressed, {dbytes} decoded")


if __name__ == "__main__":
    main()
