// The advance of a CFF glyph is in its Type 2 charstring (Adobe Technical
// Note #5177): the first stack-clearing operator (hstem, hstemhm, vstem,
// vstemhm, hintmask, cntrmask, rmoveto, hmoveto, vmoveto, endchar) finds one
// operand more than it takes when the glyph has a width of its own; that
// operand plus the Private DICT's nominalWidthX (21) is the advance, else it
// is defaultWidthX (20). Both default to 0. The width may come from a
// subroutine (callsubr 10 with the Private DICT's Subrs, callgsubr 29 with
// the global ones, each index offset by a bias of 107, 1131 or 32768 by the
// INDEX's size). A CID-keyed font (ROS) has a Private DICT per Font DICT of
// its FDArray (12 36), chosen for each glyph by FDSelect (12 37; formats 0
// and 3).
#include <math.h>
#include <string.h>

#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/ttf.h"

namespace {

struct Private {
    double default_w, nominal_w;
    CffIndex subrs;
    // Where defaultWidthX's operand stands in the program and its length
    // in bytes (0: the DICT does not state it).
    uint64_t default_at;
    int default_len;
};

int read_private(const unsigned char *d, uint64_t len, uint64_t size, uint64_t off, Private *out) {
    memset(out, 0, sizeof *out);
    if (off > len || size > len - off) return 0;
    uint64_t subrs = 0, pos = 0;  // Subrs counts from the Private DICT; 0: none
    CffDictEntry e;
    int r;
    while ((r = cff_dict_next(d + off, size, &pos, &e)) > 0) {
        if (e.n < 1) continue;
        double v = e.operands[e.n - 1];
        if (e.op == 20) {
            out->default_w = v;
            out->default_at = off + e.from;
            out->default_len = e.n == 1 ? (int)(e.to - e.from - 1) : 0;
        }
        if (e.op == 21) out->nominal_w = v;
        if (e.op == 19 && v > 0) subrs = (uint64_t)v;
    }
    if (r < 0) return 0;
    if (subrs && !cff_index_at(d, len, off + subrs, &out->subrs))
        memset(&out->subrs, 0, sizeof out->subrs);
    return 1;
}

int32_t bias(const CffIndex *x) { return x->count < 1240 ? 107 : x->count < 33900 ? 1131 : 32768; }

struct Run {
    const unsigned char *d;
    const CffIndex *gsubrs, *lsubrs;
    double stack[48];
    int n;
    int depth;
    // Where the first operand stands in the charstring itself (0 where a
    // subroutine pushed it) and its length in bytes.
    uint64_t first_at;
    int first_len;
};

// 1: a stack-clearing operator was reached with *extra operands over what it
// takes (0 or 1); 0: the charstring returns or ends first; -1: it breaks.
int run(Run *r, uint64_t b, uint64_t e, int *extra) {
    const unsigned char *d = r->d;
    uint64_t p = b;
    while (p < e) {
        unsigned char c = d[p];
        uint64_t at = p;
        double v;
        if (c >= 32 && c <= 246) {
            v = (double)c - 139;
            p++;
        } else if (c >= 247 && c <= 254) {
            if (p + 2 > e) return -1;
            int w = ((c < 251 ? c - 247 : c - 251) << 8) + d[p + 1] + 108;
            v = c < 251 ? w : -w;
            p += 2;
        } else if (c == 28) {
            if (p + 3 > e) return -1;
            v = (int16_t)(d[p + 1] << 8 | d[p + 2]);
            p += 3;
        } else if (c == 255) {  // 16.16 fixed
            if (p + 5 > e) return -1;
            v = (int32_t)((uint32_t)d[p + 1] << 24 | (uint32_t)d[p + 2] << 16 |
                          (uint32_t)d[p + 3] << 8 | d[p + 4]) / 65536.0;
            p += 5;
        } else {
            p++;
            switch (c) {
                case 1: case 3: case 18: case 23: case 19: case 20:  // stem hints, masks
                    *extra = r->n % 2;
                    return 1;
                case 21:  // rmoveto
                    *extra = r->n > 2;
                    return 1;
                case 4: case 22:  // vmoveto, hmoveto
                    *extra = r->n > 1;
                    return 1;
                case 14:  // endchar, with the four seac operands or none
                    *extra = r->n == 1 || r->n == 5;
                    return 1;
                case 10: case 29: {  // callsubr, callgsubr
                    const CffIndex *x = c == 10 ? r->lsubrs : r->gsubrs;
                    if (r->n < 1 || !x || x->count == 0 || r->depth >= 10) return -1;
                    double i = r->stack[--r->n] + bias(x);
                    uint64_t sb, se;
                    if (i < 0 || i >= x->count ||
                        !cff_index_item(d, x, (uint32_t)i, &sb, &se))
                        return -1;
                    r->depth++;
                    int got = run(r, sb, se, extra);
                    r->depth--;
                    if (got) return got;
                    continue;
                }
                case 11:  // return
                    return 0;
                default:  // no other operator may come first
                    return -1;
            }
        }
        if (r->n == 48) return -1;
        if (r->n == 0) {
            r->first_at = r->depth == 0 ? at : 0;
            r->first_len = (int)(p - at);
        }
        r->stack[r->n++] = v;
    }
    return 0;
}

// The Font DICT of a glyph by FDSelect, -1 when it has none.
int fd_of(const unsigned char *d, uint64_t len, uint64_t sel, uint32_t num_glyphs, uint32_t gid) {
    if (sel >= len) return -1;
    if (d[sel] == 0) return sel + 1 + gid < len && gid < num_glyphs ? d[sel + 1 + gid] : -1;
    if (d[sel] != 3 || sel + 3 > len) return -1;
    uint32_t ranges = (uint32_t)d[sel + 1] << 8 | d[sel + 2];
    uint64_t p = sel + 3;
    for (uint32_t i = 0; i < ranges && p + 5 <= len; i++, p += 3) {
        uint32_t first = (uint32_t)d[p] << 8 | d[p + 1];
        uint32_t next = (uint32_t)d[p + 3] << 8 | d[p + 4];
        if (gid >= first && gid < next) return d[p + 2];
    }
    return -1;
}

}  // namespace

