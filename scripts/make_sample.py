#!/usr/bin/env python3
"""Writes samples/sample.pdf: a two-page letter-size document with text in
the standard fonts Helvetica and Times-Roman (WinAnsiEncoding), shown with
Tj, a TJ array and a hex string, and filled and stroked shapes in device RGB.
Offsets and the cross-reference table are computed here.

    python3 scripts/make_sample.py [OUTPUT]
"""
import os
import sys


def page_one():
    return b"\n".join([
        b"0.12 0.35 0.65 rg 0 742 612 50 re f",
        b"1 1 1 rg BT /F1 24 Tf 56 758 Td (Quarterly archive note) Tj ET",
        b"0 0 0 rg BT /F2 13 Tf 56 700 Td 16 TL",
        b"(This sample was written by the quorvine-pdfa project itself. It uses) Tj",
        b"T* (the standard fonts Helvetica and Times-Roman with WinAnsiEncoding,) Tj",
        b"T* [(kerned text in a TJ ) -30 (ar) 20 (ray, ) -250 (AV) 110 (A W) 80 (ave,)] TJ",
        b"T* <612068657820737472696E672C20616E6420616363656E74733A20636166E92C20> Tj",
        b"(na\\357ve, \\(parentheses\\) and a back\\\\slash.) Tj ET",
        b"0.85 0.2 0.15 RG 3 w 56 560 500 60 re S",
        b"0.95 0.85 0.3 rg 66 570 480 40 re f",
        b"0.1 0.1 0.1 rg BT /F1 14 Tf 80 585 Td (Every page kept, every word searchable.) Tj ET",
        b"0.2 0.6 0.3 rg 306 300 m 406 300 l 356 400 l h f",
        b"0 0 0 rg BT /F2 10 Tf 56 60 Td (Page 1 of 2) Tj ET",
    ]) + b"\n"


def page_two():
    return b"\n".join([
        b"BT /F1 18 Tf 56 730 Td (Second page) Tj ET",
        b"BT /F2 12 Tf 56 700 Td 15 TL",
        b"[(Numbers: 3.14159, 2.71828 and 1,024 \\226 in a table:)] TJ",
        b"T* (Item          Count      Price) Tj",
        b"T* (Paper          500       4.99) Tj",
        b"T* (Ink              12      19.50) Tj ET",
        b"0.3 0.3 0.8 rg 56 500 160 100 re f 0.8 0.3 0.3 rg 236 500 160 100 re f",
        b"0.3 0.7 0.3 rg 416 500 140 100 re f",
        b"0 0 0 rg BT /F2 10 Tf 56 60 Td (Page 2 of 2) Tj ET",
    ]) + b"\n"


def build():
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 8 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 9 0 R >>",
        5: b"<< /Font << /F1 6 0 R /F2 7 0 R >> /ProcSet [/PDF /Text] >>",
        6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        7: b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        10: b"<< /Title (quorvine-pdfa sample) /Producer (quorvine-pdfa make_sample.py) >>",
    }
    streams = {8: page_one(), 9: page_two()}
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in range(1, 11):
        offsets[num] = len(out)
        if num in streams:
            data = streams[num]
            out += b"%d 0 obj\n<< /Length %d >>\nstream\n" % (num, len(data))
            out += data + b"endstream\nendobj\n"
        else:
            out += b"%d 0 obj\n%s\nendobj\n" % (num, objs[num])
    xref = len(out)
    out += b"xref\n0 11\n0000000000 65535 f \n"
    for num in range(1, 11):
        out += b"%010d 00000 n \n" % offsets[num]
    out += b"trailer\n<< /Size 11 /Root 1 0 R /Info 10 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "sample.pdf")
    with open(path, "wb") as f:
        f.write(build())
    return 0


if __name__ == "__main__":
    sys.exit(main())
