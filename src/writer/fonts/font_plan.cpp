// Which simple fonts are kept and which are redirected to the embedded font,
// and which composite fonts without their program are redirected to a face.
//
// A simple font whose program is embedded and can be read is kept: its
// dictionaries, program and codes are carried as they are, and the content
// that shows it keeps its strings. A font without its program (PDF/A wants
// every font embedded), or with one that cannot be read, is redirected, its
// text re-encoded into the embedded font's glyphs.
//
// A kept font whose program lacks the glyph of a code (a subset holds the
// glyphs its text uses, a code's name may be one the program does not
// have) shows .notdef for that code: whether some content shows such a code
// is read from the content streams that use the font, the pages', and
// those of the forms, tiling patterns, Type 3 glyph procedures and
// soft-mask groups they draw, each with the resources it is drawn with. A
// font that some content shows one in has those codes taken out of its
// strings.
//
// A composite font without its program is redirected when no content that
// uses it shows a code its face cannot show (read by the same walk);
// otherwise it is kept, and refused as not embedded.
//
// Resources: a form or pattern without /Resources of its own uses those of
// the content that draws it (the first one found); a Type 3 font's glyph
// procedures use the font's /Resources, else those of the content that
// shows the font.
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "font/fontmap.h"
#include "font/fontres.h"
#include "content/notdef.h"
#include "content/rewrite.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "writer/collect/carry.h"
#include "writer/collect/page_content.h"
#include "writer/fonts/font_plan.h"
#include "writer/fonts/kept_cid_widths.h"
#include "writer/fonts/kept_cmap.h"
#include "writer/fonts/kept_dict.h"
#include "writer/fonts/kept_program.h"

namespace {

struct Walk {
    CarryPlan *p;
    ResCache *cache;  // damaged resources, read as the pages' are
    unsigned char *is_node;  // per object number 0..max_num
    // Resources dictionaries already walked, by their first byte, in an
    // open-addressing table; and the ones still to walk.
    const unsigned char **seen;
    int64_t nseen, cap_seen;
    ResText *todo;
    int64_t ntodo, cap_todo;
    int oom;
};

}  // namespace

static uint64_t ptr_hash(const unsigned char *q) {
    return (uint64_t)(uintptr_t)q * 0x9E3779B97F4A7C15ull;
}

// 1 when q was not yet in the set.
static int seen_insert(Walk *w, const unsigned char *q) {
    if (w->nseen * 2 >= w->cap_seen) {
        int64_t ncap = w->cap_seen ? w->cap_seen * 2 : 256;
        const unsigned char **t = (const unsigned char **)calloc((size_t)ncap, sizeof *t);
        if (!t) {
            w->oom = 1;
            return 0;
        }
        for (int64_t i = 0; i < w->cap_seen; i++) {
            if (!w->seen[i]) continue;
            int64_t s = (int64_t)(ptr_hash(w->seen[i]) % (uint64_t)ncap);
            while (t[s]) s = (s + 1) % ncap;
            t[s] = w->seen[i];
        }
        free(w->seen);
        w->seen = t;
        w->cap_seen = ncap;
    }
    int64_t s = (int64_t)(ptr_hash(q) % (uint64_t)w->cap_seen);
    while (w->seen[s]) {
        if (w->seen[s] == q) return 0;
        s = (s + 1) % w->cap_seen;
    }
    w->seen[s] = q;
    w->nseen++;
    return 1;
}

static void visit(Walk *w, const ResText &r) {
    if (!r.p || r.len <= 0 || !seen_insert(w, r.p)) return;
    if (!grow_for_one(w->todo, w->ntodo, w->cap_todo, (int64_t)64)) {
        w->oom = 1;
        return;
    }
    w->todo[w->ntodo++] = r;
}

// The dictionary v (read in buf) is or names, as a span from "<<" through
// ">>"; 0 when it is none.
static int dict_of(const Doc *doc, const unsigned char *buf, const Value *v, ResText *out) {
    Span s;
    Value r;
    if (!resolve_value(doc, buf, v, &s, &r) || r.type != kTokDictOpen || r.err) return 0;
    out->p = s.buf + r.start;
    out->len = r.end - r.start;
    return 1;
}

