// Collection of the carried objects.
//
// The output is written from scratch, but its pages need the fonts, images,
// graphics states and forms of the input. Every object named by a page's
// resources is carried, and so is everything those objects name in turn (a
// font's descriptor and program, an image's soft mask, a form's own
// resources), because a reference that kept its input number would name
// whatever object the output numbering happens to give that number.
//
// The page tree is never carried: a form or annotation that names a page
// would otherwise drag the whole document in with it.
//
// References are the lexer's token sequence "N G R": text that looks like
// one inside a string or a comment names nothing and carries nothing.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "base/search.h"
#include "font/fontmap.h"
#include "reader/value.h"
#include "reader/wellformed.h"
#include "writer/collect/carried.h"
#include "writer/collect/carry.h"

// ---------------------------------------------------------------------------
// Collection

int carry_init(CarryPlan *p, const Doc *doc) {
    memset(p, 0, sizeof *p);
    p->doc = doc;
    p->seen = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    p->outside = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    p->page_of = (int32_t *)malloc(((size_t)doc->max_num + 1) * sizeof(int32_t));
    if (!p->seen || !p->outside || !p->page_of) return -1;
    for (int64_t n = 0; n <= doc->max_num; n++) p->page_of[n] = -1;
    for (int32_t i = 0; i < doc->pages.count; i++) {
        int64_t n = doc->pages.items[i].num;
        if (n >= 0 && n <= doc->max_num && p->page_of[n] < 0) p->page_of[n] = i;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Texts the output makes

static int push_edit(CarryPlan *p, int64_t key, unsigned char *text, int64_t len,
                     unsigned char *data, int64_t data_len) {
    if (!grow_for_one(p->edits, p->nedits, p->cap_edits, (int64_t)64)) {
        free(text);
        free(data);
        p->oom = 1;
        return -1;
    }
    p->edits[p->nedits++] = CarryEdit{key, text, len, data, data_len};
    return 0;
}

int carry_set_stream(CarryPlan *p, int64_t n, unsigned char *text, int64_t len,
                     unsigned char *data, int64_t data_len) {
    const Doc *doc = p->doc;
    if (n < 0 || n > doc->max_num) {
        free(text);
        free(data);
        return 0;
    }
    if (!p->edit_of) {
        p->edit_of = (int32_t *)calloc((size_t)doc->max_num + 1, sizeof(int32_t));
        if (!p->edit_of) {
            free(text);
            free(data);
            p->oom = 1;
            return -1;
        }
    }
    if (p->edit_of[n]) {
        free(text);
        free(data);
        return 0;
    }
    if (p->nedits >= INT32_MAX - 1 || push_edit(p, n, text, len, data, data_len) != 0) return -1;
    p->edit_of[n] = (int32_t)p->nedits;
    return 0;
}

int carry_set_text(CarryPlan *p, int64_t n, unsigned char *text, int64_t len) {
    return carry_set_stream(p, n, text, len, nullptr, 0);
}

int64_t carry_new_object(CarryPlan *p, unsigned char *text, int64_t len, unsigned char *data,
                         int64_t data_len) {
    if (p->nown == p->cap_own) {
        int64_t ncap = p->cap_own ? p->cap_own * 2 : 16;
        int64_t *a = (int64_t *)realloc(p->own_edit, (size_t)ncap * sizeof(int64_t));
        if (a) p->own_edit = a;
        unsigned char *b = a ? (unsigned char *)realloc(p->own_seen, (size_t)ncap) : nullptr;
        if (!b) {
            free(text);
            free(data);
            p->oom = 1;
            return -1;
        }
        p->own_seen = b;
        p->cap_own = ncap;
    }
    int64_t key = carry_own_first(p) + p->nown;
    if (push_edit(p, key, text, len, data, data_len) != 0) return -1;
    p->own_edit[p->nown] = p->nedits - 1;
    p->own_seen[p->nown] = 0;
    p->nown++;
    return key;
}

const CarryEdit *carry_edit_of(const CarryPlan *p, int64_t key) {
    if (carry_is_own(p, key)) return &p->edits[p->own_edit[key - carry_own_first(p)]];
    if (!p->edit_of || key < 0 || key > p->doc->max_num || !p->edit_of[key]) return nullptr;
    return &p->edits[p->edit_of[key] - 1];
}

int64_t carry_embedded_font_key(CarryPlan *p) {
    if (p->font_key > 0) return p->font_key;
    unsigned char *text = (unsigned char *)malloc(5);
    if (!text) {
        p->oom = 1;
        return -1;
    }
    memcpy(text, "null", 5);
    int64_t key = carry_new_object(p, text, 4, nullptr, 0);
    if (key > 0) p->font_key = key;
    return key;
}

static void mark(CarryPlan *p, int64_t n, int bit) {
    if (n < 0 || n > p->doc->max_num) return;
    if (!p->marks) {
        p->marks = (unsigned char *)calloc((size_t)p->doc->max_num + 1, 1);
        if (!p->marks) {
            p->oom = 1;
            return;
        }
    }
    p->marks[n] |= (unsigned char)bit;
}

void carry_drop(CarryPlan *p, int64_t n) { mark(p, n, kMarkDropped); }
void carry_note_appearance(CarryPlan *p, int64_t n) { mark(p, n, kMarkAppearance); }

int carry_marked(const CarryPlan *p, int64_t n, int bit) {
    return p->marks && n >= 0 && n <= p->doc->max_num && (p->marks[n] & bit) != 0;
}

int64_t carried_index_of(const CarryPlan *p, int64_t old_num) {
    int64_t n = objmap_get(&p->map, old_num);
    if (n <= 0) return -1;
    const int64_t *by = p->by_new;
    auto at = [&](int64_t k) { return by ? by[k] : k; };
    int64_t lo = first_not_below(p->ncarried, [&](int64_t k) { return p->carried_new[at(k)] < n; });
    if (lo >= p->ncarried) return -1;
    int64_t i = at(lo);
    return p->carried_new[i] == n && p->carried_old[i] == old_num ? i : -1;
}

struct NumIndex {
    int64_t num, index;
};

static int by_num(const void *a, const void *b) {
    int64_t x = ((const NumIndex *)a)->num, y = ((const NumIndex *)b)->num;
    return x < y ? -1 : x > y;
}

int carry_index_numbers(CarryPlan *p) {
    free(p->by_new);
    free(p->unreached);
    p->by_new = nullptr;
    int sorted = 1;
    for (int64_t i = 1; i < p->ncarried && sorted; i++)
        sorted = p->carried_new[i - 1] < p->carried_new[i];
    if (sorted) return 0;
    NumIndex *pairs = (NumIndex *)malloc((size_t)p->ncarried * sizeof(NumIndex));
    p->by_new = (int64_t *)malloc((size_t)p->ncarried * sizeof(int64_t));
    if (!pairs || !p->by_new) {
        free(pairs);
        return -1;
    }
    for (int64_t i = 0; i < p->ncarried; i++) pairs[i] = NumIndex{p->carried_new[i], i};
    qsort(pairs, (size_t)p->ncarried, sizeof(NumIndex), by_num);
    for (int64_t i = 0; i < p->ncarried; i++) p->by_new[i] = pairs[i].index;
    free(pairs);
    return 0;
}

static void push_collected(CarryPlan *p, int64_t n) {
    if (!grow_for_one(p->collected, p->ncollected, p->cap_collected, (int64_t)512)) {
        p->oom = 1;
        return;
    }
    p->collected[p->ncollected++] = n;
}

// 1 when n was not yet in the set of collected numbers above max_num.
static int big_insert(CarryPlan *p, int64_t n) {
    if (p->nbig * 2 >= p->cap_big) {
        int64_t ncap = p->cap_big ? p->cap_big * 2 : 64;
        int64_t *t = (int64_t *)malloc((size_t)ncap * sizeof(int64_t));
        if (!t) {
            p->oom = 1;
            return 0;
        }
        for (int64_t i = 0; i < ncap; i++) t[i] = -1;
        for (int64_t i = 0; i < p->cap_big; i++) {
            int64_t v = p->big[i];
            if (v < 0) continue;
            uint64_t h = (uint64_t)v * 0x9E3779B97F4A7C15ull;
            int64_t s = (int64_t)(h % (uint64_t)ncap);
            while (t[s] >= 0) s = (s + 1) % ncap;
            t[s] = v;
        }
        free(p->big);
        p->big = t;
        p->cap_big = ncap;
    }
    uint64_t h = (uint64_t)n * 0x9E3779B97F4A7C15ull;
    int64_t s = (int64_t)(h % (uint64_t)p->cap_big);
    while (p->big[s] >= 0) {
        if (p->big[s] == n) return 0;
        s = (s + 1) % p->cap_big;
    }
    p->big[s] = n;
    p->nbig++;
    return 1;
}

static void collect_num(CarryPlan *p, int64_t n, int outside) {
    if (n <= p->doc->max_num) {
        if (outside) p->outside[n] = 1;
        if (p->seen[n]) return;
        p->seen[n] = 1;
    } else if (!big_insert(p, n)) {
        return;
    }
    push_collected(p, n);
}

void carry_collect_num(CarryPlan *p, int64_t n) {
    if (n >= 0) collect_num(p, n, 1);
}

static void collect_text(CarryPlan *p, const unsigned char *text, int64_t len, int outside) {
    Lexer lx;
    lex_init(&lx, text, 0, len, kLexObjects);
    int64_t n, start, end;
    while (ref_next(&lx, &n, &start, &end)) collect_num(p, n, outside);
}

void carry_collect(CarryPlan *p, const unsigned char *text, int64_t len) {
    collect_text(p, text, len, 1);
}

void carry_collect_resources(CarryPlan *p, const unsigned char *text, int64_t len) {
    collect_text(p, text, len, 0);
}

// ---------------------------------------------------------------------------

void carry_free(CarryPlan *p) {
    if (p->kept)
        for (int32_t i = 0; i < p->nkept; i++) free(p->kept[i].buf.data);
    free(p->kept);
    for (int64_t i = 0; i < p->nedits; i++) {
        free(p->edits[i].text);
        free(p->edits[i].data);
    }
    free(p->edits);
    free(p->edit_of);
    free(p->own_edit);
    free(p->own_seen);
    free(p->marks);
    free(p->page_of);
    for (int64_t i = 0; i < p->nforms; i++) {
        free(p->forms[i].dict);
        free(p->forms[i].data);
    }
    free(p->forms);
    objmap_free(&p->map);
    for (int32_t i = 0; i < p->ninfos; i++) free(p->infos[i].map);
    free(p->infos);
    free(p->nodes);
    for (int64_t i = 0; i < p->nadds; i++) free(p->adds[i].text);
    free(p->adds);
    free(p->groups);
    free(p->collected);
    free(p->carried_old);
    free(p->carried_new);
    free(p->by_new);
    free(p->unreached);
    free(p->carried_check);
    free(p->seen);
    free(p->outside);
    free(p->big);
    memset(p, 0, sizeof *p);
}
