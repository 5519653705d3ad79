#!/usr/bin/env python3
"""Helpers of the integration run, one subcommand each:

  refs FILE              every reference of FILE names an in-use object or a
                         free entry of its cross-reference table or stream
  damage KIND IN OUT     a damaged copy: zeroed-xref, truncated, startxref-past-end
  incremental IN OUT     IN (a classic-xref file) plus an incremental update
                         that redefines the catalog and adds an info dictionary
  fontclass              reads pdffonts output on stdin: prints "simple" when
                         every font is a simple font with a standard encoding,
                         "none" when there is no font, else "other"
  field NAME             reads a pdfa report on stdin, prints one field
  preflight KIND         reads Preflight output on stdin: prints "CODE COUNT"
                         lines; exits 1 when an error forbidden for KIND
                         (fixture: any; real: 1.x, 2.1.x but 2.1.7, 7.x) is
                         present
  checker                reads the PDF/A checker's output (pdfa2check.py, its
                         stdout and stderr) on stdin: prints "RULE COUNT"
                         lines, "unfinished 1" when a check stopped on an
                         exception of its own
  turn IN OUT            IN with its pages turned and cropped in turn, five
                         pages a round: /Rotate 90, 0, 270, 0, 180, and a crop
                         box inside the media box on all but the second
  measure IN OUT1 OUT2 WORK
                         the measures of one input and its outputs (see
                         measures.py): "m.NAME=VALUE" and "d.NAME=DETAIL" lines
  pfmeasure PREFLIGHT    the Preflight family counts of a "preflight=" value
  selfcheck WORK FILE...  the measures checked on real files: each measured
                         against itself loses nothing, and its link
                         rectangles lie on words that poppler places there
  expect NAME RES FILE...
                         the expectations of FILEs that input NAME, whose
                         results are in RES, fails; exits 1 when there are any
"""
import os
import json
import re
import subprocess
import sys
import zlib

# The helpers beside this file are imported from a source tree that tests
# must leave as they found it.
sys.dont_write_bytecode = True


def xref_stream_entries(data, off, entries):
    """The entries of the cross-reference stream at off (ISO 32000-1 7.5.8),
    into entries: type 0 free, types 1 and 2 (in an object stream) in use;
    returns its dictionary's text."""
    m = re.compile(rb"\d+\s+\d+\s+obj\s*").match(data, off)
    s = data.find(b"stream", off)
    if not m or s < 0:
        raise ValueError("startxref %d points at neither a table nor a stream" % off)
    d = data[m.end():s]
    if not re.search(rb"/Type\s*/XRef", d):
        raise ValueError("the object at startxref %d is no cross-reference stream" % off)
    w = [int(x) for x in re.search(rb"/W\s*\[([^\]]*)\]", d).group(1).split()]
    size = int(re.search(rb"/Size\s+(\d+)", d).group(1))
    index = re.search(rb"/Index\s*\[([^\]]*)\]", d)
    index = [int(x) for x in index.group(1).split()] if index else [0, size]
    length = int(re.search(rb"/Length\s+(\d+)", d).group(1))
    start = s + 6 + (2 if data[s + 6:s + 8] == b"\r\n" else 1)
    raw = zlib.decompress(data[start:start + length])
    row = sum(w)
    pred = re.search(rb"/Predictor\s+(\d+)", d)
    if pred and int(pred.group(1)) >= 10:
        rows, prev = [], bytes(row)
        for k in range(0, len(raw), row + 1):
            if raw[k] != 2:
                raise ValueError("cross-reference stream row without Up prediction")
            cur = bytes((a + b) & 255 for a, b in zip(raw[k + 1:k + 1 + row], prev))
            rows.append(cur)
            prev = cur
        raw = b"".join(rows)
    pos = 0
    for first, count in zip(index[0::2], index[1::2]):
        for i in range(count):
            t = int.from_bytes(raw[pos:pos + w[0]], "big") if w[0] else 1
            pos += row
            entries.setdefault(first + i, "f" if t == 0 else "n")
    return d


def xref_entries(data):
    """The entries of the cross-reference sections (tables or streams)
    reachable from the last startxref: {num: 'n' or 'f'} (the newest section
    wins)."""
    at = data.rfind(b"startxref")
    if at < 0:
        raise ValueError("no startxref")
    m = re.match(rb"startxref\s+(\d+)", data[at:])
    off = int(m.group(1))
    entries, seen = {}, set()
    while off not in seen:
        seen.add(off)
        if not data.startswith(b"xref", off):
            prev = re.search(rb"/Prev\s+(\d+)", xref_stream_entries(data, off, entries))
            if not prev:
                break
            off = int(prev.group(1))
            continue
        pos = off + 4
        while True:
            m = re.compile(rb"\s*(\d+)\s+(\d+)\s*?\r?\n").match(data, pos)
            if not m:
                break
            first, count = int(m.group(1)), int(m.group(2))
            pos = m.end()
            for i in range(count):
                line = data[pos:pos + 20]
                kind = line[17:18].decode()
                if kind not in ("n", "f"):
                    raise ValueError("bad xref entry at %d: %r" % (pos, line))
                entries.setdefault(first + i, kind)
                pos += 20
        trailer = data[pos:data.find(b">>", pos) + 2]
        prev = re.search(rb"/Prev\s+(\d+)", trailer)
        if not prev:
            break
        off = int(prev.group(1))
    return entries