// The /key entry of the dictionary d, as a dictionary.
static int sub_dict(const Doc *doc, const ResText &d, const char *key, ResText *out) {
    Value v;
    return dict_get(d.p, 0, d.len, key, &v) && dict_of(doc, d.p, &v, out);
}

// The stream object that v names, with its dictionary; null when none.
static const ObjEntry *stream_named(const Doc *doc, const Value &v, ResText *dict) {
    if (v.type != kValRef || v.num <= 0 || v.num > doc->max_num) return nullptr;
    const ObjEntry *e = doc_find(doc, v.num);
    if (!e || !e->has_stream || e->in_objstm || e->dict_start < 0 || e->stream_kw <= e->dict_start)
        return nullptr;
    dict->p = doc->data + e->dict_start;
    dict->len = e->stream_kw - e->dict_start;
    return e;
}

// The /Resources of the dictionary d, read as a page's are: a damaged one
// as the entries before the damage, which the carried object then holds.
static int resources_of(Walk *w, const ResText &d, ResText *out) {
    Value v;
    return dict_get(d.p, 0, d.len, "Resources", &v) &&
           resources_value(w->p->doc, d.p, &v, w->cache, out);
}

// A form XObject: /Subtype /Form. A tiling pattern: /PatternType 1.
static int is_content_dict(const ResText &d) {
    static const char *const keys[] = {"Subtype", "PatternType"};
    Value v[2];
    uint32_t found = dict_get_keys(d.p, 0, d.len, keys, 2, v);
    if ((found & 1) && value_is_name(d.p, &v[0], "Form")) return 1;
    if (found & 2) {
        Lexer lx;
        Token t;
        lex_init(&lx, d.p, v[1].start, v[1].end, kLexObjects);
        return lex_next(&lx, &t) == kTokInt && tok_int(d.p, &t) == 1;
    }
    return 0;
}

static void add_node(Walk *w, int64_t obj, const ResText &res) {
    CarryPlan *p = w->p;
    if (w->is_node[obj]) return;
    w->is_node[obj] = 1;
    if (!grow_for_one(p->nodes, p->nnodes, p->cap_nodes, (int64_t)32)) {
        w->oom = 1;
        return;
    }
    p->nodes[p->nnodes++] = ContentNode{obj, res.p, res.p ? res.len : 0};
    visit(w, res);
}

// A stream drawn with the resources `drawn_in`: a node with its own
// resources, or with those.
static void content_stream(Walk *w, const ObjEntry *e, const ResText &dict,
                           const ResText &drawn_in) {
    ResText own;
    add_node(w, e->num, resources_of(w, dict, &own) ? own : drawn_in);
}

// The forms and patterns of an /XObject or /Pattern dictionary d.
static void walk_drawn(Walk *w, const ResText &d, const ResText &r) {
    Lexer lx;
    if (!dict_begin(&lx, d.p, 0, d.len)) return;
    Token k;
    Value v;
    while (dict_entry(&lx, &k, &v)) {
        ResText sd;
        const ObjEntry *e = stream_named(w->p->doc, v, &sd);
        if (e && is_content_dict(sd)) content_stream(w, e, sd, r);
    }
}

// The glyph procedures of the Type 3 fonts of a /Font dictionary d.
static void walk_type3(Walk *w, const ResText &d, const ResText &r) {
    const Doc *doc = w->p->doc;
    Lexer lx;
    if (!dict_begin(&lx, d.p, 0, d.len)) return;
    Token k;
    Value v;
    while (dict_entry(&lx, &k, &v)) {
        // Fonts found while carrying have their records (the resources of
        // every page name them again): only a Type 3 font has procedures.
        const FontInfo *known = v.type == kValRef ? plan_font(w->p, v.num) : nullptr;
        if (known && known->kind != kFontType3) continue;
        FontInfo fi;
        const ObjEntry *e = v.type == kValRef && v.num > 0 ? doc_find(doc, v.num) : nullptr;
        ResText fd, procs, own;
        if (!e || !analyse_font(doc->data, doc->len, e, &fi) || fi.kind != kFontType3 ||
            !dict_of(doc, d.p, &v, &fd))
            continue;
        ResText res3 = resources_of(w, fd, &own) ? own : r;
        visit(w, res3);
        if (!sub_dict(doc, fd, "CharProcs", &procs)) continue;
        Lexer pl;
        if (!dict_begin(&pl, procs.p, 0, procs.len)) continue;
        Token pk;
        Value pv;
        while (dict_entry(&pl, &pk, &pv)) {
            ResText sd;
            const ObjEntry *g = stream_named(doc, pv, &sd);
            if (g) add_node(w, g->num, res3);
        }
    }
}

