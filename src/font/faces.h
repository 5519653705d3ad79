// Which replacement face (data/faces_data.h) shows a font that the input
// does not embed: by its name first, then by its descriptor.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

// What the input says of a font: its /BaseFont and, when it has a
// descriptor, /Flags, /FontWeight, /StemV and /ItalicAngle (0 when absent).
struct FaceQuery {
    const char *name;
    uint32_t name_len;
    int32_t has_descriptor;
    uint32_t flags;
    int32_t weight;
    double stem_v;
    double italic_angle;
    // Whether the font's /Widths give every letter and every other code
    // shown the same advance: a fixed-pitch font whose descriptor does not
    // say so (Distiller leaves /Flags 32 on every font it does not embed).
    int32_t fixed_widths;
};

// The ReplacementFace of the font.
int face_for_font(const FaceQuery *q);
// The PostScript name of a face ("LiberationSerif-BoldItalic"), null for a
// number that is none.
const char *face_ps_name(int face);
// Whether a face is shown through its own built-in encoding (the Symbol and
// Dingbats faces, whose glyphs have no standard encoding).
int face_uses_builtin_encoding(int face);
// That encoding: the glyph names of Symbol's or ZapfDingbats' built-in
// encoding (the faces' CFF programs encode no codes of their own, OpenType
// reaching their glyphs through Unicode), {nullptr, 0} for a code without
// one. Returns the number of codes with a name, 0 for the other faces.
int face_builtin_encoding(int face, GlyphName names[256]);