def cmd_refs(path):
    data = open(path, "rb").read()
    entries = xref_entries(data)
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True)
    if out.returncode not in (0, 3):
        print("qpdf --json failed: %s" % out.stderr.decode(errors="replace")[:300])
        return 1
    objs = json.loads(out.stdout)["qpdf"][1]
    present = set()
    for key in objs:
        m = re.match(r"obj:(\d+) (\d+) R$", key)
        if m:
            present.add(int(m.group(1)))
    ref = re.compile(r"^(\d+) (\d+) R$")
    bad = []

    def walk(v, where):
        if isinstance(v, str):
            m = ref.match(v)
            if m:
                n = int(m.group(1))
                kind = entries.get(n)
                if kind == "f":
                    return
                if kind != "n" or n not in present:
                    bad.append("%s -> %s" % (where, v))
        elif isinstance(v, list):
            for x in v:
                walk(x, where)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x, where)

    for key, val in objs.items():
        walk(val, key)
    count = sum(1 for k in entries.values() if k == "n")
    if bad:
        print("%d dangling references (of %d objects), e.g. %s" % (len(bad), count, "; ".join(bad[:5])))
        return 1
    print("references ok (%d objects)" % count)
    return 0


def cmd_damage(kind, src, dst):
    data = bytearray(open(src, "rb").read())
    if kind == "truncated":
        data = data[: len(data) // 2]
    elif kind == "startxref-past-end":
        at = data.rfind(b"startxref")
        m = re.match(rb"startxref\s+(\d+)", bytes(data[at:]))
        data[at + m.start(1): at + m.end(1)] = str(len(data) + 100000).encode()
    elif kind == "zeroed-xref":
        at = data.rfind(b"startxref")
        m = re.match(rb"startxref\s+(\d+)", bytes(data[at:]))
        off = int(m.group(1))
        # Everything from the cross-reference section (table or stream
        # object) up to the last startxref becomes zero bytes.
        off = min(off, at)
        for i in range(off, at):
            data[i] = 0
    else:
        raise SystemExit("unknown damage " + kind)
    open(dst, "wb").write(data)
    return 0


def cmd_incremental(src, dst):
    data = open(src, "rb").read()
    trailer = subprocess.run(["qpdf", "--show-object=trailer", src], capture_output=True,
                             text=True, check=True).stdout
    root = int(re.search(r"/Root (\d+) 0 R", trailer).group(1))
    size = int(re.search(r"/Size (\d+)", trailer).group(1))
    catalog = subprocess.run(["qpdf", "--show-object=%d" % root, src], capture_output=True,
                             text=True, check=True).stdout.strip()
    if not catalog.startswith("<<") or not catalog.endswith(">>"):
        raise SystemExit("unexpected catalog text")
    new_catalog = catalog[:-2] + " /PageMode /UseNone >>"
    prev = int(re.search(rb"startxref\s+(\d+)", data[data.rfind(b"startxref"):]).group(1))
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    off_cat = len(out)
    out += b"%d 0 obj\n%s\nendobj\n" % (root, new_catalog.encode("latin-1"))
    off_info = len(out)
    out += b"%d 0 obj\n<< /Title (incremental update) /Producer (integration) >>\nendobj\n" % size
    xref = len(out)
    out += b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n%d 1\n%010d 00000 n \n" % (
        root, off_cat, size, off_info)
    out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 1, root, size, prev, xref)
    open(dst, "wb").write(out)
    return 0


def cmd_fontclass():
    lines = sys.stdin.read().splitlines()[2:]
    if not lines:
        print("none")
        return 0
    simple = True
    for line in lines:
        # Columns: name, type (may hold a space), encoding, emb, sub, uni, num, gen.
        m = re.match(r"^(.*?)\s+(Type 1C|Type 1|Type 3|TrueType|CID \S+|Type 0\S*)\s+(\S+)\s+(yes|no)",
                     line)
        if not m:
            simple = False
            continue
        ftype, enc = m.group(2), m.group(3)
        if ftype not in ("Type 1", "Type 1C", "TrueType") or enc not in ("WinAnsi", "MacRoman", "Standard"):
            simple = False
    print("simple" if simple else "other")
    return 0


def cmd_field(name):
    try:
        d = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    except ValueError as e:
        print("INVALID-JSON: %s" % e)
        return 1
    v = d.get(name, "")
    print(json.dumps(v) if isinstance(v, bool) else v)
    return 0


def cmd_preflight(kind):
    counts = {}
    for line in sys.stdin.read().splitlines():
        m = re.match(r"^(\d+(?:\.\d+)+) : ", line)
        if m:
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    forbidden = []
    for code in counts:
        # 2.1.7, a transparency group dictionary without /Type, counts with
        # the transparency errors that real inputs still bring.
        if kind == "fixture" or code.startswith("1.") or (code.startswith("2.1.") and code != "2.1.7") \
                or code == "2.1" or code.startswith("7."):
            forbidden.append(code)
    for code in sorted(counts):
        print("%s %d" % (code, counts[code]))
    return 1 if forbidden else 0


