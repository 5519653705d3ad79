// Content streams other than the pages' that show text in redirected fonts.
//
// A simple font is redirected to the embedded font everywhere, because the
// map has one entry per input object: the resources of forms, patterns,
// glyph procedures and annotation appearances name the embedded font in its
// place as much as the pages' do. Each such content stream must then have
// its text re-encoded like a page's, or its one-byte codes would be read as
// the embedded font's two-byte glyph indices. Producers draw headers,
// footers and repeated figures that way, with the page's fonts.

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/error.h"
#include "base/mem.h"
#include "font/fontres.h"
#include "content/rewrite.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "reader/wellformed.h"
#include "writer/collect/carry.h"
#include "writer/carry/carry_forms.h"
#include "writer/collect/carried.h"
#include "writer/fonts/font_plan.h"

// The re-encoded stream of node cn, carried as object i: 1; 0 when it is to
// be copied as it is (it shows no text in a redirected font); -1 with the
// message set when it shows such text but cannot be re-encoded, since
// copied as it is its one-byte codes would be read as the embedded font's
// two-byte glyph indices.
static int rewrite_node(const CarryPlan *p, const ContentNode &cn, int64_t i, Buf *scratch,
                        CarryForm *cf) {
    const Doc *doc = p->doc;
    const ObjEntry *e = doc_find(doc, cn.obj);
    if (!e || !e->has_stream || e->in_objstm || e->dict_start < 0 ||
        e->stream_kw <= e->dict_start || stream_data_len(e) <= 0 || !cn.res)
        return 0;
    FontResList fonts = {nullptr, 0, 0};
    page_font_list(doc, cn.res, cn.res_len, &fonts);
    FreeOnExit<FontRes> free_fonts(fonts.items);
    if (!content_needs_rewrite(&fonts, p->infos, p->ninfos)) return 0;

    scratch->len = 0;
    int64_t n = 0;
    const unsigned char *content = decoded_stream(e, doc->data, doc->len, scratch, &n);
    // A filter the reader does not decode hands the data out as it is; with
    // the /Filter entry removed it would be read as content.
    const unsigned char *t = doc->data;
    Value filter;
    if (!content || (content == t + e->data_start &&
                     dict_get(t, e->dict_start, e->stream_kw, "Filter", &filter))) {
        set_error("form %ld: cannot read content stream", (long)cn.obj);
        return -1;
    }
    int64_t nlen = 0;
    unsigned char *data =
        rewrite_content(content, n, &fonts, p->infos, p->ninfos, p->glyphs, &nlen);
    if (!data) {
        set_error("out of memory");
        return -1;
    }
    // Re-encoding that changed no byte leaves the stream to be copied as it
    // is encoded.
    if (nlen == n && memcmp(data, content, (size_t)n) == 0) {
        free(data);
        return 0;
    }
    unsigned char *dict = nullptr;
    int64_t dict_len = 0;
    char close[8];
    if (edited_stream_dict(doc, e, nlen, 1, &dict, &dict_len) != kDictNew ||
        text_check(dict, 0, dict_len, close, sizeof close) != kTextSound) {
        free(dict);
        free(data);
        set_error("form %ld: its re-encoded text cannot be written (damaged dictionary)",
                  (long)cn.obj);
        return -1;
    }
    cf->index = i;
    cf->dict = dict;
    cf->dict_len = dict_len;
    cf->data = data;
    cf->data_len = nlen;
    return 1;
}

static int by_index(const void *a, const void *b) {
    int64_t x = ((const CarryForm *)a)->index, y = ((const CarryForm *)b)->index;
    return x < y ? -1 : x > y;
}

int carry_rewrite_forms(CarryPlan *p) {
    if (p->nnodes == 0) return 0;
    const Doc *doc = p->doc;
    // Node objects are carried; their place in the carried list.
    int64_t *slot = (int64_t *)malloc(((size_t)doc->max_num + 1) * sizeof(int64_t));
    if (!slot) {
        set_error("out of memory");
        return -1;
    }
    FreeOnExit<int64_t> free_slot(slot);
    for (int64_t n = 0; n <= doc->max_num; n++) slot[n] = -1;
    for (int64_t i = 0; i < p->ncarried; i++)
        if (p->carried_old[i] >= 0 && p->carried_old[i] <= doc->max_num)
            slot[p->carried_old[i]] = i;
    Buf scratch = {nullptr, 0, 0};
    for (int64_t k = 0; k < p->nnodes; k++) {
        const ContentNode &cn = p->nodes[k];
        CarryForm cf;
        if (cn.obj < 0 || cn.obj > doc->max_num || slot[cn.obj] < 0) continue;
        int r = rewrite_node(p, cn, slot[cn.obj], &scratch, &cf);
        if (r == 0) continue;
        if (r < 0 || !grow_for_one(p->forms, p->nforms, p->cap_forms, (int64_t)16)) {
            if (r > 0) {
                free(cf.dict);
                free(cf.data);
                set_error("out of memory");
            }
            free(scratch.data);
            return -1;
        }
        p->forms[p->nforms++] = cf;
    }
    free(scratch.data);
    if (p->nforms > 1) qsort(p->forms, (size_t)p->nforms, sizeof(CarryForm), by_index);
    return 0;
}
