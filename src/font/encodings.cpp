// Simple fonts select glyphs by single-byte codes. Which glyph a code selects
// follows the font's /Encoding: a name (one of the four predefined
// encodings), or a dictionary whose /Differences (code, then names for that
// code and the ones after it) change a /BaseEncoding or, without one, the
// font's built-in encoding. A font program's built-in encoding is the one its
// program declares; a standard 14 font that is not embedded has StandardEncoding,
// except Symbol and ZapfDingbats, which have their own. The tables behind
// the names are generated from Debian packages (data/glyph_tables.h).
#include "font/encodings.h"

#include <string.h>

#include "data/glyph_tables.h"
#include "font/std14.h"
#include "font/ttf.h"

static const uint16_t *enc_table(int enc) {
    switch (enc) {
        case ENC_STANDARD:
            return g_enc_standard;
        case ENC_WINANSI:
            return g_enc_winansi;
        case ENC_MACROMAN:
            return g_enc_macroman;
        case ENC_MACEXPERT:
            return g_enc_macexpert;
        case ENC_SYMBOL:
            return g_enc_symbol;
        case ENC_ZAPFDINGBATS:
            return g_enc_zapfdingbats;
        case ENC_CFF_EXPERT:
            return g_enc_cff_expert;
        default:
            return nullptr;
    }
}

int base_encoding_by_name(const char *name, uint32_t len) {
    static const struct {
        const char *name;
        int enc;
    } names[] = {
        {"StandardEncoding", ENC_STANDARD},
        {"WinAnsiEncoding", ENC_WINANSI},
        {"MacRomanEncoding", ENC_MACROMAN},
        {"MacExpertEncoding", ENC_MACEXPERT},
    };
    if (!name) return ENC_NONE;
    for (const auto &n : names)
        if (strlen(n.name) == len && memcmp(n.name, name, len) == 0) return n.enc;
    return ENC_NONE;
}

GlyphName base_encoding_glyph(int enc, int code) {
    const uint16_t *t = enc_table(enc);
    if (!t || code < 0 || code > 255) return {nullptr, 0};
    return glyph_name_of_id(t[code]);
}

// A printable character, not a C0 or C1 control.
static int printable(int u) { return u >= 0x20 && !(u >= 0x7F && u < 0xA0); }

static void set_name(CodeInfo *c, GlyphName n, int src) {
    c->name = n;
    c->name_src = n.p ? (uint8_t)src : (uint8_t)SRC_NONE;
}

void encoding_resolve(const EncodingInput *in, SimpleEncoding *out) {
    // Each code's fields are written below (its characters up to nuni): the
    // table is not zeroed whole.
    out->dingbats = in->dingbats || in->std14 == STD14_ZAPFDINGBATS;

    // The layer under /Differences.
    int base = ENC_NONE, src = SRC_BASE;
    if (in->base != ENC_NONE && enc_table(in->base)) {
        base = in->base;
    } else if (in->builtin) {
        src = SRC_BUILTIN;
    } else if (in->std14 == STD14_SYMBOL) {
        base = ENC_SYMBOL;
        src = SRC_BUILTIN;
    } else if (in->std14 == STD14_ZAPFDINGBATS) {
        base = ENC_ZAPFDINGBATS;
        src = SRC_BUILTIN;
    } else {
        base = in->kind == FONTKIND_TRUETYPE ? ENC_WINANSI : ENC_STANDARD;
        src = SRC_DEFAULT;
    }
    for (int c = 0; c < 256; c++) {
        CodeInfo *ci = &out->code[c];
        ci->name = {nullptr, 0};
        ci->name_src = SRC_NONE;
        ci->nuni = 0;
        ci->uni_src = SRC_NONE;
        if (base != ENC_NONE)
            set_name(ci, base_encoding_glyph(base, c), src);
        else if (in->builtin[c].p && in->builtin[c].len)
            set_name(ci, in->builtin[c], src);
    }
    for (uint32_t i = 0; in->diffs && i < in->ndiffs; i++) {
        const EncodingDiff &d = in->diffs[i];
        if (d.code < 0 || d.code > 255 || !d.name.p) continue;
        set_name(&out->code[d.code], d.name, SRC_DIFFERENCES);
    }

    for (int c = 0; c < 256; c++) {
        CodeInfo *ci = &out->code[c];
        if (!ci->name.p) continue;
        // WinAnsi and MacRoman codes keep the characters the library has
        // always given them; the names serve where these have none. MacRoman
        // 0xDB is the exception: Apple's later table made it the euro sign,
        // but PDF's MacRomanEncoding names it "currency", and readers show
        // the currency sign.
        if (ci->name_src != SRC_DIFFERENCES && (base == ENC_WINANSI || base == ENC_MACROMAN) &&
            !(base == ENC_MACROMAN && c == 0xDB)) {
            int u = base == ENC_WINANSI ? winansi_to_unicode(c) : macroman_to_unicode(c);
            if (printable(u)) {
                ci->uni[0] = (uint32_t)u;
                ci->nuni = 1;
                ci->uni_src = ci->name_src;
                continue;
            }
        }
        int n =
            glyph_name_to_unicode(ci->name.p, ci->name.len, out->dingbats, ci->uni, GLYPH_UNI_MAX);
        ci->nuni = (uint8_t)n;
        ci->uni_src = n ? ci->name_src : (uint8_t)SRC_NONE;
    }

    for (int c = 0; c < 256; c++) {
        CodeInfo *ci = &out->code[c];
        ci->width = in->missing_width;
        ci->width_src = WIDTH_NONE;
        if (in->widths && in->nwidths) {
            int64_t i = (int64_t)c - in->first_char;
            if (i >= 0 && i < (int64_t)in->nwidths) {
                ci->width = in->widths[i];
                ci->width_src = WIDTH_WIDTHS;
            } else {
                ci->width_src = WIDTH_MISSING;
            }
        } else if (in->std14 >= 0) {
            int w = ci->name.p ? std14_width(in->std14, ci->name.p, ci->name.len) : -1;
            if (w >= 0) {
                ci->width = w;
                ci->width_src = WIDTH_STD14;
            } else {
                ci->width_src = WIDTH_MISSING;
            }
        }
    }
}

int encoding_set_tounicode(SimpleEncoding *e, int code, const uint32_t *uni, int n) {
    if (!e || code < 0 || code > 255 || n < 0 || (n > 0 && !uni)) return 0;
    CodeInfo *ci = &e->code[code];
    ci->uni_src = SRC_TOUNICODE;
    if (n > GLYPH_UNI_MAX) {
        ci->nuni = 0;
        return 0;
    }
    for (int i = 0; i < n; i++) ci->uni[i] = uni[i];
    ci->nuni = (uint8_t)n;
    return 1;
}
