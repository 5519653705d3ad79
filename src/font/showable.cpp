// Characters of the embedded font, through its cmap; a character it lacks
// may still be shown by the glyphs of its compatibility or canonical
// decomposition, as a reader would draw the ligature ﬀ as two f.
#include "font/showable.h"

#include <stdio.h>
#include <string.h>

#include "data/faces_data.h"
#include "font/decompose.h"

static int name_cmp(const char *a, uint32_t na, const char *b, uint32_t nb) {
    int c = memcmp(a, b, na < nb ? na : nb);
    return c ? c : na < nb ? -1 : na > nb;
}

// Insertion into the sorted names: once per process, a few hundred glyphs.
static void index_names(EmbeddedFont *e) {
    e->nnames = 0;
    uint32_t n = e->cff.num_glyphs;
    for (uint32_t g = 1; g < n && e->nnames < 512; g++) {
        GlyphName nm = cff_sid_name(&e->cff, cff_glyph_sid(&e->cff, g));
        if (!nm.p) continue;
        int32_t k = e->nnames++;
        while (k > 0 && name_cmp(e->by_name[k - 1].name.p, e->by_name[k - 1].name.len, nm.p,
                                 nm.len) > 0) {
            e->by_name[k] = e->by_name[k - 1];
            k--;
        }
        e->by_name[k].name = nm;
        e->by_name[k].gid = (uint16_t)g;
    }
}

static EmbeddedFont open_face(int face) {
    EmbeddedFont e;
    FaceProgram prog = face_program(face);
    ttf_open(prog.data, prog.len, &e.ttf);
    uint32_t at = 0, len = 0;
    e.has_cff = prog.cff && ttf_find_table(prog.data, prog.len, "CFF ", &at, &len) &&
        cff_open(prog.data + at, len, &e.cff);
    e.nnames = 0;
    if (e.has_cff) index_names(&e);
    TtfInfo info;
    e.ready = ttf_info(&e.ttf, &info);
    e.units_per_em = e.ready ? info.units_per_em : 1000;
    snprintf(e.family, sizeof e.family, "%s", e.ready ? info.family : "EmbeddedSans");
    return e;
}

// The faces are compiled in and never change: their records are
// constants, each made once, when it is first asked for. A document shows
// few of them, and opening a CFF face indexes its glyph names (a quarter
// of converting a one-page file when every face was opened at once).
template <int I>
static const EmbeddedFont *face_at(void) {
    static const EmbeddedFont f = open_face(I);
    return &f;
}

// Face I or a later one: direct calls, one per face (a table of function
// pointers would be a call through a pointer, which the sanitizers check).
template <int I>
static const EmbeddedFont *face_from(int face) {
    if constexpr (I + 1 < FACE_COUNT) {
        if (face != I) return face_from<I + 1>(face);
    }
    return face_at<I>();
}

const EmbeddedFont *face_font(int face) {
    return face_from<0>(face > 0 && face < FACE_COUNT ? face : 0);
}

const EmbeddedFont *embedded_font(void) { return face_font(FACE_SANS); }

static int text_char(uint32_t u) {
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return 0;
    if (u >= 0xD800 && u < 0xE000) return 0;
    if ((u & 0xFFFE) == 0xFFFE || (u >= 0xFDD0 && u <= 0xFDEF)) return 0;
    return u <= 0x10FFFF;
}

int face_gid(int face, uint32_t u) {
    if (!text_char(u)) return -1;
    const EmbeddedFont *e = face_font(face);
    if (!e->ready) return -1;
    int g = ttf_unicode_to_gid(&e->ttf, u);
    return g > 0 ? g : -1;
}

