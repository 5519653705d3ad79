// The page tree flattened into the Doc's page list, in document order.
//
// Pages nodes list their children in /Kids as indirect references; the
// leaves are /Type /Page dictionaries. /Rotate, /CropBox and /MediaBox are
// inheritable: a page without its own takes the nearest ancestor's. A box is
// an array of four numbers, direct or indirect, naming two opposite corners
// of the rectangle. The walk
// keeps its path on a heap stack, so trees nested arbitrarily deep do not
// exhaust the machine stack; it refuses inline dictionaries in /Kids, cycles
// and Pages nodes reached twice.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "reader/objaccess.h"
#include "reader/passes.h"
#include "reader/scan.h"

int64_t norm_rotate(int64_t r) { return (r % 360 + 360) % 360; }

int64_t rotate_value(const unsigned char *b, const Value *v) {
    if (v->type != kTokInt && v->type != kTokReal) return -1;
    Lexer lx;
    Token t;
    lex_init(&lx, b, v->start, v->end, kLexObjects);
    lex_next(&lx, &t);
    double r = tok_real(b, &t);
    return r < 0 || r > 1e15 ? -1 : (int64_t)r;
}

int64_t obj_rotate_own(const unsigned char *data, int64_t len, const ObjEntry *e) {
    const unsigned char *b;
    int64_t from, to;
    Value v;
    if (!entry_dict_range(data, len, e, &b, &from, &to) || !dict_get(b, from, to, "Rotate", &v))
        return -1;
    return rotate_value(b, &v);
}

int page_box_value(const Doc *doc, const unsigned char *buf, const Value *val, PageBox *box) {
    box->valid = 0;
    Span s;
    Value v;
    // The box is an array of four numbers, given directly or by reference
    // (LuaTeX writes /MediaBox 229 0 R).
    if (!resolve_value(doc, buf, val, &s, &v) || v.type != kTokArrayOpen) return 0;
    Lexer lx;
    lex_init(&lx, s.buf, v.start + 1, v.end, kLexObjects);
    double n[4];
    int k = 0;
    Token t;
    while (k < 4 && lex_next(&lx, &t) != kTokEnd && t.type != kTokArrayClose)
        if (t.type == kTokInt || t.type == kTokReal) n[k++] = tok_real(s.buf, &t);
    if (k < 4) return 0;
    // Any two opposite corners give the rectangle; it must enclose an area.
    box->llx = n[0] < n[2] ? n[0] : n[2];
    box->urx = n[0] < n[2] ? n[2] : n[0];
    box->lly = n[1] < n[3] ? n[1] : n[3];
    box->ury = n[1] < n[3] ? n[3] : n[1];
    if (!(box->urx > box->llx && box->ury > box->lly)) return 0;
    box->valid = 1;
    return 1;
}

int page_box_own(const Doc *doc, const ObjEntry *e, const char *name, PageBox *box) {
    box->valid = 0;
    const unsigned char *b;
    int64_t from, to;
    Value v;
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to) ||
        !dict_get(b, from, to, name, &v))
        return 0;
    return page_box_value(doc, b, &v, box);
}

// The entries of a page-tree object that the walk reads, in one pass over
// its dictionary.
enum { kType, kKids, kRotate, kCropBox, kMediaBox, kNodeKeys };
static const char *const kNodeKeyNames[kNodeKeys] = {"Type", "Kids", "Rotate", "CropBox",
                                                     "MediaBox"};

struct NodeEntries {
    const unsigned char *buf;
    uint32_t found;
    Value v[kNodeKeys];
};

static void node_entries(const Doc *doc, const ObjEntry *e, NodeEntries *n) {
    int64_t from, to;
    n->found = 0;
    if (entry_dict_range(doc->data, doc->len, e, &n->buf, &from, &to))
        n->found = dict_get_keys(n->buf, from, to, kNodeKeyNames, kNodeKeys, n->v);
}

static int node_box(const Doc *doc, const NodeEntries *n, int key, PageBox *box) {
    box->valid = 0;
    return (n->found >> key & 1) && page_box_value(doc, n->buf, &n->v[key], box);
}

static int node_type(const NodeEntries *n) {
    return n->found >> kType & 1 ? page_type_of(n->buf, &n->v[kType]) : 0;
}

// The box a viewer shows: the crop box clipped to the media box (a crop box
// that reaches past the media box shows no more than the media), the media
// box where no crop box is given or the two do not overlap, and A4 where no
// box is given anywhere.
static void fill_from(const Doc *doc, const NodeEntries *n, const PageBox *crop_up,
                      const PageBox *media_up, PageInfo *out) {
    PageBox crop, media;
    if (!node_box(doc, n, kCropBox, &crop) && crop_up) crop = *crop_up;
    if (!node_box(doc, n, kMediaBox, &media) && media_up) media = *media_up;
    PageBox use = media;
    if (crop.valid && media.valid) {
        PageBox in = crop;
        if (media.llx > in.llx) in.llx = media.llx;
        if (media.lly > in.lly) in.lly = media.lly;
        if (media.urx < in.urx) in.urx = media.urx;
        if (media.ury < in.ury) in.ury = media.ury;
        if (in.urx > in.llx && in.ury > in.lly) use = in;
    } else if (crop.valid) {
        use = crop;
    }
    if (use.valid) {
        out->llx = use.llx;
        out->lly = use.lly;
        out->urx = use.urx;
        out->ury = use.ury;
    } else {
        out->llx = 0;
        out->lly = 0;
        out->urx = 595;
        out->ury = 842;
    }
}

