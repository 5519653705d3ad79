// Navigation: the catalog entries a reader moves through the document with,
// and the driver that carries them together with the pages' annotations.
//
// Carried from the input's catalog: the outline (/Outlines, its items with
// their destinations and actions made to hold as links' are), the named
// destinations (/Dests, and of /Names the /Dests tree and, in part 2, the
// embedded files that are PDF/A (attachment.cpp): scripts and the other
// trees are not carried), /PageLabels, the
// way the document opens (/PageMode, /PageLayout, /ViewerPreferences, and
// /OpenAction when it is a destination or an allowed action), the
// interactive form (acroform.cpp) and the document's language /Lang. The
// page labels' tree names no page and is carried as it is; everything else
// that names a page or holds coordinates gets a text of its own. Nothing of
// the old catalog or page tree is carried: the output writes both anew, and
// references to them read as null. Tagged structure (/StructTreeRoot,
// /MarkInfo) is not carried either: PDF/A level B does not need it, and its
// links into the content would not survive the content being wrapped.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "writer/nav/navwork.h"
#include "writer/collect/renumber.h"

// ---------------------------------------------------------------------------
// The outline

static void outline_item(NavWork *w, int64_t n) {
    Span s;
    Value d;
    if (!nav_obj_dict(w, n, &s, &d)) return;
    w->counts->outline_items++;
    Value a;
    int has_action = dict_get(s.buf, d.start, d.end, "A", &a);
    EdText t;
    ed_init(&t);
    ed_str(&t, "<<");
    nav_each_entry(s.buf, &d, [&](const Token &k, const Value &v) {
        // A structure element is not carried; the count and the links are
        // the tree's.
        static const char *const kTree[] = {"SE", "Count", "Parent", "Prev", "Next", "First",
                                            "Last"};
        if (v.err) return 1;
        for (const char *key : kTree)
            if (tok_is_name(s.buf, &k, key)) return 1;
        int dest = tok_is_name(s.buf, &k, "Dest"), act = tok_is_name(s.buf, &k, "A");
        if (dest && has_action) return 1;  // an item has one or the other
        if (!dest && !act) {
            ed_span(&t, s.buf, k.start, k.end);
            ed_span(&t, s.buf, v.start, v.end);
            return 1;
        }
        EdText x;
        ed_init(&x);
        int kept = dest ? nav_dest(w, &x, s.buf, &v, 0) : nav_action(w, &x, s.buf, &v);
        if (kept) {
            ed_span(&t, s.buf, k.start, k.end);
            ed_bytes(&t, x.b.data, x.b.len);
        } else if (dest) {
            w->counts->dests_nulled++;
        }
        if (x.failed) t.failed = 1;
        ed_free(&x);
        return 1;
    });
    if (const OutlineCount *c = nav_outline_item(w, n)) nav_outline_links(c, &t);
    ed_str(&t, " >>");
    nav_set_text(w, n, &t);
}

// Every item reachable from the outline dictionary d (by /First and /Next,
// as readers go, each once) is queued for its text.
static void walk_outline(NavWork *w, const Span *s, const Value *d) {
    int64_t *stack = nullptr, depth = 0, cap = 0;
    FreeOnExit<int64_t> free_stack(stack);
    static const char *const kLinks[] = {"First", "Next"};
    Value v[2];
    uint32_t found = dict_get_keys(s->buf, d->start, d->end, kLinks, 2, v);
    for (int k = 0; k < 2; k++) {
        if (!(found >> k & 1) || v[k].type != kValRef) continue;
        if (!grow_for_one(stack, depth, cap, (int64_t)64)) {
            w->oom = 1;
            return;
        }
        stack[depth++] = v[k].num;
    }
    while (depth > 0) {
        int64_t n = stack[--depth];
        if (n <= 0 || n > w->doc->max_num || w->queued[n]) continue;
        Span is;
        Value id;
        if (!nav_obj_dict(w, n, &is, &id)) continue;
        nav_queue(w, n, kNkOutline);
        if (!w->queued[n]) continue;
        found = dict_get_keys(is.buf, id.start, id.end, kLinks, 2, v);
        for (int k = 0; k < 2; k++) {
            if (!(found >> k & 1) || v[k].type != kValRef || v[k].num <= 0 ||
                v[k].num > w->doc->max_num || w->queued[v[k].num])
                continue;
            if (!grow_for_one(stack, depth, cap, (int64_t)64)) {
                w->oom = 1;
                return;
            }
            stack[depth++] = v[k].num;
        }
    }
}

// ---------------------------------------------------------------------------
// Catalog entries

// A language tag as validators read ISO 19005's rule (RFC 1766): letters,
// subtags of one to eight, joined by hyphens.
static int lang_tag_ok(const char *s, int64_t n) {
    int64_t run = 0;
    for (int64_t i = 0; i < n; i++) {
        char c = s[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (++run > 8) return 0;
        } else if (c == '-' && run > 0 && i + 1 < n) {
            run = 0;
        } else {
            return 0;
        }
    }
    return n > 0;
}

