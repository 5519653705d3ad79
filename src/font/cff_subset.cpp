// A CFF subset keeps every glyph id: a glyph not kept gets the charstring
// endchar (14), so the CharStrings INDEX shrinks and everything after it
// moves. The output is laid out anew: header, Name INDEX, Top DICT INDEX,
// String INDEX and Global Subr INDEX as they were (the Top DICT with its
// offsets rewritten), then charset, encoding and FDSelect as they were, the
// CharStrings, the Private DICT with its Subrs (non-CID), and the FDArray
// with a Private DICT and Subrs for each Font DICT (CID-keyed). Rewritten
// offsets are 5-byte integers (29), so a DICT's size is known before the
// offsets are. Offsets: charset (15; 0-2 name predefined charsets), Encoding
// (16; 0-1 predefined), CharStrings (17), Private (18: size and offset),
// FDArray (12 36), FDSelect (12 37); a Private DICT's Subrs (19) counts from
// the Private DICT itself.
#include <stdlib.h>
#include <string.h>

#include "font/cff.h"
#include "font/subset.h"
#include "font/ttf.h"

namespace {

uint32_t rd16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }

// Appends the entries of a DICT but the offsets the subset rewrites, and
// the Subrs offset (19) to *subrs when it is asked for; *copied counts the
// bytes appended, to tell a failed growth of out. 0 when it cannot be read.
int copy_dict(const unsigned char *d, uint64_t len, Buf *out, uint64_t *copied, int64_t *subrs) {
    CffDictEntry e;
    uint64_t pos = 0;
    int r;
    while ((r = cff_dict_next(d, len, &pos, &e)) > 0) {
        int op = e.op;
        if (op == 19 && subrs && e.n >= 1 && e.operands[e.n - 1] > 0 &&
            e.operands[e.n - 1] <= 4294967295.0)
            *subrs = (int64_t)e.operands[e.n - 1];
        if (op == 15 || op == 16 || op == 17 || op == 18 || op == 19 || op == 1236 || op == 1237)
            continue;
        buf_bytes(out, d + e.from, e.to - e.from);
        *copied += e.to - e.from;
    }
    return r == 0;
}

void put_int(Buf *b, int64_t v) {
    unsigned char x[5] = {29, (unsigned char)(v >> 24), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 8), (unsigned char)v};
    buf_bytes(b, x, 5);
}

void put_op(Buf *b, int op) {
    unsigned char x[2] = {12, (unsigned char)(op >= 1200 ? op - 1200 : op)};
    if (op >= 1200)
        buf_bytes(b, x, 2);
    else
        buf_bytes(b, x + 1, 1);
}

uint32_t off_size(uint64_t last) {
    return last <= 0xFF ? 1 : last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
}


// An INDEX of n items, item i at items[i] of lens[i] bytes.
void put_index(Buf *b, const unsigned char *const *items, const uint64_t *lens, uint32_t n) {
    unsigned char h[3] = {(unsigned char)(n >> 8), (unsigned char)n, 0};
    if (n == 0) {
        buf_bytes(b, h, 2);
        return;
    }
    uint64_t total = 1;
    for (uint32_t i = 0; i < n; i++) total += lens[i];
    uint32_t size = off_size(total);
    h[2] = (unsigned char)size;
    buf_bytes(b, h, 3);
    uint64_t off = 1;
    for (uint32_t i = 0; i <= n; i++) {
        unsigned char o[4];
        for (uint32_t k = 0; k < size; k++) o[k] = (unsigned char)(off >> (8 * (size - 1 - k)));
        buf_bytes(b, o, size);
        if (i < n) off += lens[i];
    }
    for (uint32_t i = 0; i < n; i++) buf_bytes(b, items[i], lens[i]);
}

// The length of a charset, encoding or FDSelect at its offset, 0 when it
// cannot be read.
uint64_t charset_len(const unsigned char *d, uint64_t len, uint64_t at, uint32_t glyphs) {
    if (at >= len) return 0;
    if (d[at] == 0) return 1 + 2 * (uint64_t)(glyphs - 1);
    if (d[at] > 2) return 0;
    uint64_t p = at + 1, step = d[at] == 1 ? 3 : 4;
    for (uint64_t covered = 1; covered < glyphs; p += step) {
        if (p + step > len) return 0;
        covered += 1 + (step == 3 ? d[p + 2] : rd16(d + p + 2));
    }
    return p - at;
}

