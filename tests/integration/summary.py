#!/usr/bin/env python3
"""The integration summary: one line per input, the Preflight error codes of
the real PDFs, the page-count exceptions and every failure with its log.

    summary.py WORKDIR MODE   (writes WORKDIR/failed.count: "PASSED FAILED")
"""
import collections, os, sys
work, mode = sys.argv[1], sys.argv[2]
rows, codes, files_with = [], collections.Counter(), collections.Counter()
for line in open(os.path.join(work, "in", "list.txt")):
    name, kind = line.split()
    path = os.path.join(work, "res", name + ".res")
    d = collections.defaultdict(list)
    if os.path.exists(path):
        for l in open(path, encoding="utf-8", errors="replace"):
            k, _, v = l.rstrip("\n").partition("=")
            d[k].append(v)
    g = lambda k, dflt="-", d=d: d[k][0] if d[k] else dflt
    rows.append((name, kind, g, d["reason"]))
    pf = g("preflight")
    if kind == "real" and pf not in ("-", "valid", "no verdict"):
        it = pf.split()
        for code, n in zip(it[0::2], it[1::2]):
            codes[code] += int(n)
            files_with[code] += 1

hdr = ("file", "kind", "pages q/pdfa", "conv 1/2", "qpdf", "text", "fonts", "preflight(1b)", "status")
table = []
for name, kind, g, reasons in rows:
    if kind == "damaged":
        table.append((name, kind, g("pages"), g("convert"), "-", "-", "-", g("outcome"), g("status", "MISSING")))
        continue
    pf = g("preflight")
    if pf not in ("-", "valid", "no verdict"):
        pf = "%d codes" % (len(pf.split()) // 2)
    note = " (exception)" if g("pages_note") != "-" else ""
    table.append((name, kind, "%s/%s%s" % (g("qpdf_pages"), g("pages"), note),
                  "%s/%s" % (g("convert1"), g("convert2")),
                  g("qcheck1") + "/" + g("qcheck2"), g("text"), g("fonts_in"), pf,
                  g("status", "MISSING")))
w = [max(len(str(r[i])) for r in table + [hdr]) for i in range(len(hdr))]
fmt = "  ".join("%%-%ds" % x for x in w)
print()
print(fmt % hdr)
print(fmt % tuple("-" * x for x in w))
for r in table:
    print(fmt % r)
if codes:
    print("\nPreflight error codes on the part 1 outputs of real PDFs (count, files):")
    for code in sorted(codes, key=lambda c: [int(x) for x in c.split(".")]):
        print("  %-10s %6d  %3d" % (code, codes[code], files_with[code]))
notes = [(n, g("pages_note")) for n, k, g, _ in rows if g("pages_note") != "-"]
if notes:
    print("\nPage-count exceptions:")
    for n, why in notes:
        print("  %s: %s" % (n, why))
failed = [(n, r) for n, k, g, r in rows if g("status", "MISSING") != "PASS"]
for n, r in failed:
    print("\nFAILED %s:" % n)
    for x in r or ["no result"]:
        print("  - " + x)
    log = os.path.join(work, "res", n + ".log")
    if os.path.exists(log):
        sys.stdout.write("".join(open(log, encoding="utf-8", errors="replace").readlines()[:60]))
open(os.path.join(work, "failed.count"), "w").write("%d %d\n" % (len(rows) - len(failed), len(failed)))
