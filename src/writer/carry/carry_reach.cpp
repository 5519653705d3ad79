// Which carried objects the output names. Collection follows every
// reference of the input's texts, but writing removes entries from some of
// them (object metadata of foreign schemas, transfer functions, a CIDSet
// that is replaced, transparency groups in part 1 ...): what only such an
// entry named would be written with nothing naming it. The texts are read
// as they will be written, from the objects that the pages and the catalog
// name on (the pages' resources also read as written), and what none of
// them reaches is left out; its number stays a free entry of the
// cross-reference table.
#include "writer/carry/carry_reach.h"

#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "reader/value.h"
#include "writer/carry/carry_write.h"
#include "writer/carry/edit_walk.h"
#include "writer/carry/edit_rules.h"
#include "writer/carry/triggers.h"
#include "writer/collect/carried.h"
#include "writer/collect/text_changes.h"

// Whether a planned change can take a reference out of a carried text: a
// rule's edit, or a kept font's descriptor written from a text of its own
// after the references of the input's were followed.
static int may_remove(const CarryPlan *p) {
    if (p->nadds > 0) return 1;
    const Validity *v = p->validity;
    if (!v) return 0;
    for (int64_t i = 0; i < v->nflags; i++)
        if (v->flags[i] & kVEdit) return 1;
    return 0;
}

// Whether page i has no resources text of its own to read: none, or the
// previous page's, which it shares.
static int no_new_resources(const ResText *res, int32_t i) {
    return !res[i].p || (i > 0 && res[i].p == res[i - 1].p && res[i].len == res[i - 1].len);
}

// Whether page i's resources text is one the rules may change.
static int resources_changed(const ResText *res, int32_t i) {
    if (no_new_resources(res, i)) return 0;
    return has_triggers(res[i].p, res[i].len) || has_repeated_keys(res[i].p, res[i].len);
}

// What a text names past the changes planned for it (el in text order): a
// reference inside a range that a change replaces or removes is not
// written.
template <typename Reach>
static void reach_refs(const CarryPlan *p, const unsigned char *t, int64_t len, const EditList *el,
                       Reach reach) {
    Lexer lx;
    lex_init(&lx, t, 0, len, kLexObjects);
    int64_t n, start, end, covered_to = -1;
    int32_t k = 0;
    while (ref_next(&lx, &n, &start, &end)) {
        for (; k < el->count && el->items[k].a <= start; k++)
            if (el->items[k].a < el->items[k].b && el->items[k].b > covered_to)
                covered_to = el->items[k].b;
        if (end > covered_to) reach(carried_index_of(p, n));
    }
}

int carry_reach(CarryPlan *p, const ResText *res, int32_t npages) {
    free(p->unreached);
    p->unreached = nullptr;
    if (p->ncarried == 0) return 0;
    int res_changed = 0;
    for (int32_t i = 0; i < npages && !res_changed; i++) res_changed = resources_changed(res, i);
    if (!res_changed && !may_remove(p)) return 0;
    const Doc *doc = p->doc;
    unsigned char *reached = (unsigned char *)calloc((size_t)p->ncarried, 1);
    int64_t *todo = (int64_t *)malloc((size_t)p->ncarried * sizeof(int64_t));
    FreeOnExit<int64_t> free_todo(todo);
    if (!reached || !todo) {
        free(reached);
        return -1;
    }
    int64_t ntodo = 0;
    auto reach = [&](int64_t i) {
        if (i < 0 || reached[i]) return;
        reached[i] = 1;
        todo[ntodo++] = i;
    };
    EditList el = {nullptr, 0, 0, 0};
    FreeOnExit<Edit> free_edits(el.items);

    // What the pages, the catalog and the navigation name, the pages'
    // resources through the changes writing makes to them.
    for (int64_t q = 0; q < p->ncollected; q++) {
        int64_t n = p->collected[q];
        if (n > doc->max_num || p->outside[n]) reach(carried_index_of(p, n));
    }
    EditCtx ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.doc = doc;
    ctx.v = p->validity;
    ctx.resources_top = 1;
    ctx.level = p->level;
    for (int32_t i = 0; i < npages; i++) {
        if (no_new_resources(res, i)) continue;
        el.count = 0;
        if (ctx.v && resources_changed(res, i) &&
            collect_edits(&ctx, res[i].p, res[i].len, &el) < 0) {
            free(reached);
            return -1;
        }
        reach_refs(p, res[i].p, res[i].len, &el, reach);
    }

    while (ntodo > 0) {
        int64_t i = todo[--ntodo];
        CarriedText ct;
        const CarryEdit *ed = carry_edit_of(p, p->carried_old[i]);
        if (ed) {
            ct = CarriedText{};
            ct.t = ed->text;
            ct.len = ed->len;
        } else if (carried_text(doc, doc_find(doc, p->carried_old[i]), &ct, p->carried_check[i]) <
                   0) {
            free(reached);
            return -1;
        }
        FreeOnExit<unsigned char> free_owned(ct.owned);
        if (!ct.t) continue;
        if (carried_edits(p, i, ct.t, ct.len, &el) < 0) {
            free(reached);
            return -1;
        }
        reach_refs(p, ct.t, ct.len, &el, reach);
    }
    int64_t left = 0;
    for (int64_t i = 0; i < p->ncarried; i++) {
        reached[i] = !reached[i];
        left += reached[i];
    }
    if (left == 0) {
        free(reached);
        return 0;
    }
    p->unreached = reached;
    return 0;
}
