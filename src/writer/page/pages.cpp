// Page wrapping. The new page starts at the origin and has no /Rotate: the
// form's /Matrix undoes the input page's rotation, and a translation moves
// the box's lower-left corner to the origin. The input page's resources
// travel with the form; the new page's own resources hold only the form and
// a DefaultRGB colour space.
#include "writer/page/pages.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/error.h"
#include "base/mem.h"
#include "base/numfmt.h"
#include "codec/deflate.h"
#include "content/rewrite.h"
#include "reader/objaccess.h"
#include "reader/scan.h"
#include "reader/stream.h"
#include "writer/page/transform.h"
#include "writer/carry/content_mend.h"
#include "writer/collect/page_content.h"
#include "writer/collect/renumber.h"
#include "writer/collect/text_changes.h"
#include "writer/page/group.h"
#include "writer/page/resources.h"

// ---------------------------------------------------------------------------
// Geometry
//
// The form draws the input page in its own coordinates, clipped to its box
// (llx lly urx ury). Its /Matrix turns the page by the input's /Rotate and
// the content stream's translation moves the box's lower-left corner, as
// the page is seen, to the origin: the new page is exactly the box's extent,
// urx - llx by ury - lly (turned for 90 and 270), and shows what a viewer
// shows of the input page (transform.cpp says where each point lands).

// The page's own TrimBox, BleedBox and ArtBox (boxes that are not
// inherited), moved and turned with the content and clipped to the new
// page, as dictionary entries; a box that leaves no area on the new page is
// dropped.
static void extra_boxes(const Doc *doc, const PageEntries *pe, const PageXform *g, char *out,
                        size_t cap) {
    size_t used = 0;
    out[0] = 0;
    for (int key = kPgTrimBox; key <= kPgArtBox; key++) {
        const char *name = kPageKeys[key];
        PageBox b;
        if (!(pe->found >> key & 1) || !page_box_value(doc, pe->buf, &pe->v[key], &b)) continue;
        double in[4] = {b.llx, b.lly, b.urx, b.ury}, c[4];
        xf_rect(g, in, c);
        if (c[0] < 0) c[0] = 0;
        if (c[1] < 0) c[1] = 0;
        if (c[2] > g->w) c[2] = g->w;
        if (c[3] > g->h) c[3] = g->h;
        if (!(c[2] > c[0] && c[3] > c[1])) continue;
        char t[4][64];
        for (int k = 0; k < 4; k++) fmt_f(t[k], c[k]);
        int n =
            snprintf(out + used, cap - used, " /%s [%s %s %s %s]", name, t[0], t[1], t[2], t[3]);
        if (n < 0 || (size_t)n >= cap - used) {
            out[used] = 0;
            return;
        }
        used += (size_t)n;
    }
}

// ---------------------------------------------------------------------------
// The form's data

// The stream of an array [from, to) (its "[" at from) of one element that
// names a stream: the content is that stream's alone.
static const ObjEntry *only_element(const Doc *doc, const unsigned char *t, int64_t from,
                                    int64_t to) {
    Lexer lx;
    lex_init(&lx, t, from + 1, to, kLexObjects);
    Value v, end;
    if (value_next(&lx, &v) != kValRef || v.num <= 0) return nullptr;
    if (value_next(&lx, &end) == kTokEnd || end.type != kTokArrayClose) return nullptr;
    const ObjEntry *e = doc_find(doc, v.num);
    return e && e->has_stream ? e : nullptr;
}

// The input stream that is the page's content, when /Contents names one
// stream or an array of that one stream (TeX writes every page so), not a
// stream written as the value.
static const ObjEntry *single_stream(const Doc *doc, const PageEntries *pe) {
    if (!pe->has_dict || !(pe->found >> kPgContents & 1)) return nullptr;
    const Value &v = pe->v[kPgContents];
    if (v.type == kTokArrayOpen) return only_element(doc, pe->buf, v.start, v.end);
    if (v.type != kValRef || v.num <= 0) return nullptr;
    const ObjEntry *e = doc_find(doc, v.num);
    if (e && e->has_stream) return e;
    Span sp;
    Value a;
    if (!e || !resolve_value(doc, pe->buf, &v, &sp, &a) || a.type != kTokArrayOpen) return nullptr;
    return only_element(doc, sp.buf, a.start, a.end);
}

// What the form holds: the input stream's own bytes when the content is
// that stream's, unchanged, and they decode to it whole; otherwise the
// content compressed (or, where compressing fails, as it is).
struct FormData {
    const unsigned char *data;
    uint64_t len;
    int flate;
    unsigned char *owned;
};

