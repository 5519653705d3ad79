// A kept simple font's dictionary against its program.
//
// Widths (ISO 19005-1 6.3.6, ISO 19005-2 6.2.11.5): the advance /Widths
// gives a code and the one its glyph has in the program agree within one
// unit of 1/1000 em. A reader places each glyph by the /Widths entry of its
// code and a renderer draws it with the program's outline: where the two
// disagree by a fraction of a unit (rounding by the producer) or a few units
// (a program re-hinted or substituted after the widths were written), the
// program's advance is what the glyph was drawn for. Such an entry becomes
// the program's; one a unit away exactly from a Type 1 or bare CFF charstring's
// is moved a hundredth of a unit nearer (width_mend); every other entry, /FirstChar and the codes outside /Widths stay
// as they are.
//
// Encoding: WinAnsiEncoding names code 173 hyphen, as it does code 45 (ISO
// 32000-1 D.2), but some readers and validators take it for sfthyphen, a
// glyph that Type 1 and CFF programs seldom hold. A Type 1 or CFF font that
// shows code 173 through /WinAnsiEncoding gets an encoding dictionary that
// says so: << /BaseEncoding /WinAnsiEncoding /Differences [173 /hyphen] >>
// (an encoding dictionary over WinAnsiEncoding whose /Differences leave code
// 173 to it gets 173 /hyphen after its own).
// A bare CFF program's built-in encoding may give code 0 a glyph (Acrobat's
// Type 1C subsets of TeX's symbol fonts do), which fontTools and the
// validators built on it take for no code and show as .notdef: a font
// without /Encoding gets << /Differences [0 /name] >>, the glyph its
// program shows (the built-in encoding stays the base of the others).
#include "writer/fonts/kept_dict.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "base/numfmt.h"
#include "font/cff.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "writer/fonts/kept_cff_program.h"
#include "writer/fonts/kept_fonts.h"

double width_mend(double a, double w, int charstrings) {
    if (isnan(a)) return NAN;
    double d = fabs(a - w);
    if (d > 1) return lround(a * 1000) / 1000.0;
    if (charstrings && d >= 0.99) return w + (a > w ? 0.01 : -0.01);
    return NAN;
}

// The entry code c's /Widths entry w becomes, NAN when it stays.
static double mended_width(const FontMap *m, int c, double w) {
    return code_bit(m->notdef, c) ? NAN
                                  : width_mend(m->w_prog[c], w, m->charstring_widths);
}

double entry_number(const unsigned char *buf, const Value &v) {
    if (v.type != kTokInt && v.type != kTokReal) return NAN;
    Lexer lx;
    Token t;
    lex_init(&lx, buf, v.start, v.end, kLexObjects);
    lex_next(&lx, &t);
    return tok_real(buf, &t);
}

// The /Widths array (v[1], with /FirstChar v[0]): *first and the array a
// read in *as; 0 when there is none.
static int widths_array(const Doc *doc, const Span &s, const Value *v, int64_t *first, Span *as,
                        Value *a) {
    if (v[0].type != kTokInt) return 0;
    Lexer fl;
    Token ft;
    lex_init(&fl, s.buf, v[0].start, v[0].end, kLexObjects);
    lex_next(&fl, &ft);
    *first = tok_int(s.buf, &ft);
    return resolve_value(doc, s.buf, &v[1], as, a) && a->type == kTokArrayOpen;
}

// Each code's /Widths entry into w (NAN for codes it leaves out).
static void dict_widths(const Doc *doc, const Span &s, const Value *v, double w[256]) {
    for (int c = 0; c < 256; c++) w[c] = NAN;
    int64_t code;
    Span as;
    Value a, x;
    if (!widths_array(doc, s, v, &code, &as, &a)) return;
    Lexer lx;
    lex_init(&lx, as.buf, a.start + 1, a.end, kLexObjects);
    for (; value_next(&lx, &x) != kTokEnd && x.type != kTokArrayClose; code++)
        if (code >= 0 && code <= 255) w[code] = entry_number(as.buf, x);
}

