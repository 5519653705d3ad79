// Numbering of the carried objects, once the fonts are decided (C = first
// number after the fixed objects):
//  - the q-th distinct object named by the resources texts is C + q;
//  - objects found inside carried texts follow, C + g, C + g + 1, ... in the
//    order they are discovered (carried objects in output order, each one's
//    references in text order);
//  - a simple font is redirected to the embedded font F, wherever it is
//    found, unless it is kept (see font_plan.cpp); a kept font is carried
//    like any other object, under C + q when the resources name it directly,
//    else under the next number after the decision;
//  - an input page becomes its new page dictionary (3i + 3);
//  - the catalog, a page-tree node or an object that does not exist reads as
//    null: it maps to a number that stays a free entry of the table.
#include "writer/carry/carry_number.h"

#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "font/fontmap.h"
#include "reader/value.h"
#include "reader/wellformed.h"
#include "writer/collect/carried.h"
#include "writer/fonts/font_plan.h"
#include "writer/fonts/kept_cid_widths.h"
#include "writer/fonts/kept_cmap.h"
#include "writer/fonts/kept_fonts.h"
#include "writer/fonts/kept_dict.h"
#include "writer/fonts/kept_program.h"

enum { kNull, kPage, kCarry, kFont, kEmbedded };

// A simple font whose fate waits for the decision: its number when it is
// kept (C + q for a collected object, 0 for one found later).
struct PendingFont {
    int64_t num;
    int64_t slot;
};

struct PlanWork {
    int64_t *nulls;  // numbers <= max_num that read as null
    int64_t nnulls, cap_nulls;
    int need_null;
    PendingFont *pending;
    int64_t npending, cap_pending;
    int decided;  // fonts found from now on are decided as they are found
    Buf scratch;  // decoding of font programs and ToUnicode maps
    int64_t F;
    int64_t *next;  // the next free output number
};

static int same_metrics(const FontMetrics &a, const FontMetrics &b) {
    return a.flags == b.flags && a.ascent == b.ascent && a.descent == b.descent &&
        a.cap_height == b.cap_height && a.italic_angle == b.italic_angle && a.stem_v == b.stem_v &&
        a.bbox[0] == b.bbox[0] && a.bbox[1] == b.bbox[1] && a.bbox[2] == b.bbox[2] &&
        a.bbox[3] == b.bbox[3];
}

// The objects of the face that shows fi: the embedded font's are F, those
// of another face are numbered when a font first needs them.
static FaceObjects *face_objects(CarryPlan *p, PlanWork *w, const FontInfo *fi) {
    int face = font_face(fi);
    FaceObjects *fo = &p->faces[face];
    if (fo->num == 0) {
        fo->num = *w->next;
        *w->next += 5;
        if (p->level == 1) fo->cidset = (*w->next)++;
    }
    return fo;
}

// The output font a redirected font becomes: its face with the metrics of
// the font's descriptor (the fonts with equal metrics share it), or the
// face's own Type 0 font when the font states none.
static int64_t redirect_to(CarryPlan *p, PlanWork *w, const FontInfo *fi) {
    FaceObjects *fo = face_objects(p, w, fi);
    if (!fi || !fi->map || !fi->map->metrics.has) {
        fo->named = 1;
        return fo->num;
    }
    const FontMetrics &m = fi->map->metrics;
    int face = font_face(fi);
    for (int64_t i = 0; i < p->ngroups; i++)
        if (p->groups[i].face == face && same_metrics(p->groups[i].m, m)) return p->groups[i].num;
    if (!grow_for_one(p->groups, p->ngroups, p->cap_groups, (int64_t)8)) {
        p->oom = 1;
        return fo->num;
    }
    if (fo->w_obj == 0) fo->w_obj = (*w->next)++;
    int64_t num = *w->next;
    *w->next += 3;
    p->groups[p->ngroups++] = FontGroup{m, num, face};
    return num;
}

