"""Content streams read the way a viewer reads them: every text-showing
operator with the font that is current for it (the font is part of the
graphics state, so q/Q saves and restores it), into the forms, tiling
patterns, Type 3 glyph procedures and annotation appearances that a page
draws, each content stream walked once.
"""
import re

WS = b"\x00\t\n\x0c\r "
TOKEN = re.compile(rb"""
    (?P<ws>[\x00\t\n\x0c\r ]+|%[^\r\n]*)
  | (?P<num>[+-]?(?:\d+\.?\d*|\.\d+)(?![^\x00\t\n\x0c\r ()<>\[\]{}/%]))
  | (?P<name>/[^\x00\t\n\x0c\r ()<>\[\]{}/%]*)
  | (?P<dopen><<)
  | (?P<dclose>>>)
  | (?P<hex><[^<>]*>)
  | (?P<aopen>\[)
  | (?P<aclose>\])
  | (?P<str>\()
  | (?P<op>[^\x00\t\n\x0c\r ()<>\[\]{}/%]+)
  | (?P<other>.)
""", re.X | re.S)
ESCAPES = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}
INLINE_END = re.compile(rb"[\x00\t\n\x0c\r ]EI(?=[\x00\t\n\x0c\r ]|$)")
MARK = object()


def literal(data, i):
    """The bytes of the literal string that opens at data[i] ("("), and the
    position after it."""
    out = bytearray()
    depth, n = 1, len(data)
    i += 1
    while i < n:
        c = data[i]
        if c == 0x5C:  # backslash
            i += 1
            if i >= n:
                break
            c = data[i]
            if c in ESCAPES:
                out.append(ESCAPES[c])
            elif 0x30 <= c <= 0x37:
                j, v = i, 0
                while j < n and j < i + 3 and 0x30 <= data[j] <= 0x37:
                    v = v * 8 + data[j] - 0x30
                    j += 1
                out.append(v & 0xFF)
                i = j
                continue
            elif c == 0x0D:
                # A backslash before an end of line continues the string.
                if i + 1 < n and data[i + 1] == 0x0A:
                    i += 1
            elif c != 0x0A:
                out.append(c)
            i += 1
            continue
        if c == 0x28:
            depth += 1
        elif c == 0x29:
            depth -= 1
            if depth == 0:
                return bytes(out), i + 1
        out.append(c)
        i += 1
    return bytes(out), n


def hexstring(tok):
    digits = bytes(b for b in tok[1:-1] if b not in WS)
    if len(digits) % 2:
        digits += b"0"
    try:
        return bytes.fromhex(digits.decode("ascii"))
    except ValueError:
        return b""


def operations(data):
    """(operator, operands) for every operator of a content stream; strings
    are bytes, names str starting with "/", arrays lists."""
    stack, pos, n = [], 0, len(data)
    match = TOKEN.match
    while pos < n:
        m = match(data, pos)
        kind = m.lastgroup
        pos = m.end()
        if kind == "ws" or kind == "other":
            continue
        if kind == "num":
            stack.append(float(m.group()))
        elif kind == "name":
            stack.append(m.group().decode("latin-1"))
        elif kind == "str":
            s, pos = literal(data, m.start())
            stack.append(s)
        elif kind == "hex":
            stack.append(hexstring(m.group()))
        elif kind in ("aopen", "dopen"):
            stack.append(MARK)
        elif kind in ("aclose", "dclose"):
            items = []
            while stack and stack[-1] is not MARK:
                items.append(stack.pop())
            if stack:
                stack.pop()
            items.reverse()
            stack.append(items if kind == "aclose" else None)
        else:
            op = m.group().decode("latin-1")
            if op == "BI":
                # Inline image data is binary: it ends at the first "EI"
                # that stands alone after "ID".
                idm = re.compile(rb"[\x00\t\n\x0c\r ]ID[\x00\t\n\x0c\r ]").search(data, pos - 1)
                if not idm:
                    return
                em = INLINE_END.search(data, idm.end())
                pos = em.end() if em else n
                stack = []
                continue
            yield op, stack
            stack = []


class Walker:
    """Calls on_show(font_dict, string_bytes) for every string a text
    operator shows, in every content stream reached from the pages."""

    def __init__(self, pdf, on_show):
        self.pdf = pdf
        self.on_show = on_show
        self.seen = set()

    def run(self):
        pdf = self.pdf
        for i, ref in enumerate(pdf.page_refs):
            res = pdf.dict(pdf.inherited(ref, "/Resources"))
            contents = pdf.dict(ref).get("/Contents")
            parts = pdf.get(contents)
            refs = parts if isinstance(parts, list) else [contents]
            data = b"\n".join(pdf.stream_data(r) or b"" for r in refs if isinstance(r, str))
            self.walk(data, res)
            for a in pdf.annots(i):
                ap = pdf.dict(a.get("/AP"))
                for key in ("/N", "/R", "/D"):
                    n = ap.get(key)
                    entry = pdf.entry(n)
                    if entry and "stream" in entry:
                        self.form(n, {})
                    else:
                        for state in pdf.dict(n).values():
                            self.form(state, {})

    def form(self, ref, parent_res):
        """A form, tiling pattern or glyph procedure, walked once with its
        own resources (or, lacking them, those of the content that uses it)."""
        if not isinstance(ref, str):
            return
        d = self.pdf.dict(ref)
        own = "/Resources" in d
        key = ref if own else (ref, id(parent_res))
        if key in self.seen:
            return
        self.seen.add(key)
        data = self.pdf.stream_data(ref)
        if data is not None:
            self.walk(data, self.pdf.dict(d["/Resources"]) if own else parent_res)

    def walk(self, data, res):
        pdf = self.pdf
        fonts = pdf.dict(res.get("/Font"))
        font, saved = None, []
        for op, args in operations(data):
            if op in ("Tj", "'", '"'):
                if args and isinstance(args[-1], bytes):
                    self.on_show(font, args[-1])
            elif op == "TJ":
                if args and isinstance(args[-1], list):
                    for s in args[-1]:
                        if isinstance(s, bytes):
                            self.on_show(font, s)
            elif op == "Tf":
                if len(args) >= 2 and isinstance(args[-2], str):
                    font = pdf.dict(fonts.get(args[-2]))
                    if font.get("/Subtype") == "/Type3":
                        t3res = pdf.dict(font.get("/Resources")) if "/Resources" in font else res
                        for proc in pdf.dict(font.get("/CharProcs")).values():
                            self.form(proc, t3res)
            elif op == "q":
                saved.append(font)
            elif op == "Q":
                if saved:
                    font = saved.pop()
            elif op == "Do":
                if args and isinstance(args[-1], str):
                    ref = pdf.dict(res.get("/XObject")).get(args[-1])
                    if pdf.dict(ref).get("/Subtype") == "/Form":
                        self.form(ref, res)
            elif op in ("scn", "SCN"):
                if args and isinstance(args[-1], str):
                    ref = pdf.dict(res.get("/Pattern")).get(args[-1])
                    if pdf.dict(ref).get("/PatternType") == 1:
                        self.form(ref, res)