static void form_data(const Doc *doc, const ObjEntry *stream, const unsigned char *content,
                      int64_t clen, FormData *f) {
    f->data = content;
    f->len = clen > 0 ? (uint64_t)clen : 0;
    f->flate = 0;
    f->owned = nullptr;
    if (clen <= 0) return;
    if (stream) {
        int64_t n = stream_flate_copy(stream, doc->data, doc->len, content, clen);
        if (n >= 0) {
            f->data = doc->data + stream->data_start;
            f->len = (uint64_t)n;
            f->flate = 1;
            return;
        }
    }
    unsigned char *z;
    uint64_t zlen;
    if (qv_deflate_chain(content, (uint64_t)clen, kDeflateWriteChain, &z, &zlen) != 0) return;
    f->data = f->owned = z;
    f->len = zlen;
    f->flate = 1;
}

// Encoded content from this size on is first decoded through a window: a
// page that needs no change is then copied without its content ever being
// held whole, so that memory stays near the input's and the output's size
// (content commonly decodes to 3 to 40 times its encoded size).
static const int64_t kSurveyFrom = 256 << 10;

// A large page's stream copied as it is when decoding it through a window
// shows that the content needs no change: it shows no text in a redirected
// font (the page's fonts say so) and holds neither byte of the k and K
// operators or the names DeviceCMYK and CMYK. 1 with fd set, 0 when the
// page is to be read as usual.
static int surveyed_copy(const PageWrite *pw, const PageEntries *pe, FormData *fd) {
    const Doc *doc = pw->doc;
    if (pw->kept && pw->kept->buf.data) return 0;
    const ObjEntry *stream = single_stream(doc, pe);
    if (!stream || stream->data_end - stream->data_start < kSurveyFrom) return 0;
    if (content_needs_rewrite(pw->fonts, pw->plan->infos, pw->plan->ninfos)) return 0;
    // Whether the content of a page without resources selects a font decides
    // what the resources of its form hold: such a page is copied so only
    // where its content has no byte T (no text operator at all), and read
    // whole otherwise.
    const char *stops = pw->res->p ? kMendBytes : kMendBytesOrText;
    int64_t n = stream_survey_copy(stream, doc->data, doc->len, stops, pw->decode_left);
    if (n < 0) return 0;
    fd->data = doc->data + stream->data_start;
    fd->len = (uint64_t)n;
    fd->flate = 1;
    fd->owned = nullptr;
    return 1;
}

// The page's content read, recoloured and re-encoded as it needs, and what
// the form holds of it (fd; *recoloured and *rewritten are the caller's to
// free after fd is written). 0, or -1 with the message set.
static int read_content(const PageWrite *pw, const PageEntries *pe_in, int64_t page_no,
                        FormData *fd_out, int *uses_out, unsigned char **recoloured_out,
                        unsigned char **rewritten_out) {
    const Doc *doc = pw->doc;
    const CarryPlan *plan = pw->plan;
    const KeptContent *kept = pw->kept;
    Buf *scratch = pw->scratch, *joined = pw->joined;
    uint64_t *decode_left = pw->decode_left;
    const PageEntries &pe = *pe_in;
    const unsigned char *content;
    int64_t clen;
    // Kept content spends what decoding it spent; a budget too small for
    // that decodes again, to fail as decoding fails.
    if (kept && kept->buf.data && kept->spent <= *decode_left) {
        *decode_left -= kept->spent;
        content = kept->buf.data;
        clen = (int64_t)kept->buf.len;
    } else if (page_entries_content(doc, &pe, page_no, scratch, joined, &content, &clen,
                                    decode_left) < 0) {
        return -1;
    }
    int64_t nlen = 0;
    // DeviceCMYK operands renamed before the text is re-encoded: the glyph
    // indices that re-encoding writes into strings are bytes that look like
    // anything.
    int uses_cmyk = 0;
    unsigned char *recoloured = mend_content(content, clen, &uses_cmyk, &nlen);
    if (recoloured) {
        content = recoloured;
        clen = nlen;
    }
    // Content that needs no rewriting for its fonts is the rewriter's
    // copy of itself; so is content whose re-encoding changed no byte.
    unsigned char *rewritten = nullptr;
    if (content_needs_rewrite(pw->fonts, plan->infos, plan->ninfos)) {
        rewritten = rewrite_content(content, clen, pw->fonts, plan->infos, plan->ninfos,
                                    plan->glyphs, &nlen);
        // Copied as it is, text in a redirected font would show the embedded
        // font's glyphs of its one-byte codes.
        if (!rewritten) {
            free(recoloured);
            set_error("page %ld: out of memory re-encoding its text", (long)page_no);
            return -1;
        }
        if (nlen == clen && memcmp(rewritten, content, (size_t)clen) == 0) {
            free(rewritten);
            rewritten = nullptr;
        }
    }
    if (rewritten) {
        content = rewritten;
        clen = nlen;
        // The decoded content is not needed once rewritten: without it the
        // page takes two copies of its content at a time, not three.
        if (scratch->cap > kReleaseAbove) buf_free(scratch);
        if (joined->cap > kReleaseAbove) buf_free(joined);
        free(recoloured);
        recoloured = nullptr;
    }

    // Content that neither pass changed is the input's: its stream is copied
    // as it is encoded where it decodes to it whole.
    FormData fd;
    form_data(doc, recoloured || rewritten ? nullptr : single_stream(doc, &pe), content, clen, &fd);

    *fd_out = fd;
    *uses_out = uses_cmyk;
    *recoloured_out = recoloured;
    *rewritten_out = rewritten;
    return 0;
}