// /Lang as a text string (in PDFDocEncoding or UTF-16BE with its mark),
// written again as plain letters when it is a tag; dropped otherwise.
static void put_lang(NavWork *w, EdText *out, const unsigned char *buf, const Value *v) {
    Span s;
    Value r;
    uint32_t cp[80];
    if (!resolve_value(w->doc, buf, v, &s, &r)) return;
    int64_t n = nav_text_points(s.buf, &r, cp, 80);
    if (n < 0 || n > 80) return;
    char tag[80];
    for (int64_t i = 0; i < n; i++) {
        if (cp[i] > 127) return;
        tag[i] = (char)cp[i];
    }
    if (!lang_tag_ok(tag, n)) return;
    ed_str(out, " /Lang (");
    ed_bytes(out, tag, (uint64_t)n);
    ed_str(out, ")");
}

static void put_name_of(EdText *out, const unsigned char *buf, const Token *k, const Value *v,
                        const char *const *allowed, int nallowed) {
    for (int i = 0; i < nallowed; i++) {
        if (!value_is_name(buf, v, allowed[i])) continue;
        ed_span(out, buf, k->start, k->end);
        ed_span(out, buf, v->start, v->end);
        return;
    }
}

// The named destinations: a reference is queued, a dictionary written here.
static void put_dest_tree(NavWork *w, EdText *out, const unsigned char *buf, const Value *v,
                          int32_t kind) {
    if (v->type == kValRef) {
        if (!doc_find(w->doc, v->num)) return;
        ed_ref(out, v->num);
        nav_queue(w, v->num, kind);
        return;
    }
    if (v->type != kTokDictOpen || v->err) return;
    Span s = {buf, v->start, v->end};
    ed_str(out, " <<");
    nav_dest_tree_entries(w, out, &s, v, kind);
    ed_str(out, " >>");
}

// The page and view the document opens at: a destination (an array, or an
// object holding one), or an action held to the rules of links' actions.
// One that leads to no page of the output, or that PDF/A forbids, is left
// out, and the document opens at its first page.
static void put_open_action(NavWork *w, EdText *out, const unsigned char *buf, const Token *key,
                            const Value *v) {
    Span s;
    Value r;
    if (!resolve_value(w->doc, buf, v, &s, &r) || r.err) return;
    EdText x;
    ed_init(&x);
    int kept = 0;
    if (r.type == kTokArrayOpen) {
        kept = nav_dest(w, &x, buf, v, 0);
        if (!kept) w->counts->dests_nulled++;
    } else if (r.type == kTokDictOpen) {
        kept = nav_action(w, &x, buf, v);
    }
    if (kept) {
        ed_span(out, buf, key->start, key->end);
        ed_bytes(out, x.b.data, x.b.len);
    }
    if (x.failed) out->failed = 1;
    ed_free(&x);
}

static void catalog_entries(NavWork *w, EdText *out) {
    const Doc *doc = w->doc;
    const ObjEntry *e = doc_find(doc, doc->catalog);
    const unsigned char *buf;
    int64_t from, to;
    if (!e || !entry_dict_range(doc->data, doc->len, e, &buf, &from, &to)) return;
    enum { kOutlines, kNames, kDests, kLabels, kMode, kLayout, kPrefs, kLang, kForm, kOpen, kKeys };
    static const char *const kKeyNames[kKeys] = {
        "Outlines",          "Names", "Dests",    "PageLabels", "PageMode", "PageLayout",
        "ViewerPreferences", "Lang",  "AcroForm", "OpenAction"};
    Value v[kKeys];
    uint32_t found = dict_get_keys(buf, from, to, kKeyNames, kKeys, v);
    Lexer lx;
    Token key[kKeys];
    {
        // The key tokens, for writing each entry under its own name.
        dict_begin(&lx, buf, from, to);
        Token k;
        Value x;
        while (dict_entry(&lx, &k, &x))
            for (int i = 0; i < kKeys; i++)
                if (tok_is_name(buf, &k, kKeyNames[i])) key[i] = k;
    }
    for (int i = 0; i < kKeys; i++) {
        if (!(found >> i & 1) || v[i].err) continue;
        Span s;
        Value d;
        switch (i) {
            case kOutlines:
                if (!nav_dict(w, buf, &v[i], &s, &d)) break;
                ed_span(out, buf, key[i].start, key[i].end);
                ed_span(out, buf, v[i].start, v[i].end);
                walk_outline(w, &s, &d);
                if (v[i].type == kValRef) {
                    nav_outline_counts(w, v[i].num);
                    nav_outline_root(w, v[i].num);
                }
                break;
            case kNames: {
                if (!nav_dict(w, buf, &v[i], &s, &d)) break;
                Value dests, files;
                EdText t;
                ed_init(&t);
                if (dict_get(s.buf, d.start, d.end, "Dests", &dests)) {
                    EdText tree;
                    ed_init(&tree);
                    put_dest_tree(w, &tree, s.buf, &dests, kNkNameNode);
                    if (tree.b.len) {
                        ed_str(&t, " /Dests");
                        ed_bytes(&t, tree.b.data, tree.b.len);
                    }
                    if (tree.failed) t.failed = 1;
                    ed_free(&tree);
                }
                if (w->level >= 2 && dict_get(s.buf, d.start, d.end, "EmbeddedFiles", &files))
                    nav_embedded_files(w, &t, s.buf, &files);
                if (t.b.len) {
                    ed_str(out, " /Names <<");
                    ed_bytes(out, t.b.data, t.b.len);
                    ed_str(out, " >>");
                }
                if (t.failed) out->failed = 1;
                ed_free(&t);
                break;
            }
            case kDests: {
                EdText t;
                ed_init(&t);
                put_dest_tree(w, &t, buf, &v[i], kNkDestsDict);
                if (t.b.len) {
                    ed_str(out, " /Dests");
                    ed_bytes(out, t.b.data, t.b.len);
                }
                if (t.failed) out->failed = 1;
                ed_free(&t);
                break;
            }
            case kLabels:
            case kPrefs:
                if (!nav_dict(w, buf, &v[i], &s, &d)) break;
                ed_span(out, buf, key[i].start, key[i].end);
                ed_span(out, buf, v[i].start, v[i].end);
                break;
            case kMode: {
                // The modes of PDF 1.4: the others show optional content or
                // embedded files, which are not carried.
                static const char *const kModes[] = {"UseNone", "UseOutlines", "UseThumbs",
                                                     "FullScreen"};
                put_name_of(out, buf, &key[i], &v[i], kModes, 4);
                break;
            }
            case kLayout: {
                static const char *const kLayouts[] = {"SinglePage",    "OneColumn",
                                                       "TwoColumnLeft", "TwoColumnRight",
                                                       "TwoPageLeft",   "TwoPageRight"};
                put_name_of(out, buf, &key[i], &v[i], kLayouts, w->level >= 2 ? 6 : 4);
                break;
            }
            case kLang:
                put_lang(w, out, buf, &v[i]);
                break;
            case kForm:
                nav_acroform(w, out, buf, &v[i]);
                break;
            case kOpen:
                put_open_action(w, out, buf, &key[i], &v[i]);
                break;
        }
    }
    if (w->level >= 2) nav_oc_properties(w, out);
}