uint64_t encoding_len(const unsigned char *d, uint64_t len, uint64_t at) {
    if (at + 2 > len) return 0;
    int format = d[at] & 0x7F;
    if (format > 1) return 0;
    uint64_t p = at + 2 + (uint64_t)d[at + 1] * (format == 0 ? 1 : 2);
    if (d[at] & 0x80) p = p < len ? p + 1 + 3 * (uint64_t)d[p] : len + 1;
    return p <= len ? p - at : 0;
}

uint64_t fdselect_len(const unsigned char *d, uint64_t len, uint64_t at, uint32_t glyphs) {
    if (at >= len) return 0;
    uint64_t n = d[at] == 0 ? 1 + (uint64_t)glyphs
        : d[at] == 3 && at + 3 <= len ? 3 + 3 * (uint64_t)rd16(d + at + 1) + 2 : 0;
    return at + n <= len ? n : 0;
}

// A Private DICT rewritten with its Subrs after it: dict_len is its size.
int private_block(const unsigned char *d, uint64_t len, int64_t size, int64_t off, Buf *b,
                  uint64_t *dict_len) {
    if (off < 0 || size < 0 || (uint64_t)off > len || (uint64_t)size > len - (uint64_t)off)
        return 0;
    uint64_t start = b->len;
    uint64_t copied = 0;
    int64_t at = -1;  // Subrs (19), the one offset a Private DICT holds
    if (!copy_dict(d + off, (uint64_t)size, b, &copied, &at)) return 0;
    CffIndex subrs;
    int has = at > 0 && cff_index_at(d, len, (uint64_t)off + (uint64_t)at, &subrs);
    if (has) {
        put_int(b, (int64_t)copied + 6);
        put_op(b, 19);
    }
    *dict_len = copied + (has ? 6 : 0);
    uint64_t subrs_len = has ? subrs.end - ((uint64_t)off + (uint64_t)at) : 0;
    if (has) buf_bytes(b, d + off + at, subrs_len);
    return b->len == start + *dict_len + subrs_len;
}

