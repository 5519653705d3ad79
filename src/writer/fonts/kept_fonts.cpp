// What the descriptors of kept fonts need to be complete in PDF/A.
//
// A simple font carried with its own program keeps its dictionaries as they
// are, except for two entries that PDF/A asks for and older producers left
// out or got wrong: /Type /FontDescriptor, and for a Type 1 subset (a
// /FontName with the six-letter tag, the program in /FontFile or a /Type1C
// /FontFile3) the /CharSet string naming the glyphs of the subset, read
// from the program (ISO 19005-1 6.3.5, ISO 19005-2 6.2.11.4.2): added where
// it is missing, and in place of one that names other glyphs (producers
// leave out those that only accented glyphs use).
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "base/search.h"
#include "font/cff.h"
#include "font/type1.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "writer/collect/carry.h"
#include "writer/fonts/kept_fonts.h"

// A subset's font name: six capital letters and "+".
static int subset_name(const unsigned char *b, const Value &v) {
    if (v.type != kTokName || v.end - v.start < 8) return 0;
    const unsigned char *n = b + v.start + 1;
    for (int i = 0; i < 6; i++)
        if (n[i] < 'A' || n[i] > 'Z') return 0;
    return n[6] == '+';
}

static uint32_t name_hash(const unsigned char *p, int64_t n) {
    uint32_t h = 2166136261u;
    for (int64_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Whether the names "/a/b..." of one list are those of the other, in any
// order (each list's names distinct, as a font's glyph names are); -1 when
// memory runs out.
static int same_names(const unsigned char *a, int64_t na, const unsigned char *b, int64_t nb) {
    // Mostly the program's order is the list's.
    if (na == nb && memcmp(a, b, (size_t)na) == 0) return 1;
    int64_t count_a = 0, count_b = 0;
    for (int64_t i = 0; i < na; i++) count_a += a[i] == '/';
    for (int64_t i = 0; i < nb; i++) count_b += b[i] == '/';
    if (count_a != count_b) return 0;
    // b's names by their start, in an open-addressing table.
    int64_t cap = 16;
    while (cap < 2 * count_b) cap *= 2;
    int64_t *slot = (int64_t *)malloc((size_t)cap * sizeof *slot);
    if (!slot) return -1;
    FreeOnExit<int64_t> free_slot(slot);
    for (int64_t k = 0; k < cap; k++) slot[k] = -1;
    auto end_of = [](const unsigned char *t, int64_t n, int64_t i) {
        int64_t e = i + 1;
        while (e < n && t[e] != '/') e++;
        return e;
    };
    for (int64_t j = 0; j < nb; j = end_of(b, nb, j)) {
        int64_t h = name_hash(b + j, end_of(b, nb, j) - j) & (cap - 1);
        while (slot[h] >= 0) h = (h + 1) & (cap - 1);
        slot[h] = j;
    }
    for (int64_t i = 0; i < na; i = end_of(a, na, i)) {
        int64_t len = end_of(a, na, i) - i, found = 0;
        for (int64_t h = name_hash(a + i, len) & (cap - 1); slot[h] >= 0 && !found;
             h = (h + 1) & (cap - 1))
            found = end_of(b, nb, slot[h]) - slot[h] == len &&
                memcmp(b + slot[h], a + i, (size_t)len) == 0;
        if (!found) return 0;
    }
    return 1;
}

// Descriptor text s with its /CharSet value replaced by the program's
// names (and /Type added where it lacks one); null when memory runs out.
static unsigned char *charset_replaced(const Span &s, const Value &old, int add_type,
                                       const char *charset, int64_t *len) {
    Buf t = {nullptr, 0, 0};
    buf_bytes(&t, s.buf + s.from, (uint64_t)(old.start - s.from));
    buf_str(&t, charset);
    buf_bytes(&t, s.buf + old.end, (uint64_t)(s.to - old.end));
    if (add_type && t.data) {
        // After the "<<" that opens the text.
        uint64_t at = 0;
        while (at + 1 < t.len && !(t.data[at] == '<' && t.data[at + 1] == '<')) at++;
        Buf u = {nullptr, 0, 0};
        buf_bytes(&u, t.data, at + 2);
        buf_str(&u, " /Type /FontDescriptor");
        buf_bytes(&u, t.data + at + 2, t.len - at - 2);
        free(t.data);
        t = u;
    }
    if (!t.data) return nullptr;
    *len = (int64_t)t.len;
    return t.data;
}

// What descriptor text s needs: 0 nothing; 1 the text *add to put after its
// "<<"; 2 the whole text *text (*len bytes) in its place, where a /CharSet
// that names other glyphs than the program holds gets the program's names;
// -1 when memory runs out.
static int descriptor_mend(const Doc *doc, const FontMap *m, const Span &s, char **add,
                           unsigned char **text, int64_t *len) {
    const unsigned char *b = s.buf;
    static const char *const keys[] = {"Type", "CharSet", "FontName", "FontFile", "FontFile3"};
    Value v[5];
    uint32_t found = dict_get_keys(b, s.from, s.to, keys, 5, v);
    int add_type = !(found & 1);
    const ObjEntry *prog = nullptr;
    Span name_span;
    Value name;
    if ((!(found & 2) || v[1].type == kTokString) && (found & 4) &&
        resolve_value(doc, b, &v[2], &name_span, &name) && subset_name(name_span.buf, name)) {
        if ((found & 8) && v[3].type == kValRef)
            prog = doc_find(doc, v[3].num);
        else if ((found & 16) && v[4].type == kValRef) {
            const ObjEntry *f3 = doc_find(doc, v[4].num);
            Span fs;
            Value sub;
            if (f3 && f3->has_stream && obj_dict_get(doc, f3, "Subtype", &fs, &sub) &&
                value_is_name(fs.buf, &sub, "Type1C")) {
                prog = f3;
            }
        }
    }
    // The names the font analysis read from the program.
    Buf names = {(unsigned char *)(m ? m->names : nullptr), m ? (uint64_t)m->nnames : 0, 0};
    int add_charset = prog && m && m->nnames > 0 && m->prog_obj == prog->num;
    if (add_charset && (found & 2)) {
        // The descriptor's own list: kept where it names the program's glyphs.
        unsigned char have[4096];
        Lexer lx;
        Token st;
        lex_init(&lx, b, v[1].start, v[1].end, kLexObjects);
        lex_next(&lx, &st);
        int64_t n = tok_string_bytes(b, &st, have, sizeof have);
        int same = n >= 0 && n <= (int64_t)sizeof have
            ? same_names(have, n, names.data, (int64_t)names.len)
            : 0;
        if (same < 0) return -1;
        if (same) add_charset = 0;
    }
    if (!add_type && !add_charset) return 0;
    // Glyph names never hold parentheses or backslashes, but a damaged
    // program might: those are escaped.
    size_t cap = 32 + (names.data ? 2 * names.len : 0);
    char *t = (char *)malloc(cap);
    if (!t) return -1;
    size_t n = 0;
    if (add_type && !(add_charset && (found & 2))) {
        memcpy(t, " /Type /FontDescriptor", 22);
        n = 22;
    }
    if (add_charset) {
        memcpy(t + n, " /CharSet (", 11);
        n += 11;
        for (uint64_t i = 0; i < names.len; i++) {
            unsigned char c = names.data[i];
            if (c == '(' || c == ')' || c == '\\') t[n++] = '\\';
            t[n++] = (char)c;
        }
        t[n++] = ')';
    }
    t[n++] = ' ';
    t[n] = 0;
    if (!add_charset || !(found & 2)) {
        *add = t;
        return 1;
    }
    // In place of the descriptor's own /CharSet value.
    *text = charset_replaced(s, v[1], add_type, t + 10, len);
    free(t);
    return *text ? 2 : -1;
}

int kept_inline_descriptor(const Doc *doc, const FontMap *m, const Span &s, unsigned char **text,
                           int64_t *len) {
    char *add = nullptr;
    int r = descriptor_mend(doc, m, s, &add, text, len);
    if (r != 1) return r;
    FreeOnExit<char> free_add(add);
    // After the "<<" that opens the text.
    int64_t at = s.from;
    while (at + 1 < s.to && !(s.buf[at] == '<' && s.buf[at + 1] == '<')) at++;
    Buf t = {nullptr, 0, 0};
    buf_bytes(&t, s.buf + s.from, (uint64_t)(at + 2 - s.from));
    buf_str(&t, add);
    buf_bytes(&t, s.buf + at + 2, (uint64_t)(s.to - at - 2));
    if (!t.data) return -1;
    *text = t.data;
    *len = (int64_t)t.len;
    return 2;
}

// The text to add after the "<<" of descriptor d, or null when it needs
// none. A /CharSet that names other glyphs than the program holds gets the
// program's names in its place (the descriptor's text is then the
// output's, *replaced set; null is returned).
static char *descriptor_additions(CarryPlan *p, const FontMap *m, const ObjEntry *d,
                                  int *replaced) {
    *replaced = 0;
    Span s;
    if (!obj_value_span(p->doc, d, &s)) return nullptr;
    char *add = nullptr;
    unsigned char *text = nullptr;
    int64_t len = 0;
    int r = descriptor_mend(p->doc, m, s, &add, &text, &len);
    if (r < 0) p->oom = 1;
    if (r == 2 && carry_set_text(p, d->num, text, len) == 0) *replaced = 1;
    return r == 1 ? add : nullptr;
}

static int by_num(const void *a, const void *b) {
    int64_t x = ((const DictAddition *)a)->num, y = ((const DictAddition *)b)->num;
    return x < y ? -1 : x > y;
}

int kept_font_additions(CarryPlan *p) {
    const Doc *doc = p->doc;
    for (int32_t i = 0; i < p->ninfos; i++) {
        const FontInfo &f = p->infos[i];
        if (f.kind != kFontSimple || !f.kept) continue;
        const ObjEntry *e = doc_find(doc, f.obj);
        if (!e) continue;
        // The descriptor as an object of its own, carried with the font.
        Value ref;
        const unsigned char *b;
        int64_t from, to;
        if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to) ||
            !dict_get(b, from, to, "FontDescriptor", &ref) || ref.type != kValRef)
            continue;
        const ObjEntry *d = doc_find(doc, ref.num);
        if (!d || d->has_stream || objmap_get(&p->map, ref.num) <= 0) continue;
        int dup = 0;
        for (int64_t k = 0; k < p->nadds && !dup; k++) dup = p->adds[k].num == ref.num;
        if (dup) continue;
        int replaced = 0;
        char *t = descriptor_additions(p, f.map, d, &replaced);
        if (p->oom) return -1;
        if (!t) continue;
        if (!grow_for_one(p->adds, p->nadds, p->cap_adds, (int64_t)8)) {
            free(t);
            return -1;
        }
        p->adds[p->nadds++] = DictAddition{ref.num, t};
    }
    if (p->nadds > 1) qsort(p->adds, (size_t)p->nadds, sizeof(DictAddition), by_num);
    return 0;
}

const char *carried_addition(const CarryPlan *p, int64_t num) {
    int64_t lo = first_not_below(p->nadds, [&](int64_t i) { return p->adds[i].num < num; });
    return lo < p->nadds && p->adds[lo].num == num ? p->adds[lo].text : nullptr;
}
