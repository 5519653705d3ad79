// Embedded CMaps that are Identity-H.
//
// ISO 19005-2 6.2.11.3.1 and ISO 19005-1 6.3.3.1 ask the /CIDSystemInfo of
// a composite font's CIDFont and of its embedded CMap (the stream's
// dictionary, ISO 32000-1 9.7.5.3) to agree, the predefined Identity-H and
// Identity-V aside, which go with any CIDFont. Some producers (FOP) embed a
// CMap whose stream says nothing of it, while its program maps every
// two-byte code to the CID of the same value: that is Identity-H, and the
// font names it instead, each code showing the CID it showed. A CMap is
// taken for it when its code space is <0000> <FFFF> alone, its CID ranges
// and single CIDs cover every code, each with its own value, and it neither
// writes vertically (/WMode 1) nor uses another CMap.
#include "writer/fonts/kept_cmap.h"

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "reader/objaccess.h"
#include "reader/stream.h"

namespace {

struct Range {
    uint32_t lo, hi;
};

int by_lo(const void *a, const void *b) {
    uint32_t x = ((const Range *)a)->lo, y = ((const Range *)b)->lo;
    return x < y ? -1 : x > y;
}

// The value of a two-byte hexadecimal string, -1 for another token.
int64_t code_of(const unsigned char *b, const Token &t) {
    if (t.type != kTokHexString) return -1;
    unsigned char v[4];
    int64_t n = tok_string_bytes(b, &t, v, sizeof v);
    return n == 2 ? (int64_t)(v[0] << 8 | v[1]) : -1;
}

// Whether CMap program c[0, n) maps every two-byte code to itself.
int is_identity_h(const unsigned char *c, int64_t n) {
    Range ranges[512];
    int nr = 0, space_ok = 0, spaces = 0;
    Lexer lx;
    lex_init(&lx, c, 0, n, kLexObjects);
    Token t, a, b, v;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokName && tok_name_is(c, &t, "WMode")) {
            if (lex_next(&lx, &v) != kTokInt || tok_int(c, &v) != 0) return 0;
        } else if (t.type == kTokKeyword && tok_is_kw(c, &t, "usecmap")) {
            return 0;
        } else if (t.type == kTokKeyword && tok_is_kw(c, &t, "begincodespacerange")) {
            while (lex_next(&lx, &a) == kTokHexString) {
                if (lex_next(&lx, &b) != kTokHexString) return 0;
                spaces++;
                space_ok = code_of(c, a) == 0 && code_of(c, b) == 0xFFFF;
            }
            if (!tok_is_kw(c, &a, "endcodespacerange")) return 0;
        } else if (t.type == kTokKeyword && (tok_is_kw(c, &t, "begincidrange") ||
                                             tok_is_kw(c, &t, "begincidchar"))) {
            int range = tok_is_kw(c, &t, "begincidrange");
            while (lex_next(&lx, &a) == kTokHexString) {
                if (range && lex_next(&lx, &b) != kTokHexString) return 0;
                if (lex_next(&lx, &v) != kTokInt || nr == 512) return 0;
                int64_t lo = code_of(c, a), hi = range ? code_of(c, b) : lo;
                if (lo < 0 || hi < lo || tok_int(c, &v) != lo) return 0;
                ranges[nr++] = Range{(uint32_t)lo, (uint32_t)hi};
            }
            if (!tok_is_kw(c, &a, range ? "endcidrange" : "endcidchar")) return 0;
        } else if (t.type == kTokKeyword && (tok_is_kw(c, &t, "beginnotdefrange") ||
                                             tok_is_kw(c, &t, "beginnotdefchar") ||
                                             tok_is_kw(c, &t, "beginbfrange") ||
                                             tok_is_kw(c, &t, "beginbfchar"))) {
            return 0;
        }
    }
    if (spaces != 1 || !space_ok || nr == 0) return 0;
    qsort(ranges, (size_t)nr, sizeof *ranges, by_lo);
    uint32_t next = 0;  // the first code not yet covered
    for (int i = 0; i < nr; i++) {
        if (ranges[i].lo > next) return 0;
        if (ranges[i].hi + 1 > next) next = ranges[i].hi + 1;
    }
    return next == 0x10000;
}

}  // namespace

int kept_cid_cmap(CarryPlan *p, const FontInfo *f) {
    const Doc *doc = p->doc;
    if (f->kind != kFontType0) return 0;
    const ObjEntry *e = doc_find(doc, f->obj);
    Span s;
    Value enc;
    if (!e || e->has_stream || !obj_value_span(doc, e, &s) ||
        !dict_get(s.buf, s.from, s.to, "Encoding", &enc) || enc.type != kValRef)
        return 0;
    const ObjEntry *ce = doc_find(doc, enc.num);
    if (!ce || !ce->has_stream) return 0;
    Buf scratch = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_scratch(scratch.data);
    int64_t n = 0;
    const unsigned char *c = decoded_stream(ce, doc->data, doc->len, &scratch, &n);
    if (!c || n <= 0 || !is_identity_h(c, n)) return 0;
    static const char kName[] = "/Identity-H";
    Buf t = {nullptr, 0, 0};
    buf_bytes(&t, s.buf + s.from, (uint64_t)(enc.start - s.from));
    buf_bytes(&t, kName, sizeof kName - 1);
    buf_bytes(&t, s.buf + enc.end, (uint64_t)(s.to - enc.end));
    if (!t.data) return -1;
    return carry_set_text(p, f->obj, t.data, (int64_t)t.len);
}
