// A subset keeps glyph ids (the glyphs not shown lose their outlines), so
// that the text's two-byte codes, the glyph ids, need no renumbering; its
// name carries a subset tag (PDF 32000-1, 9.6.4), and its CIDSet lists the
// kept glyphs, which PDF/A-1 asks of a CIDFont subset.
#include "writer/fonts/face_program.h"

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/error.h"
#include "codec/deflate.h"
#include "data/faces_data.h"
#include "font/faces.h"
#include "font/faces_square.h"
#include "font/showable.h"
#include "font/subset.h"
#include "font/ttf.h"

// The name of the added square: a standard string ("001.000") that no
// glyph of the faces has, readers reaching the glyph by its id alone.
static const uint32_t kSquareSid = 379;

void face_keep(const GlyphUse *use, unsigned char keep[8192]) {
    memcpy(keep, use->used, 8192);
    keep[0] |= 1;
}

void face_subset_name(int face, const unsigned char keep[8192], char name[96]) {
    const char *ps = face_ps_name(face);
    if (!ps) ps = "LiberationSans";
    char tag[8];
    subset_tag(keep, ps, (uint32_t)strlen(ps), tag);
    memcpy(name, tag, 7);
    size_t n = strlen(ps);
    if (n > 88) n = 88;
    memcpy(name + 7, ps, n);
    name[7 + n] = 0;
}

int write_face_program(Out *o, int64_t num, int face, const unsigned char keep[8192]) {
    FaceProgram prog = face_program(face);
    const unsigned char *src = prog.data;
    uint64_t src_len = prog.len;
    if (prog.cff) {
        // A CIDFontType0C program is a bare CFF: the OpenType wrapper goes.
        uint32_t at = 0, len = 0;
        if (!ttf_find_table(prog.data, prog.len, "CFF ", &at, &len)) src = nullptr;
        src = src ? prog.data + at : nullptr;
        src_len = len;
    }
    Buf sub;
    buf_init(&sub);
    // The white square drawn for a face that lacks one, where text shows it.
    int added = face_added_square(face);
    unsigned char square[64];
    int square_len = added >= 0 && (keep[added >> 3] >> (added & 7) & 1)
        ? face_square_charstring(face, square)
        : 0;
    int kept = -1;
    if (src && square_len > 0)
        kept = cff_subset_plus(src, src_len, keep, square, (uint64_t)square_len, kSquareSid, &sub);
    else if (src)
        kept = prog.cff ? cff_subset(src, src_len, keep, &sub)
                        : ttf_subset_cid(src, src_len, keep, &sub);
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (kept < 0 || !sub.data || qv_deflate(sub.data, sub.len, &z, &zlen) != 0) {
        buf_free(&sub);
        set_error("cannot subset the replacement font %s", face_ps_name(face));
        return -1;
    }
    out_begin_obj(o, num);
    if (prog.cff)
        out_fmt(o, "<< /Length %llu /Subtype /CIDFontType0C /Filter /FlateDecode >>\nstream\n",
                (unsigned long long)zlen);
    else
        out_fmt(o, "<< /Length %llu /Length1 %llu /Filter /FlateDecode >>\nstream\n",
                (unsigned long long)zlen, (unsigned long long)sub.len);
    out_bytes(o, z, zlen);
    out_str(o, "\nendstream\nendobj\n");
    free(z);
    buf_free(&sub);
    return 0;
}

void write_face_cidset(Out *o, int64_t num, const unsigned char keep[8192]) {
    unsigned char bits[8192];
    uint32_t n = 0;
    memset(bits, 0, sizeof bits);
    for (uint32_t g = 0; g < 65536; g++) {
        if (!(keep[g >> 3] >> (g & 7) & 1)) continue;
        bits[g >> 3] = (unsigned char)(bits[g >> 3] | 0x80u >> (g & 7));
        n = g / 8 + 1;
    }
    out_begin_obj(o, num);
    out_fmt(o, "<< /Length %u >>\nstream\n", n);
    out_bytes(o, bits, n);
    out_str(o, "\nendstream\nendobj\n");
}