static int classify(const CarryPlan *p, int64_t n, int64_t *page) {
    const Doc *doc = p->doc;
    if (carry_is_own(p, n)) return n == p->font_key ? kEmbedded : kCarry;
    if (n <= 0 || n > doc->max_num) return kNull;
    const ObjEntry *e = doc_find(doc, n);
    if (!e || carry_marked(p, n, kMarkDropped)) return kNull;
    if (p->page_of[n] >= 0) {
        *page = p->page_of[n];
        return kPage;
    }
    if (n == doc->catalog) return kNull;
    // A page-tree node, or a page object that the page tree does not list.
    if (obj_type(doc->data, doc->len, e) != 0) return kNull;
    return kCarry;
}

static void push_carried(CarryPlan *p, int64_t old_num, int64_t new_num) {
    if (p->ncarried == p->cap_carried) {
        int64_t ncap = p->cap_carried ? p->cap_carried * 2 : 512;
        int64_t *a = (int64_t *)realloc(p->carried_old, (size_t)ncap * sizeof(int64_t));
        if (!a) {
            p->oom = 1;
            return;
        }
        p->carried_old = a;
        int64_t *b = (int64_t *)realloc(p->carried_new, (size_t)ncap * sizeof(int64_t));
        if (!b) {
            p->oom = 1;
            return;
        }
        p->carried_new = b;
        signed char *c = (signed char *)realloc(p->carried_check, (size_t)ncap);
        if (!c) {
            p->oom = 1;
            return;
        }
        p->carried_check = c;
        p->cap_carried = ncap;
    }
    p->carried_old[p->ncarried] = old_num;
    p->carried_new[p->ncarried] = new_num;
    p->carried_check[p->ncarried] = kTextSound;
    p->ncarried++;
}

static void note_null(CarryPlan *p, PlanWork *w, int64_t n) {
    w->need_null = 1;
    if (n < 0 || n > p->doc->max_num) return;
    if (!grow_for_one(w->nulls, w->nnulls, w->cap_nulls, (int64_t)64)) {
        p->oom = 1;
        return;
    }
    w->nulls[w->nnulls++] = n;
}

// The record of font n, found while the records may be out of order.
static const FontInfo *plan_font_any(const CarryPlan *p, int64_t n) {
    for (int32_t k = p->ninfos - 1; k >= 0; k--)
        if (p->infos[k].obj == n) return &p->infos[k];
    return nullptr;
}

// A font found at e: its record is kept; a simple font gets its map and
// waits for the decision (or, once fonts are decided, is decided now).
// Returns kFont for a simple font that is redirected or waits, kCarry for
// anything that is carried.
static int take_font(CarryPlan *p, PlanWork *w, const ObjEntry *e, int64_t slot) {
    FontInfo fi;
    if (!analyse_font(p->doc->data, p->doc->len, e, &fi)) return kCarry;
    if (fi.kind == kFontSimple) {
        fi.map = font_map_read(p->doc, e, &w->scratch);
        if (!fi.map) {
            p->oom = 1;
            return kCarry;
        }
    } else if (fi.kind == kFontType0 && font_map_read_composite(p->doc, e, &w->scratch, &fi.map)) {
        p->oom = 1;
        return kCarry;
    }
    if (!grow_for_one(p->infos, p->ninfos, p->cap_infos, (int32_t)32)) {
        free(fi.map);
        p->oom = 1;
        return kCarry;
    }
    p->infos[p->ninfos++] = fi;
    // Type 0 and Type 3 fonts keep their own programs and codes; a
    // composite font without one waits for the decision as a simple font
    // does (found after it, no scan tells what its text shows: it is kept,
    // to be refused).
    if (fi.kind != kFontSimple && !fi.map) {
        if (w->decided && (kept_cid_widths(p, &fi) != 0 || kept_cid_cmap(p, &fi) != 0))
            p->oom = 1;
        return kCarry;
    }
    if (w->decided && fi.kind != kFontSimple) {
        p->infos[p->ninfos - 1].kept = 1;
        return kCarry;
    }
    if (w->decided) {
        // Nothing scans the content for such a late font: its strings
        // lose the codes its program lacks wherever they stand.
        FontInfo &late = p->infos[p->ninfos - 1];
        late.kept = font_map_keeps(fi.map);
        late.repair = late.kept && font_map_shows_notdef(fi.map, 0);
        if (late.kept && (kept_font_dict(p, &late) != 0 || kept_font_program(p, &late) != 0))
            p->oom = 1;
        return late.kept ? kCarry : kFont;
    }
    if (!grow_for_one(w->pending, w->npending, w->cap_pending, (int64_t)32)) {
        p->oom = 1;
        return kFont;
    }
    w->pending[w->npending++] = PendingFont{e->num, slot};
    return kFont;
}

