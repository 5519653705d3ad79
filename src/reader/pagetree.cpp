// The page tree flattened into the Doc's page list, in document order.
//
// Pages nodes list their children in /Kids as indirect references; the
// leaves are /Type /Page dictionaries. /Rotate, /CropBox and /MediaBox are
// inheritable: a page without its own takes the nearest ancestor's. The walk
// keeps its path on a heap stack, so trees nested arbitrarily deep do not
// exhaust the machine stack; it refuses inline dictionaries in /Kids, cycles
// and Pages nodes reached twice.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "reader/passes.h"
#include "reader/scan.h"

int64_t norm_rotate(int64_t r) { return (r % 360 + 360) % 360; }

int64_t obj_rotate_own(const unsigned char *data, int64_t len, const ObjEntry *e) {
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(data, len, e, &b, &from, &to)) return -1;
    int64_t a = find_name(b, to, from, to, "Rotate");
    if (a < 0) return -1;
    int64_t p = skip_ws(b, a + 7, to);
    int64_t v = parse_int_at(b, to, &p);
    return v < 0 ? -1 : v;
}

// A number inside a box array: optional sign, integer digits, and after a
// point fraction digits. A sign or point without digits reads as 0.
static double read_box_number(const unsigned char *b, int64_t to, int64_t *pos) {
    int64_t p = *pos;
    double sign = 1;
    if (b[p] == '+' || b[p] == '-') {
        if (b[p] == '-') sign = -1;
        p++;
    }
    double v = 0;
    while (p < to && is_digit_c(b[p])) v = v * 10 + (b[p++] - '0');
    if (p < to && b[p] == '.') {
        p++;
        double w = 0.1;
        while (p < to && is_digit_c(b[p])) {
            v += (b[p++] - '0') * w;
            w *= 0.1;
        }
    }
    *pos = p;
    return sign * v;
}

int page_box_own(const unsigned char *data, int64_t len, const ObjEntry *e, const char *name,
                 PageBox *box) {
    box->valid = 0;
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(data, len, e, &b, &from, &to)) return 0;
    int64_t n = (int64_t)strlen(name);
    for (int64_t a = find_name(b, to, from, to, name); a >= 0;
         a = find_name(b, to, a + 1, to, name)) {
        // Only a direct array counts; a reference to one is not followed.
        int64_t p = skip_ws(b, a + 1 + n, to);
        if (p >= to || b[p] != '[') continue;
        p = skip_ws(b, p + 1, to);
        double v[4];
        int k = 0;
        while (k < 4 && p < to && b[p] != ']') {
            unsigned char c = b[p];
            if (c == '+' || c == '-' || c == '.' || is_digit_c(c)) {
                v[k++] = read_box_number(b, to, &p);
                p = skip_ws(b, p, to);
            } else {
                p++;
            }
        }
        // Fewer than four numbers abandon this occurrence; the box is usable
        // when its upper right corner is positive.
        if (k < 4 || !(v[2] > 0 && v[3] > 0)) continue;
        box->valid = 1;
        box->llx = v[0];
        box->lly = v[1];
        box->urx = v[2];
        box->ury = v[3];
        return 1;
    }
    return 0;
}

void fill_pageinfo(const unsigned char *data, int64_t len, const ObjEntry *e,
                   const PageBox *crop_up, const PageBox *media_up, PageInfo *out) {
    PageBox box;
    const PageBox *use = nullptr;
    if (page_box_own(data, len, e, "CropBox", &box))
        use = &box;
    else if (crop_up && crop_up->valid)
        use = crop_up;
    else if (page_box_own(data, len, e, "MediaBox", &box))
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
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to)) return 0;
    int64_t p = -1;
    for (int64_t a = find_name(b, to, from, to, "Kids"); a >= 0;
         a = find_name(b, to, a + 1, to, "Kids")) {
        int64_t q = skip_ws(b, a + 5, to);
        if (q < to && b[q] == '[') {
            p = q;
            break;
        }
    }
    if (p < 0) return 0;
    p = skip_ws(b, p + 1, to);
    if (p >= to) return 0;

    int64_t *kids = nullptr;
    int64_t count = 0, kcap = 0;
    while (p < to && b[p] != ']') {
        unsigned char c = b[p];
        if (c == '<' && p + 1 < to && b[p + 1] == '<') {
            free(kids);
            return -2;
        }
        if (!is_digit_c(c)) {
            p++;
            continue;
        }
        int64_t v = parse_int_at(b, to, &p);
        if (v > 0 && count < cap) {
            if (!grow_for_one(kids, count, kcap, (int64_t)16)) {
                free(kids);
                return -1;
            }
            kids[count++] = v;
        }
        p = skip_ws(b, p, to);
        if (p < to && is_digit_c(b[p])) {
            parse_int_at(b, to, &p);
            p = skip_ws(b, p, to);
        }
        if (p < to && b[p] == 'R') p = skip_ws(b, p + 1, to);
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
    if (!page_box_own(doc->data, doc->len, e, "CropBox", &f->crop)) {
        if (up) f->crop = up->crop;
    }
    if (!page_box_own(doc->data, doc->len, e, "MediaBox", &f->media)) {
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
    fill_pageinfo(doc->data, doc->len, e, up ? &up->crop : nullptr, up ? &up->media : nullptr, &pi);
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
