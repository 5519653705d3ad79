// libFuzzer harness for the font program readers and writers that take a
// program as it comes: glyph advances of CFF, OpenType CFF and Type 1
// programs, and the TrueType and CFF subsets, whose output is read back;
// each code's glyph and advance in a program of each kind, its glyph
// names, and a TrueType program cut to one cmap subtable. The
// first input byte chooses the glyphs asked for and kept.
#include <stdint.h>
#include <string.h>

#include "base/buf.h"
#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/code_advances.h"
#include "font/prog_names.h"
#include "font/subset.h"
#include "font/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    uint32_t step = data[0] % 7 + 1;
    const unsigned char *prog = data + 1;
    uint64_t len = size - 1;
    uint32_t gids[64];
    GlyphName names[3] = {{"A", 1}, {".notdef", 7}, {"a", 1}};
    double adv[64];
    uint32_t upem;
    unsigned char keep[8192];
    memset(keep, 0, sizeof keep);
    for (uint32_t i = 0; i < 64; i++) {
        gids[i] = i * step;
        keep[gids[i] >> 3] |= (unsigned char)(1u << (gids[i] & 7));
    }
    cff_advances(prog, len, gids, 64, adv, &upem);
    type1_advances(prog, len, names, 3, adv, &upem, nullptr);
    Buf out;
    buf_init(&out);
    for (int cid = 0; cid < 2; cid++) {
        out.len = 0;
        if ((cid ? ttf_subset_cid : ttf_subset)(prog, len, keep, &out) >= 0) {
            TtfFont f;
            unsigned char bits[8192];
            ttf_open(out.data, out.len, &f);
            ttf_outline_glyphs(&f, bits);
        }
    }
    out.len = 0;
    if (cff_subset(prog, len, keep, &out) >= 0) {
        CffFont f;
        if (cff_open(out.data, out.len, &f)) cff_advances(out.data, out.len, gids, 64, adv, &upem);
    }
    // Each kind's glyph for every code of an encoding without names, and
    // the program's glyph names.
    static SimpleEncoding enc;
    unsigned char all[32], notdef[32];
    memset(all, 0xFF, sizeof all);
    float code_adv[256];
    out.len = 0;
    ttf_one_cmap(prog, len, 1 + (step & 1), &out);
    for (int kind = kProgType1; kind <= kProgCff; kind++) {
        program_code_advances(kind, step & 1, prog, len, &enc, nullptr, all, code_adv, notdef);
        out.len = 0;
        program_glyph_names(kind, prog, len, &out);
    }
    buf_free(&out);
    return 0;
}