// The soft-mask groups of the graphics states of an /ExtGState dictionary d.
static void walk_masks(Walk *w, const ResText &d, const ResText &r) {
    const Doc *doc = w->p->doc;
    Lexer lx;
    if (!dict_begin(&lx, d.p, 0, d.len)) return;
    Token k;
    Value v, g;
    while (dict_entry(&lx, &k, &v)) {
        ResText gs, mask, sd;
        if (!dict_of(doc, d.p, &v, &gs) || !sub_dict(doc, gs, "SMask", &mask) ||
            !dict_get(mask.p, 0, mask.len, "G", &g))
            continue;
        const ObjEntry *e = stream_named(doc, g, &sd);
        if (e && is_content_dict(sd)) content_stream(w, e, sd, r);
    }
}

static void walk_resources(Walk *w, const ResText &r) {
    const Doc *doc = w->p->doc;
    static const char *const keys[] = {"XObject", "Pattern", "Font", "ExtGState"};
    Value v[4];
    uint32_t found = dict_get_keys(r.p, 0, r.len, keys, 4, v);
    ResText d;
    for (int k = 0; k < 2; k++)
        if ((found >> k & 1) && dict_of(doc, r.p, &v[k], &d)) walk_drawn(w, d, r);
    if ((found & 4) && dict_of(doc, r.p, &v[2], &d)) walk_type3(w, d, r);
    if ((found & 8) && dict_of(doc, r.p, &v[3], &d)) walk_masks(w, d, r);
}

// Every carried content stream: those the pages' resources lead to, then
// any other carried form (an annotation's appearance, say) with its own
// resources.
static int find_nodes(CarryPlan *p, const PageFonts *pages) {
    const Doc *doc = p->doc;
    Walk w;
    memset(&w, 0, sizeof w);
    w.p = p;
    w.cache = pages->cache;
    w.is_node = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    if (!w.is_node) return -1;
    for (int32_t i = 0; i < pages->count; i++) visit(&w, pages->res[i]);
    // A copy: walking the dictionary adds to todo, which may move it.
    for (int64_t i = 0; i < w.ntodo && !w.oom; i++) {
        const ResText r = w.todo[i];
        walk_resources(&w, r);
    }
    for (int64_t i = 0; i < p->ncarried && !w.oom; i++) {
        Value v;
        v.type = kValRef;
        v.num = p->carried_old[i];
        ResText sd;
        const ObjEntry *e = stream_named(doc, v, &sd);
        // An annotation's appearance is a form even where its dictionary
        // leaves /Subtype out.
        if (e && !w.is_node[e->num] &&
            (is_content_dict(sd) || carry_marked(p, e->num, kMarkAppearance)))
            content_stream(&w, e, sd, ResText{});
    }
    // Resources reached only now (those of such forms) may lead further.
    // A copy: walking the dictionary adds to todo, which may move it.
    for (int64_t i = 0; i < w.ntodo && !w.oom; i++) {
        const ResText r = w.todo[i];
        walk_resources(&w, r);
    }
    free(w.is_node);
    free(w.seen);
    free(w.todo);
    return w.oom ? -1 : 0;
}

static int by_obj(const void *a, const void *b) {
    int64_t x = ((const FontInfo *)a)->obj, y = ((const FontInfo *)b)->obj;
    return x < y ? -1 : x > y;
}

void plan_sort_fonts(CarryPlan *p) {
    // Already in order (as they mostly are): nothing to do.
    int sorted = 1;
    for (int32_t i = 1; i < p->ninfos && sorted; i++)
        sorted = p->infos[i - 1].obj < p->infos[i].obj;
    if (sorted) return;
    if (p->ninfos > 1) qsort(p->infos, (size_t)p->ninfos, sizeof(FontInfo), by_obj);
}