// Maps n (seen for the first time) and queues it when it is carried.
static void map_number(CarryPlan *p, PlanWork *w, int64_t n, int64_t carried_num) {
    int64_t page = 0;
    int k = classify(p, n, &page);
    // A text the output makes is no font of the input's.
    if (k == kCarry && !carry_edit_of(p, n)) k = take_font(p, w, doc_find(p->doc, n), 0);
    if (k == kNull) {
        note_null(p, w, n);
    } else if (k == kPage) {
        objmap_push(&p->map, n, layout_page(page));
    } else if (k == kEmbedded) {
        objmap_push(&p->map, n, w->F);
    } else if (k == kFont) {
        if (w->decided) objmap_push(&p->map, n, redirect_to(p, w, plan_font_any(p, n)));
    } else {
        objmap_push(&p->map, n, carried_num);
        push_carried(p, n, carried_num);
    }
}

// Maps the numbers that text t references, each the first time it is seen;
// *next is the next free number.
static void walk_refs(CarryPlan *p, PlanWork *w, const unsigned char *t, int64_t len,
                      int64_t *next) {
    const Doc *doc = p->doc;
    Lexer lx;
    lex_init(&lx, t, 0, len, kLexObjects);
    int64_t n, start, end;
    while (ref_next(&lx, &n, &start, &end)) {
        if (carry_is_own(p, n)) {
            if (p->own_seen[n - carry_own_first(p)]) continue;
            p->own_seen[n - carry_own_first(p)] = 1;
        } else if (n > doc->max_num) {
            w->need_null = 1;
            continue;
        } else {
            if (p->seen[n]) continue;
            p->seen[n] = 1;
        }
        int64_t before = p->ncarried;
        map_number(p, w, n, *next);
        if (p->ncarried > before) (*next)++;
    }
}

// Everything the carried texts from the first'th on reference, breadth
// first; *next is the next free number.
static void walk_carried(CarryPlan *p, PlanWork *w, int64_t first, int64_t *next) {
    const Doc *doc = p->doc;
    for (int64_t i = first; i < p->ncarried && !p->oom; i++) {
        CarriedText ct;
        const CarryEdit *ed = carry_edit_of(p, p->carried_old[i]);
        if (ed) {
            memset(&ct, 0, sizeof ct);
            ct.t = ed->text;
            ct.len = ed->len;
        } else if (carried_text(doc, doc_find(doc, p->carried_old[i]), &ct, kCheckText) < 0) {
            p->oom = 1;
            break;
        }
        // Writing reads the text again; what the check found is kept.
        p->carried_check[i] = (signed char)ct.check;
        walk_refs(p, w, ct.t, ct.t ? ct.len : 0, next);
        free(ct.owned);
    }
}

// A damaged resources dictionary of its own object is written as it was
// read for the content drawn with it (the entries before the damage), so
// that the fonts the output names there are those whose text was
// re-encoded. A text that could not be completed was not walked: the
// objects it names are found now, fonts among them decided as they come.
static int carry_salvaged(CarryPlan *p, PlanWork *w, const ResCache *cache, int64_t *next) {
    if (!cache) return 0;
    const Doc *doc = p->doc;
    for (int64_t k = 0; k < cache->nkept && !p->oom; k++) {
        const ResKept &r = cache->kept[k];
        const ObjEntry *e = r.num > 0 ? doc_find(doc, r.num) : nullptr;
        if (!r.text || !e || e->has_stream || carry_edit_of(p, r.num)) continue;
        int64_t i = 0;
        while (i < p->ncarried && p->carried_old[i] != r.num) i++;
        if (i == p->ncarried) continue;
        unsigned char *text = (unsigned char *)malloc((size_t)r.len);
        if (!text) return -1;
        memcpy(text, r.text, (size_t)r.len);
        if (carry_set_text(p, r.num, text, r.len) != 0) return -1;
        if (p->carried_check[i] == kTextBroken) walk_refs(p, w, r.text, r.len, next);
    }
    return p->oom ? -1 : 0;
}