// Appends the glyphs of u at *n; 0 when it cannot be shown.
static int glyphs_of(int face, uint32_t u, int depth, uint16_t *gid, uint32_t *chars, int cap,
                     int *n) {
    int g = face_gid(face, u);
    if (g >= 0) {
        if (*n >= cap) return 0;
        gid[*n] = (uint16_t)g;
        chars[*n] = u;
        (*n)++;
        return 1;
    }
    uint32_t parts[DECOMP_MAX];
    int k = depth < 4 ? unicode_decompose(u, parts, nullptr) : 0;
    if (k == 0) return 0;
    for (int i = 0; i < k; i++)
        if (!glyphs_of(face, parts[i], depth + 1, gid, chars, cap, n)) return 0;
    return 1;
}

int face_glyphs(int face, const uint32_t *uni, int n, uint16_t *gid, uint32_t *chars, int cap) {
    int count = 0;
    for (int i = 0; i < n; i++)
        if (!glyphs_of(face, uni[i], 0, gid, chars, cap, &count)) return 0;
    return count;
}

int face_added_square(int face) {
    const EmbeddedFont *e = face_font(face);
    if (!e->ready || !e->has_cff || e->cff.cid_keyed || e->cff.charset <= 2) return -1;
    if (face_gid(face, 0x25A1) >= 0) return -1;
    return (int)e->cff.num_glyphs;
}

int face_square_gid(int face) {
    int g = face_gid(face, 0x25A1);
    if (g < 0) g = face_added_square(face);
    // For a font without the square glyph 1 stands in: anything but glyph 0.
    return g >= 0 ? g : 1;
}

int32_t face_width(int face, uint32_t gid) {
    const EmbeddedFont *e = face_font(face);
    if (e->has_cff && gid == e->cff.num_glyphs && (int)gid == face_added_square(face))
        return kAddedSquareWidth;
    int64_t upm = e->units_per_em;
    int a = ttf_advance(&e->ttf, (uint16_t)gid);
    return a <= 0 || upm <= 0 ? 500 : (int32_t)((int64_t)a * 1000 / upm);
}

int face_glyph_by_name(int face, const char *name, uint32_t len) {
    const EmbeddedFont *e = face_font(face);
    int32_t lo = 0, hi = e->nnames;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int c = name_cmp(e->by_name[mid].name.p, e->by_name[mid].name.len, name, len);
        if (c == 0) return e->by_name[mid].gid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int embedded_gid(uint32_t u) { return face_gid(FACE_SANS, u); }
int embedded_glyphs(const uint32_t *uni, int n, uint16_t *gid, uint32_t *chars, int cap) {
    return face_glyphs(FACE_SANS, uni, n, gid, chars, cap);
}
int embedded_square_gid(void) { return face_square_gid(FACE_SANS); }
int32_t embedded_width(uint32_t gid) { return face_width(FACE_SANS, gid); }

int ligature_letters(uint32_t u, uint32_t out[3]) {
    if (!may_be_ligature(u)) return 0;
    uint32_t parts[DECOMP_MAX];
    int n = unicode_decompose(u, parts, nullptr);
    if (n <= 0 || n > 3) return 0;
    for (int i = 0; i < n; i++) out[i] = parts[i];
    return n;
}

// The characters with ligatures spelt out, at most cap of them; -1 when
// they do not fit.
static int spelt(const uint32_t *a, int na, uint32_t *out, int cap) {
    int n = 0;
    for (int i = 0; i < na; i++) {
        uint32_t l[3];
        int k = ligature_letters(a[i], l);
        if (k == 0) {
            l[0] = a[i];
            k = 1;
        }
        if (n + k > cap) return -1;
        for (int j = 0; j < k; j++) out[n++] = l[j];
    }
    return n;
}

int same_text(const uint32_t *a, int na, const uint32_t *b, int nb) {
    uint32_t x[3 * SHOW_GLYPHS_MAX], y[3 * SHOW_GLYPHS_MAX];
    int nx = spelt(a, na, x, 3 * SHOW_GLYPHS_MAX), ny = spelt(b, nb, y, 3 * SHOW_GLYPHS_MAX);
    if (nx < 0 || ny < 0 || nx != ny) return 0;
    for (int i = 0; i < nx; i++)
        if (x[i] != y[i]) return 0;
    return 1;
}
