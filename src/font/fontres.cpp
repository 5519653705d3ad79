// The font resources of a page. A resources dictionary names its fonts in
// its /Font entry, a dictionary (direct or indirect) from resource names to
// font dictionaries; the content selects a font by that name with Tf.
#include "font/fontres.h"

#include <string.h>

#include "reader/objaccess.h"

void page_font_list(const Doc *doc, const unsigned char *t, int64_t len, FontResList *list) {
    Value v, fonts;
    Span s;
    if (!dict_get(t, 0, len, "Font", &v) || !resolve_value(doc, t, &v, &s, &fonts)) return;
    if (fonts.type != kTokDictOpen) return;
    Lexer lx;
    if (!dict_begin(&lx, s.buf, fonts.start, fonts.end)) return;
    Token key;
    Value val;
    while (dict_entry(&lx, &key, &val)) {
        // The name as written (a "#xx" escape stays as it is): the content
        // names the font with the same bytes.
        int64_t n = key.body_end - key.body_start;
        if (val.type != kValRef || val.num <= 0 || n < 1 || n > 63) continue;
        char name[64];
        memcpy(name, s.buf + key.body_start, (size_t)n);
        name[n] = 0;
        if (!fontreslist_push(list, name, val.num)) return;
    }
}
