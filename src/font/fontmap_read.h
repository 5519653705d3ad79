// What the simple and the composite fonts' maps are read with: the values
// of a font dictionary, its font descriptor, and a code's glyphs in the face
// that shows it.
#pragma once
#include <stdint.h>

#include "font/font_metrics.h"
#include "font/glyphnames.h"
#include "reader/doc.h"
#include "reader/objaccess.h"

// The number that v (read in buf) is or names; def when it is none.
double number_of(const Doc *doc, const unsigned char *buf, const Value *v, double def);
// The name token that v is, its text in *name; 0 when v is no name.
int name_of(const unsigned char *buf, const Value *v, GlyphName *name);
// The dictionary v (read in buf) is or names, as a span; 0 when none.
int dict_value_span(const Doc *doc, const unsigned char *buf, const Value *v, Span *out);
// The stream that v names, or null.
const ObjEntry *stream_of(const Doc *doc, const Value *v);

struct Descriptor {
    int32_t has;  // the font has a descriptor
    double missing_width;
    int64_t flags;
    double weight, italic_angle, stem_v;  // as stated, 0 when not
    const ObjEntry *prog;
    int prog_kind;
    FontMetrics metrics;
};

// The descriptor v (read in buf) names or is; d->has 0 when it is none.
void read_descriptor(const Doc *doc, const unsigned char *buf, const Value *v, Descriptor *d);