const FontInfo *plan_font(const CarryPlan *p, int64_t obj) {
    return font_info_find(p->infos, p->ninfos, obj);
}

// Whether a font of the list is one whose shown codes decide its fate.
static int names_candidate(const CarryPlan *p, const FontResList *fonts,
                           const unsigned char *cand) {
    for (int32_t k = 0; k < fonts->count; k++) {
        const FontInfo *f = plan_font(p, fonts->items[k].obj);
        if (f && cand[f - p->infos]) return 1;
    }
    return 0;
}

// Whether content c can select a font of the list whose shown codes decide
// its fate: the name of its resource stands in the bytes (a name written
// with # escapes cannot be ruled out so). Most pages never name such a font
// and need no walk.
static int may_select_candidate(const CarryPlan *p, const FontResList *fonts,
                                const unsigned char *cand, const unsigned char *c, int64_t n) {
    if (memchr(c, '#', (size_t)n)) return 1;
    for (int32_t k = 0; k < fonts->count; k++) {
        const FontInfo *f = plan_font(p, fonts->items[k].obj);
        if (!f || !cand[f - p->infos]) continue;
        char key[66];
        key[0] = '/';
        size_t len = strnlen(fonts->items[k].name, sizeof fonts->items[k].name);
        memcpy(key + 1, fonts->items[k].name, len);
        if (memmem(c, (size_t)n, key, len + 1)) return 1;
    }
    return 0;
}

// A composite font with a map whose fate the scan decides.
static int composite_waits(const FontInfo *f) {
    return f->kind == kFontType0 && f->map && !f->kept;
}

// Composite fonts of the list that may show CID 0 are repaired where
// content c shows code 0000 at all.
static void settle_composite(CarryPlan *p, const FontResList *fonts, unsigned char *cand,
                             const unsigned char *c, int64_t n) {
    int zero = -1;  // content_shows_zero_pair, once looked
    for (int32_t k = 0; k < fonts->count; k++) {
        const FontInfo *f = plan_font(p, fonts->items[k].obj);
        if (!f || f->kind != kFontType0 || f->map || !cand[f - p->infos]) continue;
        if (zero < 0) zero = content_shows_zero_pair(c, n);
        if (!zero) return;
        p->infos[f - p->infos].repair = 1;
        cand[f - p->infos] = 0;
    }
}

// A candidate that some content already showed a code without a glyph in
// is repaired whatever the rest shows (a composite font is kept): it
// decides no walk any more.
static void settle_candidates(CarryPlan *p, unsigned char *cand) {
    for (int32_t i = 0; i < p->ninfos; i++)
        if (cand[i] && composite_waits(&p->infos[i]) && p->infos[i].map->cid_lacking) {
            p->infos[i].kept = 1;
            cand[i] = 0;
        } else if (cand[i] && font_map_shows_notdef(p->infos[i].map, 1)) {
            p->infos[i].repair = 1;
            cand[i] = 0;
        }
}

// Decoded page content kept for writing the pages, at most this much: its
// pages are then decoded once, not twice. Past it a page decodes again when
// it is written, so that memory stays bounded whatever the document. The
// bound of input + 1.5 x output + 32 MiB leaves little over for it where a
// compact output holds many objects (R's reference manual: 70,000 objects,
// 24,000 annotations, 7 MB out): decoding a page twice costs less.
static const uint64_t kKeepLimit = 2u << 20;

// Keeps a copy of page i's decoded content c (n bytes, in scratch or joined:
// content read in place from the file costs nothing to read again) that
// spent `spent` of the budget. A copy of its size: the decoding buffers
// start at a megabyte and are reused from page to page.
static void keep_content(CarryPlan *p, int32_t i, int32_t npages, const Buf *scratch,
                         const Buf *joined, const unsigned char *c, int64_t n, uint64_t spent) {
    if (c != scratch->data && c != joined->data) return;
    uint64_t size = (uint64_t)n + 1;
    if (p->kept_bytes + size > kKeepLimit) return;
    if (!p->kept) {
        p->kept = (KeptContent *)calloc((size_t)npages, sizeof *p->kept);
        if (!p->kept) return;
        p->nkept = npages;
    }
    unsigned char *copy = (unsigned char *)malloc((size_t)size);
    if (!copy) return;
    memcpy(copy, c, (size_t)n);
    copy[n] = 0;
    p->kept[i].buf = Buf{copy, (uint64_t)n, size};
    p->kept[i].spent = spent;
    p->kept_bytes += size;
}