int carry_plan(CarryPlan *p, const Layout *layout, const PageFonts *pages) {
    const int64_t F = layout->font, C = layout->first_carried;
    const Doc *doc = p->doc;
    if (p->oom) return -1;
    PlanWork w;
    memset(&w, 0, sizeof w);
    w.F = F;
    p->faces[0].num = F;
    FreeOnExit<int64_t> free_nulls(w.nulls);
    FreeOnExit<PendingFont> free_pending(w.pending);
    FreeOnExit<unsigned char> free_scratch(w.scratch.data);
    objmap_init(&p->map, p->nown ? carry_own_first(p) + p->nown - 1 : doc->max_num);

    // The objects the resources name directly. seen[] already marks them.
    for (int64_t q = 0; q < p->ncollected; q++) {
        int64_t n = p->collected[q];
        int64_t page = 0;
        if (carry_is_own(p, n)) p->own_seen[n - carry_own_first(p)] = 1;
        int k = classify(p, n, &page);
        if (k == kCarry && !carry_edit_of(p, n)) k = take_font(p, &w, doc_find(doc, n), C + q);
        if (k == kNull) {
            note_null(p, &w, n);
        } else if (k == kPage) {
            objmap_push(&p->map, n, layout_page(page));
        } else if (k == kEmbedded) {
            objmap_push(&p->map, n, F);
        } else if (k == kCarry) {
            objmap_push(&p->map, n, C + q);
            push_carried(p, n, C + q);
        }
    }

    // Everything the carried texts reference, breadth first, the simple
    // fonts aside: whether a font is kept (and what its descriptor and
    // program bring) depends on the text that the pages, forms, patterns
    // and glyph procedures found here show in it.
    int64_t next = C + p->ncollected;
    w.next = &next;
    walk_carried(p, &w, 0, &next);
    if (p->oom) return -1;
    int64_t walked = p->ncarried;
    if (fonts_decide(p, pages) != 0) return -1;
    w.decided = 1;
    for (int64_t i = 0; i < w.npending; i++) {
        const PendingFont &pf = w.pending[i];
        const FontInfo *fi = plan_font(p, pf.num);
        if (fi && fi->kept) {
            int64_t num = pf.slot > 0 ? pf.slot : next++;
            objmap_push(&p->map, pf.num, num);
            push_carried(p, pf.num, num);
        } else {
            objmap_push(&p->map, pf.num, redirect_to(p, &w, fi));
        }
    }
    if (carry_salvaged(p, &w, pages->cache, &next) != 0) return -1;
    // What the kept fonts bring with them.
    walk_carried(p, &w, walked, &next);
    if (p->oom) return -1;
    plan_sort_fonts(p);
    if (kept_font_additions(p) != 0 || carry_index_numbers(p) != 0) return -1;

    // A text the output makes names the embedded font.
    if (p->font_key > 0) p->faces[0].named = 1;
    // The embedded font's CIDSet, where it is written: F + 5 on is taken by
    // the layout.
    if (p->level == 1 && (p->faces[0].named || p->faces[0].w_obj > 0)) p->faces[0].cidset = next++;
    p->size = next;
    if (w.need_null) {
        // The lowest C + q that stays unwritten, else one more number.
        int64_t first_free = 0;
        for (int64_t q = 0; q < p->ncollected && first_free == 0; q++)
            if (objmap_get(&p->map, p->collected[q]) != C + q) first_free = C + q;
        if (first_free == 0) first_free = p->size++;
        p->null_num = first_free;
        for (int64_t i = 0; i < w.nnulls; i++) objmap_push(&p->map, w.nulls[i], p->null_num);
    }
    return 0;
}