// The /Widths array with the program's advances where they differ, into
// out; 0 when none differs (out is left empty). Codes of `agree` are left
// as they are (their glyphs' advances were set to their entries).
static int mended_widths(const Doc *doc, const FontMap *m, const Span &s, const Value *v,
                         const unsigned char *agree, Buf *out) {
    int64_t first;
    Span as;
    Value a;
    if (!widths_array(doc, s, v, &first, &as, &a)) return 0;
    // One pass to find a difference, a second to write the array.
    for (int pass = 0; pass < 2; pass++) {
        Lexer lx;
        lex_init(&lx, as.buf, a.start + 1, a.end, kLexObjects);
        Value x;
        int64_t code = first;
        int any = 0;
        if (pass == 1) buf_str(out, "[");
        while (value_next(&lx, &x) != kTokEnd && x.type != kTokArrayClose) {
            double w = entry_number(as.buf, x);
            double to = code >= 0 && code <= 255 && !isnan(w) && w != 0 && !code_bit(agree, (int)code)
                ? mended_width(m, (int)code, w)
                : NAN;
            int fix = !isnan(to);
            any |= fix;
            if (pass == 1) {
                char num[64];
                if (fix) fmt_f(num, to);
                buf_str(out, code > first ? " " : "");
                if (fix)
                    buf_str(out, num);
                else
                    buf_bytes(out, as.buf + x.start, (uint64_t)(x.end - x.start));
            }
            code++;
        }
        if (!any) return 0;
    }
    buf_str(out, "]");
    return 1;
}

// For a font without /Encoding whose bare CFF program's built-in encoding
// gives code 0 a glyph: the encoding text that names it, into out (a
// name of regular characters only); 0 when there is none.
static int code0_encoding(const Doc *doc, const FontMap *m, char out[128]) {
    if (m->prog_kind != kProgCff || !m->charstring_widths || !code_bit(m->defined, 0) ||
        code_bit(m->notdef, 0))
        return 0;
    const ObjEntry *e = doc_find(doc, m->prog_obj);
    if (!e || !e->has_stream) return 0;
    Buf scratch = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_scratch(scratch.data);
    int64_t n = 0;
    const unsigned char *prog = decoded_stream(e, doc->data, doc->len, &scratch, &n);
    CffFont cff;
    GlyphName names[256];
    uint16_t gids[256];
    if (!prog || n <= 0 || !cff_open(prog, (uint64_t)n, &cff) ||
        cff_builtin_encoding(&cff, names, gids) <= 0 || !names[0].p || names[0].len == 0 ||
        names[0].len > 64 || gids[0] == 0)
        return 0;
    for (uint32_t i = 0; i < names[0].len; i++) {
        unsigned char c = (unsigned char)names[0].p[i];
        if (c <= ' ' || c >= 127 || strchr("()<>[]{}/%#", c)) return 0;
    }
    snprintf(out, 128, " /Encoding << /Differences [0 /%.*s] >>", (int)names[0].len, names[0].p);
    return 1;
}

// For an /Encoding value e (read in buf) that is a dictionary over
// WinAnsiEncoding whose /Differences leave code 173 to it: the dictionary
// with 173 /hyphen added, into out; 0 for another value.
static int winansi_dict_173(const Doc *doc, const unsigned char *buf, const Value &e, Buf *out) {
    Span es, ds;
    Value d, keys[2];
    if (!resolve_value(doc, buf, &e, &es, &d) || d.type != kTokDictOpen) return 0;
    static const char *const names[] = {"BaseEncoding", "Differences"};
    uint32_t found = dict_get_keys(es.buf, d.start, d.end, names, 2, keys);
    Value diffs;
    if (!(found & 1) || !value_is_name(es.buf, &keys[0], "WinAnsiEncoding")) return 0;
    int64_t from = 0, to = 0;
    if (found & 2) {
        if (!resolve_value(doc, es.buf, &keys[1], &ds, &diffs) || diffs.type != kTokArrayOpen)
            return 0;
        // A code the array names: an integer sets it, each name takes the next.
        Lexer lx;
        lex_init(&lx, ds.buf, diffs.start + 1, diffs.end, kLexObjects);
        Token t;
        int64_t code = -1;
        while (lex_next(&lx, &t) != kTokEnd && t.type != kTokArrayClose) {
            if (t.type == kTokInt) code = tok_int(ds.buf, &t);
            else if (t.type == kTokName && code++ == 173) return 0;
        }
        from = diffs.start + 1;
        to = diffs.end - 1;
    }
    buf_str(out, "<< /BaseEncoding /WinAnsiEncoding /Differences [");
    if (to > from) {
        buf_bytes(out, ds.buf + from, (uint64_t)(to - from));
        buf_str(out, " ");
    }
    buf_str(out, "173 /hyphen] >>");
    return 1;
}

