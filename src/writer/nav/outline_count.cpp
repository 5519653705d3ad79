// The /Count of the outline (ISO 32000-1 12.3.3): on the outline dictionary
// the number of items a reader sees when it opens the document (every
// top-level item and the visible descendants of the open ones), on an item
// with children the number of its descendants that show while it is open,
// positive when it is open and negative when it is closed. Writers leave it
// out or give counts that the tree does not have; PDF/A validators and
// strict viewers take the count as written. The output's counts are those
// of the tree it carries, each item open or closed as the input's /Count
// says (an item without one is closed, as viewers take it).
//
// Readers go down an outline by /First and along by /Next; /Last, /Prev and
// /Parent only repeat that tree, and writers get them wrong (a /Last that
// names a grandchild, which PDFBox refuses). The output writes all five
// links of the tree it counts, so that each item is in it once.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "base/search.h"
#include "writer/nav/navwork.h"

namespace {

struct Node {
    int64_t num;
    int64_t parent;  // index in the list, -1 for the root
    int64_t shown;   // descendants that show when it is open
    int64_t kids;
    int open;
    int64_t prev, next, first, last;  // numbers, 0: none
};

// Heapsort by number, written here: a comparison called back through a
// pointer (qsort) would carry the sanitized build's check of the callee's
// type into every program that links the library.
void sift(OutlineCount *a, int64_t i, int64_t n) {
    for (int64_t c; (c = 2 * i + 1) < n; i = c) {
        if (c + 1 < n && a[c + 1].num > a[c].num) c++;
        if (a[i].num >= a[c].num) return;
        OutlineCount t = a[i];
        a[i] = a[c];
        a[c] = t;
    }
}

void sort_by_num(OutlineCount *a, int64_t n) {
    for (int64_t i = n / 2 - 1; i >= 0; i--) sift(a, i, n);
    for (int64_t end = n - 1; end > 0; end--) {
        OutlineCount t = a[0];
        a[0] = a[end];
        a[end] = t;
        sift(a, 0, end);
    }
}

}  // namespace

static int item_links(const NavWork *w, int64_t n, int64_t *first, int64_t *next, int *open) {
    Span s;
    Value d;
    if (!nav_obj_dict(w, n, &s, &d)) return 0;
    static const char *const kKeys[3] = {"First", "Next", "Count"};
    Value v[3];
    uint32_t found = dict_get_keys(s.buf, d.start, d.end, kKeys, 3, v);
    *first = (found & 1) && v[0].type == kValRef ? v[0].num : 0;
    *next = (found & 2) && v[1].type == kValRef ? v[1].num : 0;
    int64_t c = 0;
    *open = (found & 4) && nav_int(w, s.buf, &v[2], &c) && c > 0;
    return 1;
}

void nav_outline_counts(NavWork *w, int64_t root) {
    const int64_t max = w->doc->max_num;
    if (root <= 0 || root > max) return;
    unsigned char *seen = (unsigned char *)calloc((size_t)max + 1, 1);
    Node *nodes = nullptr;
    int64_t count = 0, cap = 0;
    FreeOnExit<unsigned char> free_seen(seen);
    FreeOnExit<Node> free_nodes(nodes);
    if (!seen || !grow_for_one(nodes, count, cap, (int64_t)64)) {
        w->oom = 1;
        return;
    }
    nodes[count++] = Node{root, -1, 0, 0, 1, 0, 0, 0, 0};
    seen[root] = 1;
    // Breadth first: every item comes after its parent. Each item is taken
    // once, so a chain that loops ends where it meets itself.
    for (int64_t q = 0; q < count; q++) {
        int64_t first = 0, next = 0;
        int open = 0;
        if (!item_links(w, nodes[q].num, &first, &next, &open)) continue;
        if (q > 0) nodes[q].open = open;
        int64_t prev = -1;  // index of the last child so far
        for (int64_t c = first; c > 0 && c <= max && !seen[c];) {
            // An item that is no dictionary ends the chain: readers show
            // none from there on.
            int64_t cf = 0;
            int co = 0;
            if (!item_links(w, c, &cf, &next, &co)) break;
            seen[c] = 1;
            if (!grow_for_one(nodes, count, cap, (int64_t)64)) {
                w->oom = 1;
                return;
            }
            nodes[count] = Node{c, q, 0, 0, 0, prev >= 0 ? nodes[prev].num : 0, 0, 0, 0};
            if (prev >= 0)
                nodes[prev].next = c;
            else
                nodes[q].first = c;
            nodes[q].last = c;
            prev = count++;
            c = next;
        }
    }
    for (int64_t i = count - 1; i > 0; i--) {
        Node *p = &nodes[nodes[i].parent];
        p->kids++;
        p->shown += 1 + (nodes[i].open ? nodes[i].shown : 0);
    }
    OutlineCount *out = (OutlineCount *)malloc((size_t)count * sizeof *out);
    if (!out) {
        w->oom = 1;
        return;
    }
    int64_t k = 0;
    for (int64_t i = 0; i < count; i++) {
        const Node &n = nodes[i];
        out[k++] = OutlineCount{n.num, i == 0 || n.open ? n.shown : -n.shown, i == 0 || n.kids > 0,
                                n.parent >= 0 ? nodes[n.parent].num : 0, n.prev, n.next,
                                n.first, n.last};
    }
    sort_by_num(out, k);
    free(w->counts_of);
    w->counts_of = out;
    w->ncounts = k;
}

const OutlineCount *nav_outline_item(const NavWork *w, int64_t n) {
    int64_t lo = first_not_below(w->ncounts, [&](int64_t i) { return w->counts_of[i].num < n; });
    return lo < w->ncounts && w->counts_of[lo].num == n ? &w->counts_of[lo] : nullptr;
}

static void put_link(EdText *t, const char *key, int64_t n) {
    if (n <= 0) return;
    ed_str(t, key);
    ed_ref(t, n);
}

void nav_outline_links(const OutlineCount *c, EdText *t) {
    put_link(t, " /Parent", c->parent);
    put_link(t, " /Prev", c->prev);
    put_link(t, " /Next", c->next);
    put_link(t, " /First", c->first);
    put_link(t, " /Last", c->last);
    if (c->has_count) {
        ed_str(t, " /Count");
        ed_num(t, (double)c->count);
    }
}

// The outline dictionary n with its /Count and first and last items.
void nav_outline_root(NavWork *w, int64_t n) {
    Span s;
    Value d;
    const OutlineCount *c = nav_outline_item(w, n);
    if (!nav_obj_dict(w, n, &s, &d) || !c) return;
    EdText t;
    ed_init(&t);
    ed_str(&t, "<<");
    nav_each_entry(s.buf, &d, [&](const Token &k, const Value &v) {
        if (!v.err && !tok_is_name(s.buf, &k, "Count") && !tok_is_name(s.buf, &k, "First") &&
            !tok_is_name(s.buf, &k, "Last")) {
            ed_span(&t, s.buf, k.start, k.end);
            ed_span(&t, s.buf, v.start, v.end);
        }
        return 1;
    });
    nav_outline_links(c, &t);
    ed_str(&t, " >>");
    nav_set_text(w, n, &t);
}