namespace {

// A CFF program opened for its glyphs' advances.
struct Glyphs {
    CffFont f;
    CffIndex gsubrs, cs, fdarray;
    CffTop t;
    Private single;
    uint32_t units_per_em;
};

int open_glyphs(const unsigned char *prog, uint64_t len, Glyphs *g) {
    memset(g, 0, sizeof *g);
    g->units_per_em = 1000;
    uint32_t head_off = 0, head_len = 0, upem = 0;
    if (prog && len >= 12 && memcmp(prog, "OTTO", 4) == 0 &&
        ttf_find_table(prog, len, "head", &head_off, &head_len) && head_len >= 20)
        upem = (uint32_t)prog[head_off + 18] << 8 | prog[head_off + 19];
    if (!cff_open(prog, len, &g->f)) return 0;
    const unsigned char *d = g->f.data;
    CffIndex names, top, strings;
    uint64_t tb, te;
    if (!cff_index_at(d, g->f.len, d[2], &names) || !cff_index_at(d, g->f.len, names.end, &top) ||
        !cff_index_at(d, g->f.len, top.end, &strings) ||
        !cff_index_at(d, g->f.len, strings.end, &g->gsubrs) ||
        !cff_index_item(d, &top, 0, &tb, &te))
        return 0;
    if (!cff_read_top(d + tb, te - tb, &g->t) || g->t.charstrings < 0 ||
        !cff_index_at(d, g->f.len, (uint64_t)g->t.charstrings, &g->cs))
        return 0;
    if (upem >= 16 && upem <= 16384)
        g->units_per_em = upem;
    else if (g->t.matrix0 > 0)
        g->units_per_em = (uint32_t)lround(1 / g->t.matrix0);
    if (g->t.cid) {
        if (g->t.fdarray < 0 || !cff_index_at(d, g->f.len, (uint64_t)g->t.fdarray, &g->fdarray))
            return 0;
    } else if (g->t.priv_off >= 0) {
        read_private(d, g->f.len, (uint64_t)g->t.priv_size, (uint64_t)g->t.priv_off, &g->single);
    }
    return 1;
}

// Glyph gid's advance (1), with its charstring's run in *r and the Private
// DICT in *pd; 0 when it cannot be read.
int glyph_advance(const Glyphs *g, uint32_t gid, Run *r, Private *pd, double *adv) {
    const unsigned char *d = g->f.data;
    uint64_t b, e;
    if (!cff_index_item(d, &g->cs, gid, &b, &e)) return 0;
    *pd = g->single;
    if (g->t.cid) {
        int fd = fd_of(d, g->f.len, (uint64_t)g->t.fdselect, g->cs.count, gid);
        uint64_t fb, fe;
        if (fd < 0 || !cff_index_item(d, &g->fdarray, (uint32_t)fd, &fb, &fe)) return 0;
        CffTop ft;
        if (!cff_read_top(d + fb, fe - fb, &ft) || ft.priv_off < 0 ||
            !read_private(d, g->f.len, (uint64_t)ft.priv_size, (uint64_t)ft.priv_off, pd))
            return 0;
    }
    memset(r, 0, sizeof *r);
    r->d = d;
    r->gsubrs = &g->gsubrs;
    r->lsubrs = &pd->subrs;
    int extra = 0;
    if (run(r, b, e, &extra) != 1) return 0;
    if (!extra) r->first_len = 0;  // no width operand
    *adv = extra ? pd->nominal_w + r->stack[0] : pd->default_w;
    return 1;
}

// Writes integer v over the len bytes at p in the Type 2 charstring number
// encoding of that length (dict: the DICT encoding, whose five bytes hold
// an integer, not a 16.16 one); 0 when v needs another length.
int put_int(unsigned char *p, int len, int64_t v, int dict = 0) {
    int64_t m = v < 0 ? -v : v;
    if (len == 1 && m <= 107) {
        p[0] = (unsigned char)(v + 139);
    } else if (len == 2 && m >= 108 && m <= 1131) {
        p[0] = (unsigned char)((m - 108) / 256 + (v > 0 ? 247 : 251));
        p[1] = (unsigned char)((m - 108) % 256);
    } else if (len == 3 && v >= -32768 && v <= 32767) {
        p[1] = (unsigned char)((uint16_t)v >> 8);
        p[2] = (unsigned char)((uint16_t)v & 0xFF);
    } else if (len == 5 && dict) {
        uint32_t x = (uint32_t)(int32_t)v;
        p[1] = (unsigned char)(x >> 24);
        p[2] = (unsigned char)(x >> 16);
        p[3] = (unsigned char)(x >> 8);
        p[4] = (unsigned char)x;
    } else if (len == 5 && m < 32768) {
        uint32_t x = (uint32_t)(int32_t)(v * 65536);
        p[1] = (unsigned char)(x >> 24);
        p[2] = (unsigned char)(x >> 16);
        p[3] = (unsigned char)(x >> 8);
        p[4] = (unsigned char)x;
    } else {
        return 0;
    }
    return 1;
}

}  // namespace

