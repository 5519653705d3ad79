// Glyph names of a program: a Type 1 program's /CharStrings keys, a CFF
// program's charset (by glyph id, each SID a standard string or one of the
// String INDEX; a SID that names none read as cff_named_sids gives it, the
// name the kept program's charset then holds).
#include "font/prog_names.h"

#include <stdlib.h>

#include "base/mem.h"
#include "font/cff.h"
#include "font/code_advances.h"
#include "font/type1.h"

int program_glyph_names(int kind, const unsigned char *prog, uint64_t len, Buf *out,
                        int *renamed) {
    if (renamed) *renamed = 0;
    if (!prog || len == 0) return 0;
    if (kind == kProgType1) {
        int n = type1_glyph_names(prog, len, out);
        return n > 0 ? n : 0;
    }
    CffFont f;
    if (kind != kProgCff || !cff_open(prog, len, &f) || f.cid_keyed || f.num_glyphs < 2) return 0;
    int32_t *sids = (int32_t *)malloc((size_t)f.num_glyphs * sizeof *sids);
    if (!sids) return 0;
    FreeOnExit<int32_t> free_sids(sids);
    int named = cff_named_sids(&f, sids);
    if (!named) return 0;
    if (renamed) *renamed = named - 1;
    uint64_t start = out->len;
    for (uint32_t g = 1; g < f.num_glyphs; g++) {
        GlyphName name = cff_sid_name(&f, sids[g]);
        if (!name.p) {
            out->len = start;
            return 0;
        }
        buf_bytes(out, "/", 1);
        buf_bytes(out, name.p, name.len);
    }
    return out->data ? (int)(f.num_glyphs - 1) : 0;
}
