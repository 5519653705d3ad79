// Page wrapping. The new page starts at the origin and has no /Rotate: the
// form's /Matrix undoes the input page's rotation, and a translation moves
// the box's lower-left corner to the origin. The input page's resources
// travel with the form; the new page's own resources hold only the form and
// a DefaultRGB colour space.
#include "writer/pages.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/error.h"
#include "font/rewrite.h"
#include "reader/scan.h"
#include "reader/stream.h"

// ---------------------------------------------------------------------------
// Font resources

// A resource name runs over every regular byte: a font listed as /F1.0 must
// be found again when the content selects it, or its text would be shown in
// the embedded font without being re-encoded.
static int64_t name_end(const unsigned char *t, int64_t len, int64_t i) {
    while (i < len && is_pdf_regular(t[i])) i++;
    return i;
}

// Entries "/name N G R" in [a, b).
static void read_font_entries(const unsigned char *t, int64_t a, int64_t b, FontResList *list) {
    int64_t p = a;
    while (p < b) {
        if (t[p] != '/') {
            p++;
            continue;
        }
        int64_t q = name_end(t, b, p + 1);
        int64_t L = q - (p + 1);
        int64_t r = q;
        int64_t n = parse_int_at(t, b, &r);
        if (n < 0) {
            p = q;
            continue;
        }
        r = skip_ws(t, r, b);
        if (r < b && is_digit_c(t[r])) {
            parse_int_at(t, b, &r);
            r = skip_ws(t, r, b);
        }
        if (r < b && t[r] == 'R' && (r + 1 >= b || !is_alnum_c(t[r + 1]))) {
            if (L >= 1 && L <= 63 && n > 0) {
                char name[64];
                memcpy(name, t + p + 1, (size_t)L);
                name[L] = 0;
                if (!fontreslist_push(list, name, n)) return;
            }
            p = r + 1;
            continue;
        }
        p = q;
    }
}

// The end of the dictionary at k, or len when the text ends first.
static int64_t extent_or_end(const unsigned char *t, int64_t len, int64_t k) {
    int64_t e = dict_extent(t, len, k);
    return e < 0 ? len : e;
}