int cff_advances(const unsigned char *prog, uint64_t len, const uint32_t *gids, uint32_t n,
                 double *adv, uint32_t *units_per_em) {
    for (uint32_t i = 0; i < n; i++) adv[i] = NAN;
    *units_per_em = 1000;
    Glyphs g;
    if (!open_glyphs(prog, len, &g)) return -1;
    *units_per_em = g.units_per_em;
    int found = 0;
    for (uint32_t i = 0; i < n; i++) {
        Run r;
        Private pd;
        double a;
        if (!glyph_advance(&g, gids[i], &r, &pd, &a)) continue;
        adv[i] = a;
        found++;
    }
    return found;
}

int cff_set_advances(unsigned char *prog, uint64_t len, const double *from, const double *to,
                     uint32_t n, unsigned char *done) {
    Glyphs g;
    if (!open_glyphs(prog, len, &g)) return -1;
    for (uint32_t k = 0; k < n; k++) done[k] = 0;
    if (g.units_per_em != 1000) return 0;
    for (uint32_t k = 0; k < n; k++) done[k] = !isnan(to[k]);
    unsigned char *d = (unsigned char *)g.f.data;  // within prog
    int changed = 0;
    int64_t by_default = -1;  // the k whose glyphs take defaultWidthX
    for (uint32_t gid = 0; gid < g.cs.count; gid++) {
        Run r;
        Private pd;
        double a;
        if (!glyph_advance(&g, gid, &r, &pd, &a)) continue;
        for (uint32_t k = 0; k < n; k++) {
            if (a != from[k] || isnan(to[k])) continue;
            if (r.first_len == 0 && !g.t.cid) {
                // defaultWidthX, the single Private DICT's, set below.
                if (by_default >= 0 && by_default != k) done[k] = done[by_default] = 0;
                by_default = k;
                continue;
            }
            double op = to[k] - pd.nominal_w;
            int ok = r.first_len > 0 && r.first_at > 0 && op == floor(op) &&
                put_int(d + r.first_at, r.first_len, (int64_t)op);
            if (ok)
                changed++;
            else
                done[k] = 0;
        }
    }
    if (by_default >= 0 && done[by_default]) {
        double v = to[by_default];
        if (g.single.default_len > 0 && v == floor(v) &&
            put_int(d + g.single.default_at, g.single.default_len, (int64_t)v, 1))
            changed++;
        else
            done[by_default] = 0;
    }
    return changed;
}
