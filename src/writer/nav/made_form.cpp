// The forms the output draws itself: appearances of fields shown from their
// values, of annotations and buttons that came without one.
//
// The form's box is the annotation's rectangle moved to the origin; on a
// page that the output turns upright the form turns with it (its /Matrix),
// as the rectangle does (annots.cpp).
#include <stdlib.h>

#include "codec/deflate.h"
#include "writer/nav/navwork.h"

int64_t nav_made_form(NavWork *w, const PageXform *xf, double W, double H, EdText *content,
                      int uses) {
    int64_t dlen;
    unsigned char *data = ed_take(content, &dlen);
    int64_t font = uses & kMadeFont ? carry_embedded_font_key(w->plan) : 1;
    if (!data || font <= 0) {
        free(data);
        w->oom = 1;
        return 0;
    }
    EdText dict;
    ed_init(&dict);
    ed_str(&dict, "<< /Type /XObject /Subtype /Form /BBox [ 0 0");
    ed_num(&dict, W);
    ed_num(&dict, H);
    ed_str(&dict, " ]");
    if (xf && xf->rot != 0) {
        double m[6];
        xf_turn(xf, m);
        ed_str(&dict, " /Matrix [");
        for (int k = 0; k < 6; k++) ed_num(&dict, m[k]);
        ed_str(&dict, " ]");
    }
    ed_str(&dict, " /Resources <<");
    if (uses & kMadeFont) {
        ed_str(&dict, " /Font << /F0");
        ed_ref(&dict, font);
        ed_str(&dict, " >>");
    }
    // Highlighting darkens what lies under it instead of covering it.
    if (uses & kMadeMultiply) ed_str(&dict, " /ExtGState << /M0 << /BM /Multiply >> >>");
    // Compressed as all the output writes; where deflate fails, as it is.
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (dlen > 0 && qv_deflate_chain(data, (uint64_t)dlen, kDeflateWriteChain, &z, &zlen) == 0) {
        free(data);
        data = z;
        dlen = (int64_t)zlen;
        ed_str(&dict, " >> /Filter /FlateDecode /Length");
    } else {
        ed_str(&dict, " >> /Length");
    }
    ed_num(&dict, (double)dlen);
    ed_str(&dict, " >>");
    int64_t len;
    unsigned char *text = ed_take(&dict, &len);
    if (!text) {
        free(data);
        w->oom = 1;
        return 0;
    }
    int64_t key = carry_new_object(w->plan, text, len, data, dlen);
    if (key < 0) {
        w->oom = 1;
        return 0;
    }
    return key;
}
