// Replacement faces by name and descriptor. A PDF names the standard fonts
// and the common office fonts by their PostScript names (Helvetica-Bold,
// Arial-BoldItalicMT, TimesNewRomanPS-ItalicMT, CourierNewPSMT) or by a
// family and a style after a comma ("Arial,Bold", "Times New Roman,Italic"),
// a subset tag "ABCDEF+" first. Of a descriptor's /Flags, bit 1 (value 1) is
// FixedPitch, bit 2 (2) Serif, bit 7 (64) Italic and bit 19 (0x40000)
// ForceBold; /FontWeight 600 and more is bold, and so is a dominant vertical
// stem (/StemV) of 110 or more in 1/1000 em (the standard regular faces have
// 51-88, the bold ones 106-140); a nonzero /ItalicAngle slants.
#include "font/faces.h"

#include <math.h>
#include <string.h>

#include "data/faces_data.h"
#include "data/glyph_tables.h"
#include "font/std14.h"

namespace {

enum { FAM_SANS = 0, FAM_SERIF = 4, FAM_MONO = 8 };
enum { ST_BOLD = 1, ST_ITALIC = 2 };

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Whether the name holds word, ignoring case.
int has(const char *s, uint32_t n, const char *word) {
    uint32_t k = (uint32_t)strlen(word);
    for (uint32_t i = 0; i + k <= n; i++) {
        uint32_t j = 0;
        while (j < k && lower(s[i + j]) == word[j]) j++;
        if (j == k) return 1;
    }
    return 0;
}

// The name less spaces, lowered, up to cap - 1 bytes.
uint32_t squeeze(const char *s, uint32_t n, char *out, uint32_t cap) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < n && k + 1 < cap; i++)
        if (s[i] != ' ') out[k++] = lower(s[i]);
    out[k] = 0;
    return k;
}

int starts(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The family a name gives, -1 when it gives none: the standard fonts' and
// those fontconfig files as serif, sans-serif or monospace.
int family_by_name(const char *s) {
    if (starts(s, "helvetica") || starts(s, "arial")) return FAM_SANS;
    if (starts(s, "times")) return FAM_SERIF;
    if (starts(s, "courier")) return FAM_MONO;
    static const int kByClass[3] = {FAM_SANS, FAM_SERIF, FAM_MONO};
    for (uint32_t i = 0; i < g_family_count; i++)
        if (starts(s, g_family_name[i])) return kByClass[g_family_class[i] % 3];
    return -1;
}

// The style a name's suffix gives: words such as Bold, Black, Heavy, Demi,
// Italic, Oblique, and Adobe's "It" ending ("Minion-BoldIt").
int style_by_name(const char *s, uint32_t n) {
    uint32_t from = 0;
    for (uint32_t i = 0; i < n; i++)
        if (s[i] == '-' || s[i] == ',') from = i + 1;
    int st = 0;
    if (has(s, n, "bold") || has(s, n, "black") || has(s, n, "heavy") || has(s, n, "demi"))
        st |= ST_BOLD;
    if (has(s, n, "italic") || has(s, n, "oblique") || has(s, n, "slanted") ||
        has(s, n, "kursiv"))
        st |= ST_ITALIC;
    // "It" closes the style part (the MT and PS endings of office fonts after it).
    const char *suffix = s + from;
    uint32_t m = n - from;
    while (m >= 2 && ((suffix[m - 2] == 'M' && suffix[m - 1] == 'T') ||
                      (suffix[m - 2] == 'P' && suffix[m - 1] == 'S')))
        m -= 2;
    if (from > 0 && m >= 2 && suffix[m - 2] == 'I' && suffix[m - 1] == 't') st |= ST_ITALIC;
    return st;
}

}  // namespace

int face_for_font(const FaceQuery *q) {
    const char *name = q->name ? q->name : "";
    uint32_t n = q->name ? q->name_len : 0;
    if (n > 7 && name[6] == '+') {
        name += 7;
        n -= 7;
    }
    int std = std14_by_name(name, n);
    if (std == STD14_SYMBOL) return FACE_SYMBOL;
    if (std == STD14_ZAPFDINGBATS || font_name_is_dingbats(name, n)) return FACE_DINGBATS;
    char low[128];
    squeeze(name, n, low, sizeof low);
    if (strcmp(low, "symbol") == 0 || strcmp(low, "symbolmt") == 0 || starts(low, "symbol,") ||
        starts(low, "symbol-"))
        return FACE_SYMBOL;
    int fam = family_by_name(low);
    int st = style_by_name(name, n);
    if (q->has_descriptor) {
        if (fam < 0) fam = q->flags & 1   ? FAM_MONO
                           : q->flags & 2 ? FAM_SERIF
                           : q->fixed_widths ? FAM_MONO
                                             : FAM_SANS;
        if (q->flags & 0x40000 || q->weight >= 600 || q->stem_v >= 110) st |= ST_BOLD;
        if (q->flags & 64 || fabs(q->italic_angle) >= 0.5) st |= ST_ITALIC;
    }
    if (fam < 0) fam = q->fixed_widths ? FAM_MONO : FAM_SANS;
    return fam + ((st & ST_BOLD) && (st & ST_ITALIC) ? 3 : st & ST_BOLD ? 1 : st & ST_ITALIC ? 2 : 0);
}

const char *face_ps_name(int face) {
    static const char *const names[FACE_COUNT] = {
        "LiberationSans",        "LiberationSans-Bold",      "LiberationSans-Italic",
        "LiberationSans-BoldItalic", "LiberationSerif",      "LiberationSerif-Bold",
        "LiberationSerif-Italic", "LiberationSerif-BoldItalic", "LiberationMono",
        "LiberationMono-Bold",   "LiberationMono-Italic",    "LiberationMono-BoldItalic",
        "StandardSymbolsPS",     "D050000L"};
    return face >= 0 && face < FACE_COUNT ? names[face] : nullptr;
}

int face_uses_builtin_encoding(int face) { return face == FACE_SYMBOL || face == FACE_DINGBATS; }

int face_builtin_encoding(int face, GlyphName names[256]) {
    const uint16_t *t = face == FACE_SYMBOL ? g_enc_symbol
        : face == FACE_DINGBATS             ? g_enc_zapfdingbats
                                            : nullptr;
    int n = 0;
    for (int c = 0; c < 256; c++) {
        names[c] = t ? glyph_name_of_id(t[c]) : GlyphName{nullptr, 0};
        if (names[c].p) n++;
    }
    return n;
}