// With extra, one glyph more after the program's (its charstring, named by
// the standard string extra_sid in a charset of the program's own format).
int subset_bare(const unsigned char *d, uint64_t len, const unsigned char keep[8192],
                const unsigned char *extra, uint64_t extra_len, uint32_t extra_sid, Buf *out) {
    CffIndex names, top, strings, gsubrs, cs, fdarray;
    uint64_t tb, te;
    if (len < 4 || d[0] != 1 || !cff_index_at(d, len, d[2], &names) ||
        !cff_index_at(d, len, names.end, &top) || top.count != 1 ||
        !cff_index_at(d, len, top.end, &strings) ||
        !cff_index_at(d, len, strings.end, &gsubrs) || !cff_index_item(d, &top, 0, &tb, &te))
        return -1;
    CffTop o;
    if (!cff_read_top(d + tb, te - tb, &o) || o.charstrings < 0 ||
        !cff_index_at(d, len, (uint64_t)o.charstrings, &cs) || cs.count == 0)
        return -1;
    uint32_t glyphs = cs.count;
    int cid = o.fdarray >= 0;
    uint64_t cs_len = o.charset > 2 ? charset_len(d, len, (uint64_t)o.charset, glyphs) : 0;
    uint64_t enc_len = o.encoding > 1 ? encoding_len(d, len, (uint64_t)o.encoding) : 0;
    uint64_t sel_len = cid ? fdselect_len(d, len, (uint64_t)o.fdselect, glyphs) : 0;
    if ((o.charset > 2 && !cs_len) || (o.encoding > 1 && !enc_len) || (cid && !sel_len) ||
        (cid && !cff_index_at(d, len, (uint64_t)o.fdarray, &fdarray)))
        return -1;
    // A glyph more needs a charset of the program's own to name it: a SID
    // (format 0) or a range of one (formats 1 and 2, nLeft 0).
    if (extra && (cid || o.charset <= 2)) return -1;
    unsigned char cs_add[4] = {(unsigned char)(extra_sid >> 8), (unsigned char)extra_sid, 0, 0};
    uint64_t cs_add_len = !extra ? 0 : d[o.charset] == 0 ? 2 : d[o.charset] == 1 ? 3 : 4;

    // The CharStrings, and the Private DICTs with their Subrs.
    int kept = 0, ok = 1;
    const unsigned char **items = (const unsigned char **)malloc(sizeof *items * (glyphs + 1));
    uint64_t *lens = (uint64_t *)malloc(sizeof *lens * (glyphs + 1));
    uint32_t fds = cid ? fdarray.count : 0;
    Buf chars, privs, fdraw;
    buf_init(&chars);
    buf_init(&privs);
    buf_init(&fdraw);
    uint64_t *fd_priv_at = (uint64_t *)calloc(fds + 1, sizeof(uint64_t));
    uint64_t *fd_priv_len = (uint64_t *)calloc(fds + 1, sizeof(uint64_t));
    uint64_t *fd_raw_at = (uint64_t *)calloc(fds + 1, sizeof(uint64_t));
    if (!items || !lens || !fd_priv_at || !fd_priv_len || !fd_raw_at) ok = 0;
    for (uint32_t g = 0; ok && g < glyphs; g++) {
        uint64_t b, e;
        if (!cff_index_item(d, &cs, g, &b, &e)) {
            ok = 0;
            break;
        }
        items[g] = (const unsigned char *)"\x0e";
        lens[g] = 1;
        if (g == 0 || keep[g >> 3] >> (g & 7) & 1) {
            items[g] = d + b;
            lens[g] = e - b;
            kept++;
        }
    }
    if (ok && extra) {
        items[glyphs] = extra;
        lens[glyphs] = extra_len;
        kept++;
    }
    if (ok) put_index(&chars, items, lens, glyphs + (extra ? 1 : 0));
    uint64_t main_priv_len = 0, raw_want = 0;
    if (ok && !cid && o.priv_off >= 0)
        ok = private_block(d, len, o.priv_size, o.priv_off, &privs, &main_priv_len);
    for (uint32_t i = 0; ok && i < fds; i++) {
        uint64_t fb, fe;
        CffTop fo;
        if (!cff_index_item(d, &fdarray, i, &fb, &fe) || !cff_read_top(d + fb, fe - fb, &fo)) {
            ok = 0;
            break;
        }
        fd_raw_at[i] = raw_want;
        copy_dict(d + fb, fe - fb, &fdraw, &raw_want, nullptr);
        fd_priv_at[i] = privs.len;
        if (fo.priv_off >= 0)
            ok = private_block(d, len, fo.priv_size, fo.priv_off, &privs, &fd_priv_len[i]);
        else
            fd_priv_len[i] = (uint64_t)-1;
    }
    if (ok) fd_raw_at[fds] = raw_want;
    if (!chars.data || fdraw.len != raw_want) ok = 0;

    // The Top DICT, first for its size; then every offset is known.
    Buf topd;
    buf_init(&topd);
    uint64_t head_len = names.end, mid_len = gsubrs.end - top.end;
    uint64_t at_charset = 0, at_enc = 0, at_sel = 0, at_chars = 0, at_privs = 0, at_fda = 0;
    for (int pass = 0; ok && pass < 2; pass++) {
        topd.len = 0;
        uint64_t copied = 0;
        copy_dict(d + tb, te - tb, &topd, &copied, nullptr);
        if (o.charset >= 0) {
            put_int(&topd, o.charset <= 2 ? o.charset : (int64_t)at_charset);
            put_op(&topd, 15);
        }
        if (o.encoding >= 0) {
            put_int(&topd, o.encoding <= 1 ? o.encoding : (int64_t)at_enc);
            put_op(&topd, 16);
        }
        put_int(&topd, (int64_t)at_chars);
        put_op(&topd, 17);
        if (!cid && o.priv_off >= 0) {
            put_int(&topd, (int64_t)main_priv_len);
            put_int(&topd, (int64_t)at_privs);
            put_op(&topd, 18);
        }
        if (cid) {
            put_int(&topd, (int64_t)at_fda);
            put_op(&topd, 1236);
            put_int(&topd, (int64_t)at_sel);
            put_op(&topd, 1237);
        }
        if (!topd.data) {
            ok = 0;
            break;
        }
        uint64_t pos = head_len + 3 + 2 * (uint64_t)off_size(topd.len + 1) + topd.len + mid_len;
        at_charset = pos;
        at_enc = at_charset + cs_len + cs_add_len;
        at_sel = at_enc + enc_len;
        at_chars = at_sel + sel_len;
        at_privs = at_chars + chars.len;
        at_fda = at_privs + privs.len;
    }

    // The FDArray: each Font DICT with its Private DICT's new place.
    Buf fda, fdd;
    buf_init(&fda);
    buf_init(&fdd);
    uint64_t *fd_len = (uint64_t *)calloc(fds + 1, sizeof(uint64_t));
    const unsigned char **fd_items = (const unsigned char **)calloc(fds + 1, sizeof *fd_items);
    if (!fd_len || !fd_items) ok = 0;
    uint64_t fdd_want = 0;
    for (uint32_t i = 0; ok && i < fds; i++) {
        fd_len[i] = fd_raw_at[i + 1] - fd_raw_at[i];
        if (fd_len[i]) buf_bytes(&fdd, fdraw.data + fd_raw_at[i], fd_len[i]);
        if (fd_priv_len[i] != (uint64_t)-1) {
            put_int(&fdd, (int64_t)fd_priv_len[i]);
            put_int(&fdd, (int64_t)(at_privs + fd_priv_at[i]));
            put_op(&fdd, 18);
            fd_len[i] += 11;
        }
        fdd_want += fd_len[i];
    }
    if (ok && fds) {
        if (fdd.len != fdd_want) ok = 0;
        uint64_t p = 0;
        for (uint32_t i = 0; ok && i < fds; i++) {
            fd_items[i] = fdd.data + p;
            p += fd_len[i];
        }
        if (ok) put_index(&fda, fd_items, fd_len, fds);
    }
    uint64_t out_start = out->len;
    if (ok) {
        const unsigned char *ti[1] = {topd.data};
        uint64_t tl[1] = {topd.len};
        buf_bytes(out, d, head_len);
        put_index(out, ti, tl, 1);
        buf_bytes(out, d + top.end, mid_len);
        if (cs_len) buf_bytes(out, d + o.charset, cs_len);
        if (cs_add_len) buf_bytes(out, cs_add, cs_add_len);
        if (enc_len) buf_bytes(out, d + o.encoding, enc_len);
        if (sel_len) buf_bytes(out, d + o.fdselect, sel_len);
        buf_bytes(out, chars.data, chars.len);
        if (privs.len) buf_bytes(out, privs.data, privs.len);
        if (fda.len) buf_bytes(out, fda.data, fda.len);
        if (!out->data) ok = 0;
        if (!ok && out->data) {
            out->len = out_start;
            out->data[out_start] = 0;
        }
    }
    free(fd_len);
    free(fd_items);
    buf_free(&fda);
    buf_free(&fdd);
    buf_free(&topd);
    free(items);
    free(lens);
    free(fd_priv_at);
    free(fd_priv_len);
    free(fd_raw_at);
    buf_free(&chars);
    buf_free(&privs);
    buf_free(&fdraw);
    return ok ? kept : -1;
}

