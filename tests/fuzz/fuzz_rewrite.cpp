// libFuzzer harness for the content stream rewriter over arbitrary content,
// with a fixed set of font resources: /F1 a simple WinAnsi font, /F2 a Type 0
// font whose strings lose code 0000 (CID 0, .notdef), /F3 a MacRoman font, /F4
// a Type 3 font, /F5 a font with no record, /F6 a composite font without its
// program (two-byte codes: "A", a space, a CJK code its face lacks). Every
// string that the result shows in a redirected font (/F1, /F3, /F6) must
// be whole two-byte codes of glyphs the glyph-use record marks: a string
// left one-byte, or cut, would show other glyphs (shown_codes.h).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "content/rewrite.h"
#include "font/fontinfo.h"
#include "font/fontmap.h"
#include "font/showable.h"
#include "support/shown_codes.h"

static FontResList g_fonts = {nullptr, 0, 0};
static FaceGlyphs g_glyphs;
static FontInfo g_infos[5] = {{5, kFontSimple, kEncWinAnsi, 0, nullptr, 0, 0},
                              {6, kFontType0, 0, 0, nullptr, 1, 500},
                              {7, kFontSimple, kEncMacRoman, 0, nullptr, 0, 0},
                              {8, kFontType3, 0, 0, nullptr, 0, 0},
                              {10, kFontType0, 0, 0, nullptr, 0, 0}};

// The composite font's map, as font_map_read_composite lays it out.
static FontMap *composite_map() {
    static const uint32_t codes[3] = {0x0020, 0x0041, 0x1000}, chars[3] = {0x20, 0x41, 0x65E5};
    FontMap *m = (FontMap *)calloc(
        1, sizeof(FontMap) + 3 * sizeof(CidCode) + 3 * SHOW_GLYPHS_MAX * sizeof(MapGlyph) + 3 * 4);
    m->cids = (CidCode *)(m + 1);
    m->glyphs = (MapGlyph *)(m->cids + 3);
    m->texts = (uint32_t *)(m->glyphs + 3 * SHOW_GLYPHS_MAX);
    m->ncids = 3;
    m->composite = 1;
    for (int i = 0; i < 3; i++) {
        uint16_t gid[SHOW_GLYPHS_MAX];
        uint32_t got[SHOW_GLYPHS_MAX];
        int n = face_glyphs(0, &chars[i], 1, gid, got, SHOW_GLYPHS_MAX);
        m->cids[i].code = codes[i];
        fill_code(m, &m->cids[i].m, &chars[i], 1, gid, got, n, 1, 600);
    }
    return m;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fontreslist_push(&g_fonts, "F1", 5);
    fontreslist_push(&g_fonts, "F2", 6);
    fontreslist_push(&g_fonts, "F3", 7);
    fontreslist_push(&g_fonts, "F4", 8);
    fontreslist_push(&g_fonts, "F5", 9);
    fontreslist_push(&g_fonts, "F1.0", 5);
    fontreslist_push(&g_fonts, "F6", 10);
    g_infos[4].map = composite_map();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A private copy, so that a read past the end is seen by the sanitizer.
    unsigned char *c = (unsigned char *)malloc(size ? size : 1);
    if (size) memcpy(c, data, size);
    memset(&g_glyphs, 0, sizeof g_glyphs);
    for (int i = 0; i < g_infos[4].map->ncids; i++) g_infos[4].map->cids[i].recorded = 0;
    int64_t n = -1;
    unsigned char *out = rewrite_content(c, (int64_t)size, &g_fonts, g_infos, 5, &g_glyphs, &n);
    std::set<int> used;
    // The glyphs any face shows: the harness's fonts have no descriptor to
    // choose a face by, and a superset only makes the check weaker.
    for (int f = 0; f < kFaceCount; f++)
        for (int g = 0; g < 65536; g++)
            if (glyph_use_has(&g_glyphs.of[f], (uint32_t)g)) used.insert(g);
    static const std::set<std::string> redirected = {"F1", "F3", "F1.0", "F6"};
    std::string why;
    if (out) {
        if (n < 0 || out[n] != 0) abort();
        why = shown::check_content(std::string((const char *)out, (size_t)n), redirected, used);
        free(out);
    } else {
        why = shown::check_content(std::string((const char *)c, size), redirected, used);
    }
    free(c);
    if (!why.empty()) {
        fprintf(stderr, "redirected text not re-encoded: %s\n", why.c_str());
        abort();
    }
    return 0;
}
