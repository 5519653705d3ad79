// The map from a simple font's codes to the embedded font's glyphs.
//
// A code's characters come from the first source that gives them: the
// font's /ToUnicode CMap, else the glyph name its encoding selects (the
// /Differences of an /Encoding dictionary over its /BaseEncoding or the
// built-in encoding, a named /Encoding, the built-in encoding of the
// program or of Symbol and ZapfDingbats, StandardEncoding for Type 1 and
// WinAnsi for TrueType fonts). A code's advance is the font's /Widths entry
// for it, /MissingWidth outside /Widths, or the standard 14 font's metrics
// when there are no /Widths.
//
// The font program is read for its built-in encoding only when that
// encoding can matter: there is no named or base encoding, and some code
// the font defines has no /ToUnicode entry.
#include "font/fontmap.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "font/cff.h"
#include "font/encodings.h"
#include "font/prog_names.h"
#include "font/faces.h"
#include "font/fontmap_read.h"
#include "font/std14.h"
#include "font/tounicode.h"
#include "font/ttf.h"
#include "font/type1.h"
#include "reader/objaccess.h"
#include "reader/stream.h"

namespace {

// Font descriptor /Flags: the font uses symbols outside the standard Latin
// set (its codes then select glyphs by its own encoding).
const int64_t kFlagSymbolic = 4;

struct Work {
    SimpleEncoding enc;
    SimpleEncoding tu;  // the /ToUnicode entries, applied over enc
    EncodingDiff diffs[256];
    double widths[256];
    GlyphName builtin[256];
    uint16_t builtin_gids[256];
    uint16_t gid[SHOW_GLYPHS_MAX];
    uint32_t chars[SHOW_GLYPHS_MAX];
    float w_prog[256];
    unsigned char notdef[32];
};

// The font dictionary entries read here.
enum { kSubtype, kBaseFont, kEncoding, kFirstChar, kWidths, kDescriptor, kToUnicode, kKeys };

}  // namespace

// /Differences: a code, then the glyph names of that code and the ones
// after it; a later entry for a code replaces an earlier one.
static uint32_t read_differences(const Doc *doc, const Span &s, const Value &arr, Work *w) {
    Span as;
    Value a;
    if (!resolve_value(doc, s.buf, &arr, &as, &a) || a.type != kTokArrayOpen) return 0;
    GlyphName by_code[256];
    memset(by_code, 0, sizeof by_code);
    Lexer lx;
    lex_init(&lx, as.buf, a.start + 1, a.end, kLexObjects);
    Token t;
    int64_t code = -1;
    while (lex_next(&lx, &t) != kTokEnd && t.type != kTokArrayClose) {
        if (t.type == kTokInt) {
            code = tok_int(as.buf, &t);
        } else if (t.type == kTokName) {
            if (code >= 0 && code <= 255)
                by_code[code] = {(const char *)as.buf + t.body_start,
                                 (uint32_t)(t.body_end - t.body_start)};
            // Codes past 255 name nothing; the count stops there.
            if (code >= 0 && code <= 255) code++;
        }
    }
    uint32_t n = 0;
    for (int c = 0; c < 256; c++)
        if (by_code[c].p) w->diffs[n++] = {c, by_code[c]};
    return n;
}

// A named /Encoding, or an encoding dictionary's /BaseEncoding and
// /Differences.
static void read_encoding(const Doc *doc, const unsigned char *buf, const Value *v,
                          EncodingInput *in, Work *w) {
    Span s;
    Value r;
    if (!resolve_value(doc, buf, v, &s, &r)) return;
    GlyphName n;
    if (name_of(s.buf, &r, &n)) {
        in->base = base_encoding_by_name(n.p, n.len);
        return;
    }
    if (r.type != kTokDictOpen) return;
    Value be, diffs;
    Span bs;
    Value br;
    if (dict_get(s.buf, r.start, r.end, "BaseEncoding", &be) &&
        resolve_value(doc, s.buf, &be, &bs, &br) && name_of(bs.buf, &br, &n))
        in->base = base_encoding_by_name(n.p, n.len);
    if (dict_get(s.buf, r.start, r.end, "Differences", &diffs)) {
        in->ndiffs = read_differences(doc, Span{s.buf, r.start, r.end}, diffs, w);
        in->diffs = w->diffs;
    }
}