void page_font_list(const Doc *doc, const unsigned char *t, int64_t len, FontResList *list) {
    int64_t i = 0;
    while (i < len) {
        if (t[i] != '/') {
            i++;
            continue;
        }
        int64_t j = name_end(t, len, i + 1);
        if (j - (i + 1) != 4 || memcmp(t + i + 1, "Font", 4) != 0) {
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        int64_t k = skip_ws(t, j, len);
        if (k + 1 < len && t[k] == '<' && t[k + 1] == '<') {
            int64_t e = extent_or_end(t, len, k);
            read_font_entries(t, k + 2, e, list);
            i = e;
            continue;
        }
        if (k < len && is_digit_c(t[k])) {
            int64_t p = k;
            int64_t n = parse_int_at(t, len, &p);
            p = skip_ws(t, p, len);
            if (p < len && is_digit_c(t[p])) {
                parse_int_at(t, len, &p);
                p = skip_ws(t, p, len);
            }
            const ObjEntry *fe = n > 0 && p < len && t[p] == 'R' ? doc_find(doc, n) : nullptr;
            const unsigned char *ft;
            int64_t fend;
            if (fe && obj_text(doc, fe, &ft, &fend))
                read_font_entries(ft, fe->in_objstm ? 0 : fe->dict_start, fend, list);
        }
        i = j;
    }
}

// ---------------------------------------------------------------------------
// Content

static int cannot_read(int64_t page_no) {
    set_error("page %ld: cannot read content stream", (long)page_no);
    return -1;
}

// The conversion's budget of decoded bytes is spent.
static int too_large(int64_t page_no) {
    set_error("page %ld: content stream too large to decode", (long)page_no);
    return -1;
}

// The page's stream e decoded within the budget; null with the message set.
static const unsigned char *content_stream(const Doc *doc, const ObjEntry *e, int64_t page_no,
                                           Buf *scratch, int64_t *n_bytes, uint64_t *decode_left,
                                           int *failure) {
    const unsigned char *s =
        decoded_stream_within(e, doc->data, doc->len, scratch, n_bytes, decode_left, failure);
    if (!s && *failure == kStreamTooLarge) too_large(page_no);
    return s;
}

// Appends the decoded streams of the array whose "[" is at v; the number of
// streams decoded. The streams are separated by a line feed: PDF treats the
// boundary between them as a token boundary, and joined back to back the
// last token of one would run into the first of the next.
// A stream too large for the budget ends the join with -1 and the message
// set: its page cannot be written whole.
static int64_t join_array(const Doc *doc, const unsigned char *t, int64_t v, int64_t to,
                          int64_t page_no, Buf *scratch, Buf *joined, uint64_t *want,
                          uint64_t *decode_left) {
    int64_t decoded = 0;
    int64_t p = v + 1;
    while (p < to && t[p] != ']') {
        if (!is_digit_c(t[p])) {
            p++;
            continue;
        }
        int64_t n = parse_int_at(t, to, &p);
        const ObjEntry *e = n > 0 ? doc_find(doc, n) : nullptr;
        p = skip_ws(t, p, to);
        if (p < to && is_digit_c(t[p])) {
            parse_int_at(t, to, &p);
            p = skip_ws(t, p, to);
        }
        if (p < to && t[p] == 'R') p = skip_ws(t, p + 1, to);
        if (!e) continue;
        scratch->len = 0;
        int64_t n_bytes = 0;
        int failure = 0;
        const unsigned char *s =
            content_stream(doc, e, page_no, scratch, &n_bytes, decode_left, &failure);
        if (!s && failure == kStreamTooLarge) return -1;
        if (!s) continue;
        if (decoded > 0) {
            buf_bytes(joined, "\n", 1);
            *want += 1;
        }
        buf_bytes(joined, s, (uint64_t)n_bytes);
        *want += (uint64_t)n_bytes;
        decoded++;
    }
    return decoded;
}

// The streams of the array at b joined into `joined`: 0, or -1 with the
// message set.
static int array_content(const Doc *doc, const unsigned char *at, int64_t b, int64_t to,
                         int64_t page_no, Buf *scratch, Buf *joined, const unsigned char **out,
                         int64_t *out_len, uint64_t *decode_left) {
    uint64_t want = 0;
    int64_t decoded = join_array(doc, at, b, to, page_no, scratch, joined, &want, decode_left);
    if (decoded < 0) return -1;
    if (decoded == 0) return cannot_read(page_no);
    if (!joined->data || joined->len != want) {
        set_error("page %ld: empty content", (long)page_no);
        return -1;
    }
    *out = joined->data;
    *out_len = (int64_t)joined->len;
    return 0;
}

int page_content(const Doc *doc, const ObjEntry *page, int64_t page_no, Buf *scratch, Buf *joined,
                 const unsigned char **out, int64_t *out_len, uint64_t *decode_left) {
    const unsigned char *t;
    int64_t from, to;
    if (!entry_dict_range(doc->data, doc->len, page, &t, &from, &to)) return cannot_read(page_no);
    int64_t k = find_name(t, to, from, to, "Contents");
    if (k < 0) {
        *out = (const unsigned char *)"";
        *out_len = 0;
        return 0;
    }
    int64_t v = skip_ws(t, k + 9, to);
    if (v >= to) return cannot_read(page_no);
    scratch->len = 0;
    joined->len = 0;
    if (scratch->data) scratch->data[0] = 0;
    if (joined->data) joined->data[0] = 0;

    if (is_digit_c(t[v])) {
        int64_t n = parse_int_at(t, to, &v);
        const ObjEntry *e = n > 0 ? doc_find(doc, n) : nullptr;
        if (!e) return cannot_read(page_no);
        if (e->has_stream) {
            int64_t n_bytes = 0;
            int failure = 0;
            const unsigned char *s =
                content_stream(doc, e, page_no, scratch, &n_bytes, decode_left, &failure);
            if (!s) return failure == kStreamTooLarge ? -1 : cannot_read(page_no);
            *out = s;
            *out_len = n_bytes;
            return 0;
        }
        // /Contents may name an array object as well as a stream.
        const unsigned char *at;
        int64_t afrom, ato;
        int64_t b;
        if (e->in_objstm) {
            if (!e->data) return cannot_read(page_no);
            at = e->data;
            afrom = 0;
            ato = e->len;
        } else {
            if (e->start < 0 || e->endobj <= 0) return cannot_read(page_no);
            at = doc->data;
            ato = e->endobj;
            afrom = obj_header_end(at, ato, e->start);
        }
        b = skip_ws(at, afrom, ato);
        if (b >= ato || at[b] != '[') return cannot_read(page_no);
        return array_content(doc, at, b, ato, page_no, scratch, joined, out, out_len, decode_left);
    }
    if (t[v] == '[')
        return array_content(doc, t, v, to, page_no, scratch, joined, out, out_len, decode_left);
    if (v + 1 < to && t[v] == '<' && t[v + 1] == '<') {
        int64_t kw = dict_stream_kw(t, to, v);
        if (kw < 0) return cannot_read(page_no);
        int64_t direct, ref;
        parse_length(t, to, v, kw, &direct, &ref);
        int64_t L = -1;
        if (direct >= 0)
            L = direct;
        else if (ref > 0)
            L = int_object(doc, ref);
        if (L < 0) return cannot_read(page_no);
        int64_t ds = kw + 6;
        if (ds < to) ds += (t[ds] == '\r' && ds + 1 < to && t[ds + 1] == '\n') ? 2 : 1;
        if (ds + L > to) return cannot_read(page_no);
        *out = t + ds;
        *out_len = L;
        return 0;
    }
    return cannot_read(page_no);
}

// ---------------------------------------------------------------------------
// The three objects

int write_page(Out *o, const Doc *doc, int32_t i, const ResText *res, const FontResList *fonts,
               const CarryPlan *plan, int64_t F, Buf *scratch, Buf *joined, uint64_t *decode_left) {
    const PageInfo *pi = &doc->pages.items[i];
    int64_t page_no = (int64_t)i + 1;
    const ObjEntry *e = doc_find(doc, pi->num);
    if (!e) {
        set_error("page object %ld missing", (long)pi->num);
        return -1;
    }

    int64_t rot = obj_rotate_own(doc->data, doc->len, e);
    if (rot < 0) rot = pi->rotate;
    rot = ((rot % 360) + 360) % 360;
    if (rot != 90 && rot != 180 && rot != 270) rot = 0;

    const unsigned char *content;
    int64_t clen;
    if (page_content(doc, e, page_no, scratch, joined, &content, &clen, decode_left) < 0) return -1;
    int64_t nlen = 0;
    unsigned char *rewritten = rewrite_content(content, clen, fonts, plan->infos, plan->ninfos,
                                               &plan->map, (int32_t)(F + 6), &nlen);
    if (rewritten) {
        content = rewritten;
        clen = nlen;
        // The decoded content is not needed once rewritten: without it the
        // page takes two copies of its content at a time, not three.
        if (scratch->cap > kReleaseAbove) buf_free(scratch);
        if (joined->cap > kReleaseAbove) buf_free(joined);
    }

    char A[64], B[64], Cc[64], D[64], W[64], H[64], TX[64], TY[64], L[64];
    fmt_f(A, pi->llx);
    fmt_f(B, pi->lly);
    fmt_f(Cc, pi->urx);
    fmt_f(D, pi->ury);
    fmt_f(L, (double)clen);
    double w = pi->urx, h = pi->ury, tx = -pi->llx, ty = -pi->lly;
    char matrix[160] = "";
    if (rot == 90) {
        w = pi->ury, h = pi->urx, tx = -pi->lly, ty = pi->llx;
        snprintf(matrix, sizeof matrix, " /Matrix [0 -1 1 0 0 %s]", Cc);
    } else if (rot == 180) {
        tx = pi->llx, ty = pi->lly;
        snprintf(matrix, sizeof matrix, " /Matrix [-1 0 0 -1 %s %s]", Cc, D);
    } else if (rot == 270) {
        w = pi->ury, h = pi->urx, tx = pi->lly, ty = -pi->llx;
        snprintf(matrix, sizeof matrix, " /Matrix [0 1 -1 0 %s 0]", D);
    }
    fmt_f(W, w);
    fmt_f(H, h);
    fmt_f(TX, tx);
    fmt_f(TY, ty);

    int64_t pg = 3 * (int64_t)i + 3;
    out_begin_obj(o, pg);
    out_fmt(o,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s] /Contents %ld 0 R /Resources "
            "<< /ColorSpace << /DefaultRGB [ /ICCBased %ld 0 R ] >> /XObject << /P%ld %ld 0 R "
            ">> >> >>\nendobj\n",
            W, H, (long)(pg + 2), (long)(F + 5), (long)i, (long)(pg + 1));

    out_begin_obj(o, pg + 1);
    out_fmt(o, "<< /Type /XObject /Subtype /Form /BBox [%s %s %s %s]%s /Length %s", A, B, Cc, D,
            matrix, L);
    if (res->p) {
        out_str(o, " /Resources ");
        remap_refs_out(o, res->p, res->len, &plan->map, plan->null_num);
    } else {
        out_fmt(o, " /Resources << /Font << /F1 %ld 0 R >> >>", (long)F);
    }
    out_str(o, " >> stream\n");
    if (clen > 0) out_bytes(o, content, (uint64_t)clen);
    out_str(o, "\nendstream\nendobj\n");
    free(rewritten);

    char line[256];
    int n = snprintf(line, sizeof line, "q 1 0 0 1 %s %s cm /P%ld Do Q\n", TX, TY, (long)i);
    out_begin_obj(o, pg + 2);
    out_fmt(o, "<< /Length %d >>\nstream\n", n);
    out_bytes(o, line, (uint64_t)n);
    out_str(o, "\nendstream\nendobj\n");
    return 0;
}