def cmd_checker():
    counts = {}
    for line in sys.stdin.read().splitlines():
        m = re.match(r"^(\d+(?:\.\d+)*-\w+): ", line)
        if m:
            n = re.search(r" \[x(\d+)\] \(", line)
            counts[m.group(1)] = counts.get(m.group(1), 0) + (int(n.group(1)) if n else 1)
        elif line.startswith("Traceback "):
            counts["unfinished"] = 1
    for rule in sorted(counts):
        print("%s %d" % (rule, counts[rule]))
    return 0


def cmd_turn(src, dst):
    # Turns every page of a QDF copy (whose page objects follow "%% Page N"
    # comments, one key a line), then lets fix-qdf mend the offsets.
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", src, "-"], capture_output=True,
                         check=True).stdout
    lines = qdf.split(b"\n")
    out, page, i = [], -1, 0
    plan = [(90, True), (0, False), (270, True), (0, True), (180, True)]
    while i < len(lines):
        line = lines[i]
        out.append(line)
        m = re.match(rb"%% Page (\d+)$", line)
        if m:
            page = int(m.group(1)) - 1
        elif page >= 0 and re.match(rb"\d+ 0 obj$", line) and i + 1 < len(lines) and lines[i + 1] == b"<<":
            rot, crop = plan[page % len(plan)]
            out.append(b"<<")
            i += 2
            body = []
            while i < len(lines) and lines[i] != b">>":
                body.append(lines[i])
                i += 1
            text = b"\n".join(body)
            mb = re.search(rb"/MediaBox \[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]", text)
            keep = [l for l in body if not re.match(rb"\s*/(Rotate|CropBox)\b", l)]
            out.extend(keep)
            if rot:
                out.append(b"  /Rotate %d" % rot)
            if crop and mb:
                x0, y0, x1, y1 = (float(v) for v in mb.groups())
                out.append(b"  /CropBox [ %.2f %.2f %.2f %.2f ]" % (x0 + 20, y0 + 30, x1 - 15, y1 - 25))
            out.append(lines[i] if i < len(lines) else b">>")
            page = -1
        i += 1
    fixed = subprocess.run(["fix-qdf"], input=b"\n".join(out), capture_output=True, check=True).stdout
    tmp = dst + ".qdf"
    open(tmp, "wb").write(fixed)
    rc = subprocess.run(["qpdf", tmp, dst]).returncode
    os.remove(tmp)
    return 0 if rc in (0, 3) else 1


def fmt_value(v):
    return "%g" % v if isinstance(v, float) else str(v)


def cmd_measure(src, out1, out2, work):
    import measures
    try:
        vals, details = measures.measure_all(src, [out1, out2], work)
    except Exception as e:  # a measure that cannot be taken is reported, not fatal
        print("d.error=%s: %s" % (type(e).__name__, str(e)[:200]))
        return 1
    for k, v in vals.items():
        print("m.%s=%s" % (k, fmt_value(v)))
    for k, v in details.items():
        print("d.%s=%s" % (k, v.replace("\n", " ")))
    return 0


def cmd_pfmeasure(line):
    import measures
    verdict = line not in ("", "-", "no verdict")
    for k, v in measures.measure_preflight(line).items():
        print("m.%s=%s" % (k, v if verdict else "-"))
    return 0


def read_res(path):
    res = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        k, _, v = line.rstrip("\n").partition("=")
        res.setdefault(k, v)
    return res


def cmd_selfcheck(work, files):
    import measures
    bad = 0
    for f in files:
        if not os.path.exists(f):
            continue
        for fault in measures.self_check(f, work):
            print("%s: %s" % (os.path.basename(f), fault))
            bad += 1
    return 1 if bad else 0


def cmd_expect(name, res_path, files):
    import measures
    rules = measures.read_expectations(files)
    failed = measures.check_expectations(name, read_res(res_path), rules)
    for f in failed:
        print(f)
    return 1 if failed else 0


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    cmd = argv[1]
    if cmd == "refs":
        return cmd_refs(argv[2])
    if cmd == "damage":
        return cmd_damage(argv[2], argv[3], argv[4])
    if cmd == "incremental":
        return cmd_incremental(argv[2], argv[3])
    if cmd == "fontclass":
        return cmd_fontclass()
    if cmd == "field":
        return cmd_field(argv[2])
    if cmd == "preflight":
        return cmd_preflight(argv[2])
    if cmd == "checker":
        return cmd_checker()
    if cmd == "turn":
        return cmd_turn(argv[2], argv[3])
    if cmd == "measure":
        return cmd_measure(argv[2], argv[3], argv[4], argv[5])
    if cmd == "pfmeasure":
        return cmd_pfmeasure(argv[2])
    if cmd == "selfcheck":
        return cmd_selfcheck(argv[2], argv[3:])
    if cmd == "expect":
        return cmd_expect(argv[2], argv[3], argv[4:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