int fonts_decide(CarryPlan *p, const PageFonts *pages) {
    const Doc *doc = p->doc;
    plan_sort_fonts(p);
    if (find_nodes(p, pages) != 0) return -1;

    unsigned char *cand = (unsigned char *)calloc((size_t)p->ninfos + 1, 1);
    if (!cand) return -1;
    FreeOnExit<unsigned char> free_cand(cand);
    int any = 0;
    for (int32_t i = 0; i < p->ninfos; i++) {
        FontInfo &f = p->infos[i];
        if (f.kind == kFontSimple) f.kept = font_map_keeps(f.map);
        if (f.kept && (kept_font_dict(p, &f) != 0 || kept_font_program(p, &f) != 0)) return -1;
        // A composite font without its program: redirected unless some
        // content shows a code that its face cannot show. One with its
        // program is mended as it is carried, and repaired where it may
        // show CID 0.
        if (f.kind == kFontType0 && !f.map &&
            (kept_cid_widths(p, &f) != 0 || kept_cid_cmap(p, &f) != 0))
            return -1;
        cand[i] = (f.kept && font_map_shows_notdef(f.map, 0)) || composite_waits(&f) ||
            (f.kind == kFontType0 && !f.map && kept_cid0_notdef(doc, &f, &f.cid0_w));
        any |= cand[i];
    }

    if (any) {
        Buf scratch = {nullptr, 0, 0}, joined = {nullptr, 0, 0};
        // This pass reads the content once more, and frees it before the
        // pages are written: a budget of its own.
        uint64_t decode_left = kDecodeLimit;
        for (int32_t i = 0; i < pages->count; i++) {
            if (!names_candidate(p, &pages->fonts[i], cand)) continue;
            const ObjEntry *e = doc_find(doc, doc->pages.items[i].num);
            const unsigned char *c;
            int64_t n;
            uint64_t before = decode_left;
            if (!e || page_content(doc, e, i + 1, &scratch, &joined, &c, &n, &decode_left) != 0 ||
                n <= 0)
                continue;
            if (may_select_candidate(p, &pages->fonts[i], cand, c, n)) {
                content_note_shown(c, n, &pages->fonts[i], p->infos, p->ninfos);
                settle_candidates(p, cand);
                settle_composite(p, &pages->fonts[i], cand, c, n);
            }
            keep_content(p, i, pages->count, &scratch, &joined, c, n, before - decode_left);
        }
        for (int64_t i = 0; i < p->nnodes; i++) {
            const ContentNode &cn = p->nodes[i];
            if (!cn.res) continue;
            FontResList fl = {nullptr, 0, 0};
            page_font_list(doc, cn.res, cn.res_len, &fl);
            if (names_candidate(p, &fl, cand)) {
                const ObjEntry *e = doc_find(doc, cn.obj);
                scratch.len = 0;
                int64_t n = 0;
                const unsigned char *c = decoded_stream(e, doc->data, doc->len, &scratch, &n);
                if (c && n > 0 && may_select_candidate(p, &fl, cand, c, n)) {
                    content_note_shown(c, n, &fl, p->infos, p->ninfos);
                    settle_candidates(p, cand);
                    settle_composite(p, &fl, cand, c, n);
                }
            }
            free(fl.items);
        }
        free(scratch.data);
        free(joined.data);
    }
    // The candidates left showed no code without a glyph.
    for (int32_t i = 0; i < p->ninfos; i++) {
        FontInfo &f = p->infos[i];
        if (composite_waits(&f))
            f.kept = f.map->cid_lacking;
        else if (cand[i])
            f.repair = font_map_shows_notdef(f.map, 1);
    }
    return 0;
}