int kept_font_dict(CarryPlan *p, const FontInfo *f) {
    const Doc *doc = p->doc;
    const FontMap *m = f->map;
    if (!m || !m->prog_ok || f->kind != kFontSimple) return 0;
    const ObjEntry *e = doc_find(doc, f->obj);
    Span s;
    if (!e || !obj_value_span(doc, e, &s)) return 0;
    static const char *const keys[] = {"FirstChar", "Widths", "Encoding", "FontDescriptor"};
    Value v[4];
    uint32_t found = dict_get_keys(s.buf, s.from, s.to, keys, 4, v);
    // A bare CFF program whose advances are one unit off the /Widths takes
    // the entries' advances where it can, and one with a damaged charset
    // the names its glyphs were read by.
    unsigned char agree[32] = {0};
    if (m->charstring_widths && m->prog_kind == kProgCff &&
        ((found & 3) == 3 || m->charset_renamed)) {
        double w[256];
        dict_widths(doc, s, v, w);
        if (kept_cff_program(p, m, (found & 3) == 3 ? w : nullptr, agree) < 0) return -1;
    }
    Buf widths = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_widths(widths.data);
    int new_widths = (found & 3) == 3 && mended_widths(doc, m, s, v, agree, &widths);
    if (new_widths && !widths.data) return -1;
    int shows_173 = (found & 4) && m->prog_kind != kProgTrueType && code_bit(m->defined, 173) &&
        !code_bit(m->notdef, 173);
    Buf enc = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_enc(enc.data);
    static const char kEncoding[] = "<< /BaseEncoding /WinAnsiEncoding /Differences [173 /hyphen] >>";
    if (shows_173 && value_is_name(s.buf, &v[2], "WinAnsiEncoding"))
        buf_str(&enc, kEncoding);
    else if (shows_173 && winansi_dict_173(doc, s.buf, v[2], &enc) && !enc.data)
        return -1;
    int new_encoding = enc.len > 0;
    // A descriptor within the font's dictionary is mended in it.
    unsigned char *desc = nullptr;
    int64_t desc_len = 0;
    FreeOnExit<unsigned char> free_desc(desc);
    int new_desc = 0;
    if ((found & 8) && v[3].type == kTokDictOpen) {
        new_desc = kept_inline_descriptor(doc, m, Span{s.buf, v[3].start, v[3].end}, &desc,
                                          &desc_len);
        if (new_desc < 0) return -1;
    }
    // A CFF program's built-in encoding may give code 0 a glyph, which
    // readers that take code 0 for "no code" (fontTools among them) show
    // as .notdef: the dictionary says so itself.
    char code0[128];
    int new_code0 = !(found & 4) && code0_encoding(doc, m, code0);
    // Just after the dictionary's "<<".
    Value open = {s.from, s.from, 0, nullptr, 0};
    while (open.start + 1 < s.to && !(s.buf[open.start] == '<' && s.buf[open.start + 1] == '<'))
        open.start++;
    open.start += 2;
    open.end = open.start;
    if (!new_widths && !new_encoding && !new_desc && !new_code0) return 0;
    // The dictionary with the new values in the places of the old (or of
    // the references to them), in the order they stand.
    struct Put {
        const Value *old;
        const void *text;
        uint64_t len;
    } puts[4];
    int n = 0;
    if (new_widths) puts[n++] = Put{&v[1], widths.data, widths.len};
    if (new_encoding) puts[n++] = Put{&v[2], enc.data, enc.len};
    if (new_desc) puts[n++] = Put{&v[3], desc, (uint64_t)desc_len};
    if (new_code0) puts[n++] = Put{&open, code0, strlen(code0)};
    for (int i = 1; i < n; i++)
        for (int k = i; k > 0 && puts[k].old->start < puts[k - 1].old->start; k--) {
            Put x = puts[k];
            puts[k] = puts[k - 1];
            puts[k - 1] = x;
        }
    Buf t = {nullptr, 0, 0};
    int64_t at = s.from;
    for (int k = 0; k < n; k++) {
        buf_bytes(&t, s.buf + at, (uint64_t)(puts[k].old->start - at));
        buf_bytes(&t, puts[k].text, puts[k].len);
        at = puts[k].old->end;
    }
    buf_bytes(&t, s.buf + at, (uint64_t)(s.to - at));
    if (!t.data) return -1;
    return carry_set_text(p, f->obj, t.data, (int64_t)t.len);
}