// ---------------------------------------------------------------------------
// The three objects

int write_page(Out *o, const PageWrite *pw) {
    const Doc *doc = pw->doc;
    const CarryPlan *plan = pw->plan;
    const int32_t i = pw->i;
    const PageInfo *pi = &doc->pages.items[i];
    int64_t page_no = (int64_t)i + 1;
    const ObjEntry *e = doc_find(doc, pi->num);
    if (!e) {
        set_error("page object %ld missing", (long)pi->num);
        return -1;
    }

    PageEntries pe;
    page_entries(doc, e, &pe);
    int64_t own = pe.found >> kPgRotate & 1 ? rotate_value(pe.buf, &pe.v[kPgRotate]) : -1;
    int64_t rot = page_rotation(pi, own);

    FormData fd;
    int uses_cmyk = 0;
    unsigned char *recoloured = nullptr, *rewritten = nullptr;
    if (!surveyed_copy(pw, &pe, &fd) &&
        read_content(pw, &pe, page_no, &fd, &uses_cmyk, &recoloured, &rewritten) != 0)
        return -1;
    FreeOnExit<unsigned char> free_fd(fd.owned), free_recoloured(recoloured),
        free_rewritten(rewritten);

    PageXform g;
    xf_make(pi, rot, &g);
    char A[64], B[64], Cc[64], D[64], W[64], H[64], TX[64], TY[64], L[64];
    fmt_f(A, pi->llx);
    fmt_f(B, pi->lly);
    fmt_f(Cc, pi->urx);
    fmt_f(D, pi->ury);
    fmt_f(L, (double)fd.len);
    fmt_f(W, g.w);
    fmt_f(H, g.h);
    fmt_f(TX, g.tx);
    fmt_f(TY, g.ty);
    char matrix[160] = "";
    if (rot == 90)
        snprintf(matrix, sizeof matrix, " /Matrix [0 -1 1 0 0 %s]", Cc);
    else if (rot == 180)
        snprintf(matrix, sizeof matrix, " /Matrix [-1 0 0 -1 %s %s]", Cc, D);
    else if (rot == 270)
        snprintf(matrix, sizeof matrix, " /Matrix [0 1 -1 0 %s 0]", D);
    char boxes[3 * 300] = "";
    extra_boxes(doc, &pe, &g, boxes, sizeof boxes);

    const int64_t pg = layout_page(i), form = layout_page_form(i), draw = layout_page_content(i);
    char cmyk[64];
    page_default_cmyk(plan, uses_cmyk, cmyk, sizeof cmyk);
    out_begin_obj(o, pg);
    out_fmt(o, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s]%s", W, H, boxes);
    if (pw->annots && pw->annots->data && pw->annots->len)
        remap_refs_out(o, pw->annots->data, (int64_t)pw->annots->len, &plan->map, plan->null_num);
    const unsigned char *group;
    int64_t group_len;
    if (plan->validity && plan->validity->level >= 2 && page_group(doc, &pe, &group, &group_len))
        write_page_group(o, plan, group, group_len);
    out_fmt(
        o,
        " /Contents %ld 0 R /Resources << /ColorSpace << /DefaultRGB [ /ICCBased %ld 0 R ]%s >> "
        "/XObject << /P%ld %ld 0 R >> >> >>\nendobj\n",
        (long)draw, (long)pw->layout->icc, cmyk, (long)i, (long)form);

    out_begin_obj(o, form);
    out_fmt(o, "<< /Type /XObject /Subtype /Form /BBox [%s %s %s %s]%s%s /Length %s", A, B, Cc,
            D, matrix, fd.flate ? " /Filter /FlateDecode" : "", L);
    write_page_resources(o, plan, pw->res, uses_cmyk);
    out_str(o, " >> stream\n");
    if (fd.len > 0) out_data(o, fd.data, fd.len);
    out_str(o, "\nendstream\nendobj\n");

    char line[256];
    int n = snprintf(line, sizeof line, "q 1 0 0 1 %s %s cm /P%ld Do Q\n", TX, TY, (long)i);
    out_begin_obj(o, draw);
    out_fmt(o, "<< /Length %d >>\nstream\n", n);
    out_bytes(o, line, (uint64_t)n);
    out_str(o, "\nendstream\nendobj\n");
    return 0;
}
