// A kept font's bare CFF program, mended where validators cannot read it as
// it is.
//
// Advances one unit off the /Widths:
// A validator reads a Type 1C glyph's advance from its charstring and
// scales it by the FontMatrix, 0.001, in floating point: an advance of 946
// becomes 946.0000000000001, and a /Widths entry of 945, one unit away as
// ISO 19005-2 6.2.11.5 allows, fails its test. Readers place the glyphs by
// /Widths; the program's advance is used by none of them: the charstring
// takes the entry's advance, so that nothing on the page moves. The width
// operand is written over in the same number of bytes, so that no offset of
// the program changes; a glyph whose width is defaultWidthX's or a
// subroutine's keeps its own (its codes' entries are then moved instead,
// kept_dict.cpp). An advance is set only where every code that shows one
// like it has the same entry: then no code's glyph ends further from its
// entry.
//
// Charsets: Acrobat's subsets may give a glyph a SID past the String INDEX
// (SID 461 of three strings), which names nothing: fontTools cannot read
// such a program, and the descriptor's /CharSet cannot name the glyph. The
// glyph takes the standard string that the font analysis read it as
// (cff_named_sids), one that no encoding names, so that no code shows
// another glyph than before; /CharSet names it so.
#include "writer/fonts/kept_cff_program.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "codec/deflate.h"
#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/fontmap.h"
#include "reader/stream.h"

int kept_cff_program(CarryPlan *p, const FontMap *m, const double *w, unsigned char agree[32]) {
    // The distinct advances to set, each with the entry it becomes.
    double from[256], to[256];
    int codes_of[256];  // code -> index into from, -1 for none
    uint32_t n = 0;
    for (int c = 0; c < 256; c++) {
        codes_of[c] = -1;
        if (!w) continue;
        double a = m->w_prog[c];
        if (isnan(a) || isnan(w[c]) || w[c] == 0 || code_bit(m->notdef, c) ||
            !code_bit(m->defined, c) || a != floor(a) || fabs(a - w[c]) != 1)
            continue;
        uint32_t k = 0;
        while (k < n && from[k] != a) k++;
        if (k == n) {
            from[n] = a;
            to[n++] = w[c];
        }
        if (to[k] != w[c]) to[k] = NAN;  // codes that disagree
        codes_of[c] = (int)k;
    }
    // Another code showing such an advance with another entry.
    for (int c = 0; w && c < 256; c++) {
        if (codes_of[c] >= 0 || isnan(w[c]) || !code_bit(m->defined, c)) continue;
        for (uint32_t k = 0; k < n; k++)
            if (m->w_prog[c] == from[k] && w[c] != to[k]) to[k] = NAN;
    }
    uint32_t keep = 0;
    for (uint32_t k = 0; k < n; k++) keep += !isnan(to[k]);
    if (keep == 0 && !m->charset_renamed) return 0;
    const ObjEntry *e = doc_find(p->doc, m->prog_obj);
    if (!e || !e->has_stream) return 0;
    Buf scratch = {nullptr, 0, 0};
    int64_t len = 0;
    const unsigned char *data = decoded_stream(e, p->doc->data, p->doc->len, &scratch, &len);
    if (!data || len <= 0) {
        free(scratch.data);
        return 0;
    }
    unsigned char *prog = (unsigned char *)malloc((size_t)len);
    if (!prog) {
        free(scratch.data);
        return -1;
    }
    memcpy(prog, data, (size_t)len);
    free(scratch.data);
    unsigned char done[256];
    int set = keep > 0 && cff_set_advances(prog, (uint64_t)len, from, to, n, done) > 0;
    int renamed = m->charset_renamed ? cff_mend_charset(prog, (uint64_t)len) : 0;
    if (renamed < 0 || (!set && !renamed)) {
        free(prog);
        return renamed < 0 ? -1 : 0;
    }
    for (int c = 0; set && c < 256; c++)
        if (codes_of[c] >= 0 && !isnan(to[codes_of[c]]) && done[codes_of[c]]) code_set(agree, c);
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    long rc = qv_deflate(prog, (uint64_t)len, &z, &zlen);
    char dict[96];
    snprintf(dict, sizeof dict, "<< /Length %llu%s /Subtype /Type1C >>",
             (unsigned long long)(rc == 0 ? zlen : (uint64_t)len),
             rc == 0 ? " /Filter /FlateDecode" : "");
    if (rc == 0) {
        free(prog);
        prog = z;
        len = (int64_t)zlen;
    }
    size_t dlen = strlen(dict);
    unsigned char *text = (unsigned char *)malloc(dlen + 1);
    if (!text) {
        free(prog);
        return -1;
    }
    memcpy(text, dict, dlen + 1);
    return carry_set_stream(p, m->prog_obj, text, (int64_t)dlen, prog, len);
}