// Whether /Widths gives one advance to every code it gives one, letters
// among them (a font that shows only digits may well have tabular figures
// in a proportional face).
static int widths_fixed(const EncodingInput *in, const Work *w) {
    double first = 0;
    int letters = 0;
    for (uint32_t i = 0; i < in->nwidths; i++) {
        double a = w->widths[i];
        if (a == 0) continue;
        if (first == 0) first = a;
        if (fabs(a - first) > 0.5) return 0;
        int c = in->first_char + (int)i;
        letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return letters >= 4;
}

// /FirstChar and /Widths, kept for the codes 0..255.
static void read_widths(const Doc *doc, const unsigned char *buf, const Value *first,
                        const Value *widths, EncodingInput *in, Work *w) {
    Span s;
    Value a;
    if (!resolve_value(doc, buf, widths, &s, &a) || a.type != kTokArrayOpen) return;
    double fc = first ? number_of(doc, buf, first, 0) : 0;
    int64_t start = fc < 0 ? 0 : fc > 255 ? 256 : (int64_t)fc;
    int64_t skip = start - (int64_t)fc;  // entries for codes below 0
    Lexer lx;
    lex_init(&lx, s.buf, a.start + 1, a.end, kLexObjects);
    Value v;
    int64_t i = 0, n = 0;
    while (value_next(&lx, &v) != kTokEnd && v.type != kTokArrayClose) {
        if (i++ < skip) continue;
        if (start + n > 255) break;
        w->widths[n++] = number_of(doc, s.buf, &v, 0);
    }
    in->first_char = (int32_t)start;
    in->widths = w->widths;
    in->nwidths = (uint32_t)n;
}

// The program's built-in encoding into w->builtin; 0 when it has none that
// can be read.
static int read_builtin(const Descriptor *d, const unsigned char *p, int64_t n, Work *w) {
    if (!p || n <= 0) return 0;
    memset(w->builtin, 0, sizeof w->builtin);
    if (d->prog_kind == kProgType1) return type1_builtin_encoding(p, (uint64_t)n, w->builtin) != 0;
    CffFont cff;
    if (d->prog_kind == kProgCff && cff_open(p, (uint64_t)n, &cff))
        return cff_builtin_encoding(&cff, w->builtin, w->builtin_gids) > 0;
    // A TrueType program (FontFile2, or an OpenType one in FontFile3)
    // encodes its codes itself only when the font is symbolic; a
    // nonsymbolic one reads WinAnsi unless the dictionary says otherwise.
    if (!(d->flags & kFlagSymbolic)) return 0;
    TtfFont ttf;
    ttf_open(p, (uint64_t)n, &ttf);
    return ttf_builtin_encoding(&ttf, w->builtin, w->builtin_gids) > 0;
}

// The glyphs of the face that show a code. The Symbol and Dingbats faces
// hold glyphs that no Unicode value names alike in every font (their cmaps
// map the codes of their built-in encodings): a code shows the glyph of
// its glyph name there, and nothing else.
static int code_glyphs(int face, const CodeInfo *ci, uint16_t *gid, uint32_t *chars) {
    if (!face_uses_builtin_encoding(face))
        return face_glyphs(face, ci->uni, ci->nuni, gid, chars, SHOW_GLYPHS_MAX);
    int g = ci->name.p ? face_glyph_by_name(face, ci->name.p, ci->name.len) : -1;
    if (g <= 0) return 0;
    gid[0] = (uint16_t)g;
    chars[0] = ci->nuni == 1 ? ci->uni[0] : 0;
    return 1;
}

// Whether the Symbol or Dingbats face shows at least as many of the font's
// codes by their glyph names as the embedded font shows by their
// characters: a font named Symbol whose encoding names Latin letters is
// shown by Liberation Sans.
static int builtin_face_fits(int face, const SimpleEncoding *enc) {
    int by_name = 0, by_char = 0;
    uint16_t gid[SHOW_GLYPHS_MAX];
    uint32_t chars[SHOW_GLYPHS_MAX];
    for (int c = 0; c < 256; c++) {
        const CodeInfo *ci = &enc->code[c];
        by_name += code_glyphs(face, ci, gid, chars) > 0;
        by_char += code_glyphs(0, ci, gid, chars) > 0;
    }
    return by_name >= by_char;
}

void fill_code(FontMap *m, CodeMap *cm, const uint32_t *uni, int nuni, const uint16_t *gid,
               const uint32_t *chars, int n, int has_w, double w) {
    MapGlyph *out = m->glyphs + m->nglyphs;
    cm->first = (uint16_t)m->nglyphs;
    cm->n = (uint8_t)n;
    cm->w_out = 0;
    for (int k = 0; k < n; k++) {
        out[k] = {gid[k], chars[k]};
        cm->w_out += face_width(m->face, gid[k]);
    }
    m->nglyphs += n;
    // Glyphs that read back as other characters than the code's (the
    // white square standing in, a decomposition that is no ligature)
    // keep the code's own for the reader.
    int same = n == nuni;  // glyphs that stand for the code's own characters
    for (int k = 0; k < n && same; k++) same = chars[k] == uni[k];
    if (nuni > 0 && !same && !same_text(uni, nuni, chars, n)) {
        cm->text = (uint16_t)m->ntexts;
        cm->ntext = (uint8_t)nuni;
        for (int k = 0; k < nuni; k++) m->texts[m->ntexts++] = uni[k];
    }
    cm->has_w_in = (uint8_t)has_w;
    cm->w_in = (float)w;
    if (has_w && n > 0) cm->dx = (int32_t)lround(((double)cm->w_out - w) * 100);
    if (n == 1 && (chars[0] == 0x20 || chars[0] == 0xA0)) cm->flags |= kCodeSpace;
    for (int k = 0; k < n; k++)
        if (gid[k] == 32) cm->flags |= kCodeGlyph32;
}

static void build_codes(const EncodingInput *in, Work *w, FontMap *m) {
    m->nglyphs = 0;
    for (int c = 0; c < 256; c++) {
        CodeInfo *ci = &w->enc.code[c];
        if (in->widths && in->nwidths
                ? (c >= in->first_char && c - in->first_char < (int)in->nwidths &&
                   w->widths[c - in->first_char] != 0)
                : (ci->name.p || ci->nuni))
            code_set(m->defined, c);
        int n = code_glyphs(m->face, ci, w->gid, w->chars);
        // A code outside /Widths has /MissingWidth, as the font says; a
        // font that states no advances at all (or a standard font's glyph
        // that its metrics lack) leaves the embedded font's own.
        int has_w = ci->width_src == WIDTH_WIDTHS || ci->width_src == WIDTH_STD14 ||
            (ci->width_src == WIDTH_MISSING && in->nwidths);
        fill_code(m, &m->code[c], ci->uni, ci->nuni, w->gid, w->chars, n, has_w, ci->width);
    }
}

FontMap *font_map_read(const Doc *doc, const ObjEntry *e, Buf *scratch) {
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to)) return nullptr;
    // The work record is large and each part of it is written before it is
    // read, except the marks of the /ToUnicode entries.
    Work *w = (Work *)malloc(sizeof(Work));
    if (!w) return nullptr;
    FreeOnExit<Work> free_work(w);
    for (int c = 0; c < 256; c++) w->tu.code[c].uni_src = SRC_NONE;

    static const char *const keys[kKeys] = {"Subtype", "BaseFont",       "Encoding", "FirstChar",
                                            "Widths",  "FontDescriptor", "ToUnicode"};
    Value v[kKeys];
    uint32_t found = dict_get_keys(b, from, to, keys, kKeys, v);
    EncodingInput in;
    memset(&in, 0, sizeof in);
    in.kind = FONTKIND_TYPE1;
    in.std14 = -1;
    GlyphName n;
    if ((found >> kSubtype & 1) && value_is_name(b, &v[kSubtype], "TrueType"))
        in.kind = FONTKIND_TRUETYPE;
    GlyphName base = {nullptr, 0};
    if ((found >> kBaseFont & 1) && name_of(b, &v[kBaseFont], &n)) {
        base = n;
        in.std14 = std14_by_name(n.p, n.len);
        in.dingbats = font_name_is_dingbats(n.p, n.len);
    }
    if (found >> kEncoding & 1) read_encoding(doc, b, &v[kEncoding], &in, w);
    if (found >> kWidths & 1)
        read_widths(doc, b, found >> kFirstChar & 1 ? &v[kFirstChar] : nullptr, &v[kWidths], &in,
                    w);
    Descriptor d;
    memset(&d, 0, sizeof d);
    if (found >> kDescriptor & 1) read_descriptor(doc, b, &v[kDescriptor], &d);
    in.missing_width = d.missing_width;

    // The /ToUnicode entries first: they decide whether the program's
    // encoding is needed at all.
    int with_tu = 0;
    const ObjEntry *tu = found >> kToUnicode & 1 ? stream_of(doc, &v[kToUnicode]) : nullptr;
    if (tu) {
        scratch->len = 0;
        int64_t len = 0;
        const unsigned char *t = decoded_stream(tu, doc->data, doc->len, scratch, &len);
        if (t) with_tu = tounicode_apply(t, len, &w->tu) > 0;
    }
    // The program, decoded once: whether it can be read decides whether
    // the font is kept as it is.
    const unsigned char *prog = nullptr;
    int64_t nprog = 0;
    if (d.prog) {
        scratch->len = 0;
        prog = decoded_stream(d.prog, doc->data, doc->len, scratch, &nprog);
    }
    // A Type 1 or CFF program's encoding also tells which codes it holds
    // glyphs for: a subset lists just the glyphs it keeps.
    int from_program = 0;
    if (d.prog && in.base == ENC_NONE) {
        int need = d.prog_kind != kProgTrueType;
        for (int c = 0; c < 256 && !need; c++) {
            int in_widths = c >= in.first_char && c - in.first_char < (int)in.nwidths;
            need = w->tu.code[c].uni_src != SRC_TOUNICODE &&
                (!in.nwidths || (in_widths && w->widths[c - in.first_char] != 0));
        }
        if (need && read_builtin(&d, prog, nprog, w)) {
            in.builtin = w->builtin;
            from_program = d.prog_kind != kProgTrueType;
        }
    }
    encoding_resolve(&in, &w->enc);
    // The program's glyphs are chosen by the encoding's names and
    // characters, whatever /ToUnicode says the codes mean.
    // The codes looked at: those /Widths covers (a font's text shows
    // those), every code of a font without /Widths.
    unsigned char look[32];
    memset(look, in.nwidths ? 0 : 0xFF, sizeof look);
    for (uint32_t i = 0; i < in.nwidths; i++) code_set(look, in.first_char + (int)i);
    int prog_ok = prog && nprog > 0 &&
        program_code_advances(d.prog_kind, (d.flags & kFlagSymbolic) != 0, prog, (uint64_t)nprog,
                              &w->enc,
                              in.builtin && d.prog_kind != kProgType1 ? w->builtin_gids : nullptr,
                              look, w->w_prog, w->notdef);
    if (with_tu)
        for (int c = 0; c < 256; c++) {
            const CodeInfo &t = w->tu.code[c];
            if (t.uni_src != SRC_TOUNICODE) continue;
            encoding_set_tounicode(&w->enc, c, t.uni, t.nuni);
        }

    int32_t cap = 0, chars = 0;
    for (int c = 0; c < 256; c++) {
        cap += w->enc.code[c].nuni ? SHOW_GLYPHS_MAX : 0;
        chars += w->enc.code[c].nuni;
    }
    // The program's glyph names (a Type 1 subset's descriptor lists them).
    Buf names = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_names(names.data);
    int renamed = 0;
    if (prog_ok && d.prog_kind != kProgTrueType &&
        !program_glyph_names(d.prog_kind, prog, (uint64_t)nprog, &names, &renamed))
        names.len = 0;
    size_t bytes = sizeof(FontMap) + (size_t)cap * sizeof(MapGlyph) +
        (size_t)chars * sizeof(uint32_t) + (size_t)names.len;
    // The glyphs and texts after the map are written as they are filled.
    FontMap *m = (FontMap *)malloc(bytes);
    if (!m) return nullptr;
    memset(m, 0, sizeof(FontMap));
    m->glyphs = (MapGlyph *)(m + 1);
    m->texts = (uint32_t *)(m->glyphs + cap);
    m->embedded = d.prog != nullptr;
    m->prog_obj = d.prog ? d.prog->num : 0;
    m->prog_kind = d.prog_kind;
    m->prog_ok = prog_ok;
    m->symbolic = (d.flags & kFlagSymbolic) != 0;
    m->charset_renamed = names.len > 0 && renamed > 0;
    m->charstring_widths = prog_ok &&
        (d.prog_kind == kProgType1 ||
         (d.prog_kind == kProgCff && !(nprog >= 4 && memcmp(prog, "OTTO", 4) == 0)));
    TtfFont ttf;
    uint32_t cmap_len = 0;
    const unsigned char *cmap = prog_ok && d.prog_kind == kProgTrueType &&
            ttf_open(prog, (uint64_t)nprog, &ttf)
        ? ttf_table(&ttf, kTtfCmap, &cmap_len)
        : nullptr;
    if (cmap && cmap_len >= 4) {
        m->cmap_count = (int32_t)((uint32_t)cmap[2] << 8 | cmap[3]);
        m->cmap_30 = ttf_has_cmap(&ttf, 3, 0);
    }
    if (names.data && names.len) {
        char *at = (char *)(m->texts + chars);
        memcpy(at, names.data, (size_t)names.len);
        m->names = at;
        m->nnames = (int32_t)names.len;
    }
    if (prog_ok) {
        memcpy(m->w_prog, w->w_prog, sizeof m->w_prog);
        memcpy(m->notdef, w->notdef, sizeof m->notdef);
    }
    m->metrics = d.metrics;
    // A font without its program is shown by the face of its family and
    // style; a redirected font with one, by the embedded font.
    if (!m->embedded) {
        FaceQuery q = {base.p,        base.len, d.has, (uint32_t)d.flags, (int32_t)d.weight,
                       d.stem_v,      d.italic_angle, widths_fixed(&in, w)};
        m->face = face_for_font(&q);
        if (face_uses_builtin_encoding(m->face) && !builtin_face_fits(m->face, &w->enc))
            m->face = 0;
    }
    int16_t std[8];
    if (!m->metrics.has && in.std14 >= 0 && std14_metrics(in.std14, std)) {
        FontMetrics &fm = m->metrics;
        fm.has = 1;
        fm.ascent = std[0];
        fm.descent = std[1];
        fm.cap_height = std[2];
        fm.italic_angle = std[3] / 10.0;
        fm.stem_v = 80;
        for (int k = 0; k < 4; k++) fm.bbox[k] = std[4 + k];
        // Courier is fixed-pitch, Times serif, the obliques italic.
        fm.flags = (in.std14 <= STD14_COURIER_BOLDOBLIQUE ? 1 : 0) |
            (in.std14 >= STD14_TIMES_ROMAN && in.std14 <= STD14_TIMES_BOLDITALIC ? 2 : 0) |
            (std[3] != 0 ? 64 : 0);
    }
    build_codes(&in, w, m);
    if (from_program) {
        unsigned char differs[32];
        memset(differs, 0, sizeof differs);
        for (uint32_t i = 0; i < in.ndiffs; i++)
            if (in.diffs[i].code >= 0 && in.diffs[i].code <= 255)
                code_set(differs, in.diffs[i].code);
        for (int c = 0; c < 256; c++)
            if (!w->builtin[c].p && !code_bit(differs, c))
                m->defined[c >> 3] &= (unsigned char)~(1u << (c & 7));
    }
    return m;
}

int font_map_shows_notdef(const FontMap *m, int shown_only) {
    if (!m || !m->prog_ok) return 0;
    for (int i = 0; i < 32; i++)
        if ((shown_only ? m->shown[i] : 0xFF) & m->notdef[i]) return 1;
    return 0;
}
