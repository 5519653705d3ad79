// The font resources of a page. A resources dictionary names its fonts in
// its /Font entry, a dictionary (direct or indirect) from resource names to
// font dictionaries; the content selects a font by that name with Tf.
#include "font/fontres.h"

#include <stdlib.h>
#include <string.h>

#include "reader/objaccess.h"

namespace {

struct NameAt {
    const char *name;
    int32_t at;
};

int by_name_then_place(const void *pa, const void *pb) {
    const NameAt *a = (const NameAt *)pa, *b = (const NameAt *)pb;
    int c = strcmp(a->name, b->name);
    return c ? c : (a->at > b->at) - (a->at < b->at);
}

}  // namespace

// A name given twice is its last entry's, as the carried dictionary keeps
// only that one (and the loader, like qpdf, reads it so): the content is
// re-encoded for the font that the output names. Each name keeps the place
// of its first entry; one whose last value is no reference is left out.
static void keep_last_entries(FontResList *list) {
    int32_t n = list->count;
    NameAt *s = n > 1 ? (NameAt *)malloc((size_t)n * sizeof *s) : nullptr;
    if (s) {
        for (int32_t i = 0; i < n; i++) s[i] = NameAt{list->items[i].name, i};
        qsort(s, (size_t)n, sizeof *s, by_name_then_place);
        for (int32_t i = 0, j; i < n; i = j) {
            int64_t last = list->items[s[i].at].obj;
            for (j = i + 1; j < n && strcmp(s[j].name, s[i].name) == 0; j++) {
                last = list->items[s[j].at].obj;
                list->items[s[j].at].obj = 0;
            }
            list->items[s[i].at].obj = last;
        }
        free(s);
    }
    int32_t w = 0;
    for (int32_t i = 0; i < n; i++)
        if (list->items[i].obj > 0) list->items[w++] = list->items[i];
    list->count = w;
}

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
        if (n < 1 || n > 63) continue;
        char name[64];
        memcpy(name, s.buf + key.body_start, (size_t)n);
        name[n] = 0;
        // Entries whose value is no reference are listed until the last
        // entry of each name is known.
        if (!fontreslist_push(list, name, val.type == kValRef && val.num > 0 ? val.num : 0)) break;
    }
    keep_last_entries(list);
}