// The tables an OpenType CFF font keeps in a PDF embedding.
const char *const otf_tables[] = {"CFF ", "OS/2", "cmap", "head", "hhea",
                                  "hmtx", "maxp", "name", "post"};

}  // namespace

int cff_subset(const unsigned char *prog, uint64_t len, const unsigned char keep[8192], Buf *out) {
    if (!prog) return -1;
    if (len < 12 || memcmp(prog, "OTTO", 4) != 0)
        return subset_bare(prog, len, keep, nullptr, 0, 0, out);
    uint32_t off, n;
    if (!ttf_find_table(prog, len, "CFF ", &off, &n)) return -1;
    Buf cff;
    buf_init(&cff);
    int kept = subset_bare(prog + off, n, keep, nullptr, 0, 0, &cff);
    SfntTable t[sizeof otf_tables / sizeof otf_tables[0]];
    uint32_t count = 0;
    for (const char *tag : otf_tables) {
        uint32_t to, tl;
        if (!ttf_find_table(prog, len, tag, &to, &tl)) continue;
        memcpy(t[count].tag, tag, 4);
        t[count].data = memcmp(tag, "CFF ", 4) == 0 ? cff.data : prog + to;
        t[count].len = memcmp(tag, "CFF ", 4) == 0 ? (uint32_t)cff.len : tl;
        count++;
    }
    if (kept >= 0 && !sfnt_write(0x4F54544Fu, t, count, out)) kept = -1;
    buf_free(&cff);
    return kept;
}

int cff_subset_plus(const unsigned char *prog, uint64_t len, const unsigned char keep[8192],
                    const unsigned char *extra, uint64_t extra_len, uint32_t extra_sid, Buf *out) {
    if (!prog || !extra) return -1;
    return subset_bare(prog, len, keep, extra, extra_len, extra_sid, out);
}