void fill_pageinfo(const Doc *doc, const ObjEntry *e, const PageBox *crop_up,
                   const PageBox *media_up, PageInfo *out) {
    NodeEntries n;
    node_entries(doc, e, &n);
    fill_from(doc, &n, crop_up, media_up, out);
}

// One Pages node on the walk's path.
struct Frame {
    int64_t node;
    int64_t *kids;
    int64_t nkids;
    int64_t next;  // position in kids of the next child to visit
    int64_t rot;   // rotation handed to children, not normalised
    PageBox crop;  // nearest CropBox and MediaBox on the path
    PageBox media;
};

// Enters a Pages node: marks it visited and reads its /Kids. Returns 1 with
// *f filled (f->kids owned by the caller), 0 when the node has no usable
// /Kids, -1 on failure, -2 when /Kids holds an inline dictionary.
static int enter_node(const Doc *doc, const ObjEntry *e, const NodeEntries *np, int64_t node,
                      unsigned char *visited, int64_t rot_in, const Frame *up, Frame *f) {
    if (doc->max_num >= 0 && node >= 0 && node <= doc->max_num) {
        if (visited[node]) return -1;  // a cycle, or a node with two parents
        visited[node] = 1;
    }
    int64_t bytes = e->in_objstm ? e->len : e->endobj - e->start;
    if (bytes <= 0) bytes = 4096;
    int64_t cap = bytes / 4 + 4096;  // kids beyond this are dropped

    const NodeEntries &n = *np;
    const Value *kv = &n.v[kKids];
    if (!(n.found >> kKids & 1) || kv->type != kTokArrayOpen) return 0;
    Lexer lx;
    lex_init(&lx, n.buf, kv->start + 1, kv->end, kLexObjects);
    int64_t *kids = nullptr;
    int64_t count = 0, kcap = 0;
    Value v;
    while (value_next(&lx, &v) != kTokEnd && v.type != kTokArrayClose) {
        if (v.type == kTokDictOpen) {
            free(kids);
            return -2;
        }
        if (v.type != kValRef || v.num <= 0 || count >= cap) continue;
        if (!grow_for_one(kids, count, kcap, (int64_t)16)) {
            free(kids);
            return -1;
        }
        kids[count++] = v.num;
    }
    if (count == 0) {
        free(kids);
        return 0;
    }
    f->node = node;
    f->kids = kids;
    f->nkids = count;
    f->next = 0;
    int64_t own = n.found >> kRotate & 1 ? rotate_value(n.buf, &n.v[kRotate]) : -1;
    f->rot = own >= 0 ? own : rot_in;
    if (!node_box(doc, &n, kCropBox, &f->crop)) {
        if (up) f->crop = up->crop;
    }
    if (!node_box(doc, &n, kMediaBox, &f->media)) {
        if (up) f->media = up->media;
    }
    return 1;
}

static void push_page(const Doc *doc, const NodeEntries *n, int64_t num, const Frame *up,
                      int64_t rot, PageVec *pages) {
    PageInfo pi;
    pi.num = num;
    pi.parent = up ? up->node : -1;
    pi.rotate = norm_rotate(rot);
    fill_from(doc, n, up ? &up->crop : nullptr, up ? &up->media : nullptr, &pi);
    pagevec_push(pages, &pi);
}

int64_t resolve_pages(const Doc *doc, int64_t node, PageVec *pages, unsigned char *visited,
                      int64_t rotate) {
    const ObjEntry *e = doc_find(doc, node);
    if (!e) return -1;
    NodeEntries n;
    node_entries(doc, e, &n);
    int t = node_type(&n);
    if (t == 1) {
        push_page(doc, &n, node, nullptr, rotate, pages);
        return 1;
    }
    if (t != 2) return -1;

    Frame *stack = nullptr;
    int64_t depth = 0, scap = 0;
    Frame root;
    int rc = enter_node(doc, e, &n, node, visited, rotate, nullptr, &root);
    if (rc != 1) return rc;
    if (!grow_for_one(stack, depth, scap, (int64_t)16)) {
        free(root.kids);
        return -1;
    }
    stack[depth++] = root;

    int64_t result = -1;
    for (;;) {
        if (depth == 0) {
            result = pages->count;
            break;
        }
        Frame *top = &stack[depth - 1];
        if (top->next >= top->nkids) {
            free(top->kids);
            depth--;
            continue;
        }
        int64_t kid = top->kids[top->next++];
        const ObjEntry *ke = doc_find(doc, kid);
        if (!ke) break;
        node_entries(doc, ke, &n);
        int kt = node_type(&n);
        if (kt == 1) {
            push_page(doc, &n, kid, top, top->rot, pages);
            continue;
        }
        if (kt != 2) break;
        Frame child;
        // Below the root, an inline dictionary is a broken tree like any other.
        rc = enter_node(doc, ke, &n, kid, visited, top->rot, top, &child);
        if (rc < 0) break;
        if (rc == 0) continue;
        if (!grow_for_one(stack, depth, scap, (int64_t)16)) {
            free(child.kids);
            break;
        }
        stack[depth++] = child;
    }
    for (int64_t i = 0; i < depth; i++) free(stack[i].kids);
    free(stack);
    return result;
}
