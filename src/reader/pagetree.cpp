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

int64_t obj_rotate_own(const unsigned char *data, int64_t len, const ObjEntry *e) {
    const unsigned char *b;
    int64_t from, to;
    Value v;
    if (!entry_dict_range(data, len, e, &b, &from, &to) || !dict_get(b, from, to, "Rotate", &v))
        return -1;
    if (v.type != kTokInt && v.type != kTokReal) return -1;
    Lexer lx;
    Token t;
    lex_init(&lx, b, v.start, v.end, kLexObjects);
    lex_next(&lx, &t);
    double r = tok_real(b, &t);
    return r < 0 || r > 1e15 ? -1 : (int64_t)r;
}

int page_box_own(const Doc *doc, const ObjEntry *e, const char *name, PageBox *box) {
    box->valid = 0;
    Span s;
    Value v;
    // The box is an array of four numbers, given directly or by reference
    // (LuaTeX writes /MediaBox 229 0 R).
    if (!obj_dict_get(doc, e, name, &s, &v) || v.type != kTokArrayOpen) return 0;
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

void fill_pageinfo(const Doc *doc, const ObjEntry *e, const PageBox *crop_up,
                   const PageBox *media_up, PageInfo *out) {
    PageBox box;
    const PageBox *use = nullptr;
    if (page_box_own(doc, e, "CropBox", &box))
        use = &box;
    else if (crop_up && crop_up->valid)
        use = crop_up;
    else if (page_box_own(doc, e, "MediaBox", &box))
        use = &box;
    else if (media_up && media_up->valid)
        use = media_up;
    if (use) {
        out->llx = use->llx;
        out->lly = use->lly;
        out->urx = use->urx;
        out->ury = use->ury;
    } else {
        // A4, the default when no box is given anywhere.
        out->llx = 0;
        out->lly = 0;
        out->urx = 595;
        out->ury = 842;
    }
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
static int enter_node(const Doc *doc, const ObjEntry *e, int64_t node, unsigned char *visited,
                      int64_t rot_in, const Frame *up, Frame *f) {
    if (doc->max_num >= 0 && node >= 0 && node <= doc->max_num) {
        if (visited[node]) return -1;  // a cycle, or a node with two parents
        visited[node] = 1;
    }
    int64_t bytes = e->in_objstm ? e->len : e->endobj - e->start;
    if (bytes <= 0) bytes = 4096;
    int64_t cap = bytes / 4 + 4096;  // kids beyond this are dropped

    const unsigned char *b;
    int64_t from, to;
    Value kv;
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to) ||
        !dict_get(b, from, to, "Kids", &kv) || kv.type != kTokArrayOpen)
        return 0;
    Lexer lx;
    lex_init(&lx, b, kv.start + 1, kv.end, kLexObjects);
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
    int64_t own = obj_rotate_own(doc->data, doc->len, e);
    f->rot = own >= 0 ? own : rot_in;
    if (!page_box_own(doc, e, "CropBox", &f->crop)) {
        if (up) f->crop = up->crop;
    }
    if (!page_box_own(doc, e, "MediaBox", &f->media)) {
        if (up) f->media = up->media;
    }
    return 1;
}

static void push_page(const Doc *doc, const ObjEntry *e, int64_t num, const Frame *up, int64_t rot,
                      PageVec *pages) {
    PageInfo pi;
    pi.num = num;
    pi.parent = up ? up->node : -1;
    pi.rotate = norm_rotate(rot);
    fill_pageinfo(doc, e, up ? &up->crop : nullptr, up ? &up->media : nullptr, &pi);
    pagevec_push(pages, &pi);
}

int64_t resolve_pages(const Doc *doc, int64_t node, PageVec *pages, unsigned char *visited,
                      int64_t rotate) {
    const ObjEntry *e = doc_find(doc, node);
    if (!e) return -1;
    int t = obj_type(doc->data, doc->len, e);
    if (t == 1) {
        push_page(doc, e, node, nullptr, rotate, pages);
        return 1;
    }
    if (t != 2) return -1;

    Frame *stack = nullptr;
    int64_t depth = 0, scap = 0;
    Frame root;
    int rc = enter_node(doc, e, node, visited, rotate, nullptr, &root);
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
        int kt = obj_type(doc->data, doc->len, ke);
        if (kt == 1) {
            push_page(doc, ke, kid, top, top->rot, pages);
            continue;
        }
        if (kt != 2) break;
        Frame child;
        // Below the root, an inline dictionary is a broken tree like any other.
        rc = enter_node(doc, ke, kid, visited, top->rot, top, &child);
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
