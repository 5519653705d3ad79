"""A PDF file as qpdf's JSON (version 2) shows it: its objects, its pages in
order with their inherited attributes, the place where a viewer shows each
page (the visible box at the origin, the rotation applied), destinations,
page labels and form fields.

qpdf writes a reference as the string "N G R", a name as "/Name", a string
as "u:text" (text) or "b:hex" (bytes); a stream as {"stream": {"dict": ...,
"data": base64}}, its data decoded where qpdf can decode it.
"""
import base64
import json
import re
import subprocess

REF = re.compile(r"^(\d+) (\d+) R$")


class PdfError(Exception):
    pass


def pdf_string(v):
    """The text of a JSON string value ("u:..." or "b:..."), else None."""
    if isinstance(v, str):
        if v.startswith("u:"):
            return v[2:]
        if v.startswith("b:"):
            try:
                return bytes.fromhex(v[2:]).decode("latin-1")
            except ValueError:
                return None
    return None


def norm_rect(r):
    x0, y0, x1, y1 = (float(x) for x in r)
    return (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


class Pdf:
    def __init__(self, path, streams=False):
        args = ["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages", "--json-key=pagelabels",
                "--json-key=acroform"]
        if streams:
            args += ["--json-stream-data=inline", "--decode-level=generalized"]
        else:
            args += ["--json-stream-data=none"]
        out = subprocess.run(args + [path], capture_output=True)
        # Exit status 3: warnings, the JSON is still written.
        if out.returncode not in (0, 3) or not out.stdout:
            raise PdfError("qpdf --json failed on %s: %s" % (path, out.stderr.decode(errors="replace")[:200]))
        d = json.loads(out.stdout)
        self.objs = d["qpdf"][1]
        self.trailer = self.objs.get("trailer", {}).get("value", {})
        self.page_refs = [p["object"] for p in d.get("pages", [])]
        self.page_index = {r: i for i, r in enumerate(self.page_refs)}
        self.label_ranges = [(x["index"], x["label"]) for x in d.get("pagelabels", [])]
        self.fields = d.get("acroform", {}).get("fields", [])
        self._named = None

    # --- objects -----------------------------------------------------------
    def entry(self, ref):
        return self.objs.get("obj:" + ref) if isinstance(ref, str) else None

    def get(self, v):
        """v with references followed; a stream gives its dictionary."""
        for _ in range(32):
            if not (isinstance(v, str) and REF.match(v)):
                return v
            e = self.entry(v)
            if e is None:
                return None
            if "stream" in e:
                return e["stream"].get("dict", {})
            v = e.get("value")
        return None

    def dict(self, v):
        v = self.get(v)
        return v if isinstance(v, dict) else {}

    def array(self, v):
        v = self.get(v)
        return v if isinstance(v, list) else []

    def stream_data(self, ref):
        """The decoded data of the stream that ref names, or None."""
        e = self.entry(ref)
        if not e or "stream" not in e or "data" not in e["stream"]:
            return None
        return base64.b64decode(e["stream"]["data"])

    def catalog(self):
        return self.dict(self.trailer.get("/Root"))

    # --- pages -------------------------------------------------------------
    def inherited(self, page_ref, key):
        node, seen = page_ref, 0
        while node is not None and seen < 64:
            d = self.dict(node)
            if key in d:
                return d[key]
            node = d.get("/Parent")
            seen += 1
        return None

    def geometry(self, i):
        """(visible box, rotation) of page i: the crop box clipped to the
        media box, and /Rotate as 0, 90, 180 or 270."""
        ref = self.page_refs[i]
        try:
            media = norm_rect(self.array(self.inherited(ref, "/MediaBox")))
        except (TypeError, ValueError):
            media = (0.0, 0.0, 612.0, 792.0)
        box = media
        crop = self.array(self.inherited(ref, "/CropBox"))
        if len(crop) == 4:
            try:
                c = norm_rect(crop)
                box = (max(c[0], media[0]), max(c[1], media[1]), min(c[2], media[2]), min(c[3], media[3]))
                if box[0] >= box[2] or box[1] >= box[3]:
                    box = media
            except (TypeError, ValueError):
                pass
        rot = self.get(self.inherited(ref, "/Rotate"))
        rot = int(rot) % 360 if isinstance(rot, (int, float)) else 0
        return box, (rot if rot in (90, 180, 270) else 0)

    def display_size(self, i):
        (x0, y0, x1, y1), rot = self.geometry(i)
        w, h = x1 - x0, y1 - y0
        return (h, w) if rot in (90, 270) else (w, h)

    def to_display(self, i):
        """A function mapping a point of page i's user space to where a
        viewer shows it: the visible box's corner at the origin, y up, the
        page turned clockwise by /Rotate."""
        (x0, y0, x1, y1), rot = self.geometry(i)
        if rot == 90:
            return lambda x, y: (y - y0, x1 - x)
        if rot == 180:
            return lambda x, y: (x1 - x, y1 - y)
        if rot == 270:
            return lambda x, y: (y1 - y, x - x0)
        return lambda x, y: (x - x0, y - y0)

    def display_rect(self, i, rect):
        f = self.to_display(i)
        r = norm_rect(rect)
        a, b = f(r[0], r[1]), f(r[2], r[3])
        return norm_rect((a[0], a[1], b[0], b[1]))

    def annots(self, i):
        return [self.dict(a) for a in self.array(self.dict(self.page_refs[i]).get("/Annots"))]

    # --- destinations ------------------------------------------------------
    def _name_tree(self, node, out, depth=0):
        node = self.dict(node)
        if depth > 32:
            return
        names = self.array(node.get("/Names"))
        for k, v in zip(names[0::2], names[1::2]):
            key = pdf_string(k)
            if key is not None:
                out.setdefault(key, v)
        for kid in self.array(node.get("/Kids")):
            self._name_tree(kid, out, depth + 1)

    def named_dests(self):
        if self._named is None:
            self._named = {}
            cat = self.catalog()
            self._name_tree(self.dict(cat.get("/Names")).get("/Dests"), self._named)
            # The older form: a dictionary of names ("/Name" keys).
            for k, v in self.dict(cat.get("/Dests")).items():
                self._named.setdefault(k, v)
        return self._named

    def dest_page(self, dest):
        """The page index that a destination (array, name, string or a
        dictionary with /D) leads to, or None."""
        for _ in range(8):
            d = self.get(dest)
            if isinstance(d, list):
                if not d:
                    return None
                p = d[0]
                if isinstance(p, int):
                    return p if 0 <= p < len(self.page_refs) else None
                return self.page_index.get(p)
            if isinstance(d, dict):
                dest = d.get("/D")
                continue
            if isinstance(d, str):
                key = d if d.startswith("/") else pdf_string(d)
                named = self.named_dests()
                if key in named:
                    dest = named[key]
                    continue
                # A name destination is found under the name's text too.
                if key and key.startswith("/") and key[1:] in named:
                    dest = named[key[1:]]
                    continue
            return None
        return None

    def target(self, d):
        """Where a link or an outline item leads, as a short text:
        "page:N", "uri:...", "action:KIND" or "none"."""
        if "/Dest" in d:
            p = self.dest_page(d["/Dest"])
            return "page:%s" % (p + 1 if p is not None else "none")
        a = self.dict(d.get("/A"))
        s = a.get("/S")
        if s == "/GoTo":
            p = self.dest_page(a.get("/D"))
            return "page:%s" % (p + 1 if p is not None else "none")
        if s == "/URI":
            return "uri:%s" % pdf_string(self.get(a.get("/URI")))
        if s == "/Named":
            return "named:%s" % a.get("/N")
        if s:
            return "action:%s" % s[1:]
        return "none"

    # --- page labels -------------------------------------------------------
    def labels(self):
        """The label of every page ("" where the file sets none)."""
        out = []
        ranges = sorted(self.label_ranges, key=lambda x: x[0])
        for i in range(len(self.page_refs)):
            cur = None
            for start, lab in ranges:
                if start <= i:
                    cur = (start, lab)
            if cur is None:
                out.append("")
                continue
            start, lab = cur
            st = lab.get("/St", 1)
            n = (st if isinstance(st, int) else 1) + i - start
            out.append((pdf_string(lab.get("/P")) or "") + format_label(lab.get("/S"), n))
        return out


def roman(n):
    if n <= 0:
        return str(n)
    vals = [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
            (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]
    s = ""
    for v, t in vals:
        while n >= v:
            s += t
            n -= v
    return s


def format_label(style, n):
    if style == "/D":
        return str(n)
    if style == "/r":
        return roman(n)
    if style == "/R":
        return roman(n).upper()
    if style in ("/a", "/A"):
        # a..z, then aa..zz, aaa..: the letter repeated.
        c = chr(ord("a") + (n - 1) % 26) * ((n - 1) // 26 + 1) if n > 0 else ""
        return c if style == "/a" else c.upper()
    return ""