// ---------------------------------------------------------------------------

static void run_queue(NavWork *w) {
    for (int64_t q = 0; q < w->nitems && !w->oom; q++) {
        NavItem it = w->items[q];
        switch (it.kind) {
            case kNkAction:
                nav_action_object(w, it.num);
                break;
            case kNkDest:
                nav_dest_object(w, it.num);
                break;
            case kNkField:
                nav_field_object(w, it.num);
                break;
            case kNkOutline:
                outline_item(w, it.num);
                break;
            case kNkNameNode:
            case kNkDestsDict:
                nav_name_node(w, it.num, it.kind);
                break;
        }
    }
}

static void work_free(NavWork *w) {
    free(w->xf);
    free(w->ann);
    free(w->queued);
    free(w->items);
    free(w->wraps);
    free(w->counts_of);
}

int nav_collect(NavPlan *nav, const Doc *doc, CarryPlan *plan, int level) {
    memset(nav, 0, sizeof *nav);
    int32_t np = doc->pages.count;
    nav->npages = np;
    nav->annots = (Buf *)calloc((size_t)np, sizeof(Buf));
    NavWork w;
    memset(&w, 0, sizeof w);
    w.doc = doc;
    w.plan = plan;
    w.counts = &nav->counts;
    w.level = level;
    w.xf = (PageXform *)malloc((size_t)np * sizeof(PageXform));
    w.ann = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    w.queued = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    if (!nav->annots || !w.xf || !w.ann || !w.queued) {
        work_free(&w);
        return -1;
    }
    for (int32_t i = 0; i < np; i++) page_xform(doc, i, &w.xf[i]);

    nav_form_defaults(&w);
    nav_annots(&w, nav);
    EdText cat;
    ed_init(&cat);
    catalog_entries(&w, &cat);
    nav_count_left_out(&w);
    run_queue(&w);
    int64_t len = 0;
    unsigned char *text = ed_take(&cat, &len);
    if (!text) w.oom = 1;
    nav->catalog = Buf{text, (uint64_t)len, (uint64_t)len + 1};

    if (!w.oom) {
        carry_collect(plan, nav->catalog.data, (int64_t)nav->catalog.len);
        for (int32_t i = 0; i < np; i++)
            carry_collect(plan, nav->annots[i].data, (int64_t)nav->annots[i].len);
    }
    int oom = w.oom || plan->oom;
    work_free(&w);
    return oom ? -1 : 0;
}

static void put_renumbered(Out *o, const Buf *b, const CarryPlan *plan) {
    if (b->data && b->len) remap_refs_out(o, b->data, (int64_t)b->len, &plan->map, plan->null_num);
}

void nav_catalog_entries(Out *o, const NavPlan *nav, const CarryPlan *plan) {
    if (nav) put_renumbered(o, &nav->catalog, plan);
}

void nav_free(NavPlan *nav) {
    if (nav->annots)
        for (int32_t i = 0; i < nav->npages; i++) free(nav->annots[i].data);
    free(nav->annots);
    free(nav->catalog.data);
    memset(nav, 0, sizeof *nav);
}
