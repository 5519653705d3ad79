// The word-spacing model. PDF moves the text position after each glyph by
//   (w / 1000 x size + Tc + Tw) x Th,
// Tw counting only for the single-byte code 32, and a number n in a TJ array
// moves it by -n / 1000 x size x Th. A code shown by k glyphs of the embedded
// font (widths summing to W) instead of one glyph of width w therefore needs
//   n = W - w + 1000 / size x ((k - 1) x Tc - Tw [code 32])
// after it; Th scales both alike.
//
// Readers that find words by the gaps between glyphs (poppler starts a new
// word after a gap of a tenth of the font size, or an overlap of a fifth)
// would cut a word whose glyphs the numbers move apart that far: a Courier i
// is much wider than the embedded font's. Such a word (glyphs that the
// input shows without such a gap or a space between them) has its numbers
// spread over its gaps, or is marked with its characters as /ActualText,
// which those readers take as the word.
#include "content/spacing.h"

#include <stdlib.h>

#include "content/codes.h"

// Poppler's word breaks, in hundredths of a thousandth of the font size: a gap of more than
// a tenth, an overlap of more than a fifth (taken a little early: a gap of
// exactly a tenth breaks or not by the rounding of the reader's arithmetic).
static inline int breaks_word(int32_t gap) { return gap > 9000 || gap < -18000; }

// Inside a word the numbers are written only once the glyphs have drifted
// more than kDriftMost from their places, and a number is kept within what
// reads as no gap (kGapMost, kOverlapMost), the rest carried on, unless
// that would leave more than kCarryMost to carry. A word's last glyph is
// placed to end where the input's ends, and everything is settled after
// it, so words start and end where the input's do (readers order lines and
// columns by the words' extents). (In hundredths of a TJ unit.)
// A word of one glyph whose extent differs less than kExtentMost from the
// input's is left as it is.
static const int32_t kExtentMost = 500;
static const int32_t kDriftMost = 6000, kGapMost = 8500, kOverlapMost = 17000, kCarryMost = 10000;

static int is_space_char(uint32_t u) { return u == 0x20 || u == 0xA0; }

// directly, anything longer through the lexer's reading.
static int32_t number_hundredths(const unsigned char *b, const Token *t) {
    int64_t p = t->start, e = t->end;
    int neg = 0;
    if (p < e && (b[p] == '-' || b[p] == '+')) neg = b[p++] == '-';
    int64_t whole = 0;
    int digits = 0;
    while (p < e && b[p] >= '0' && b[p] <= '9' && digits < 9) {
        whole = whole * 10 + (b[p++] - '0');
        digits++;
    }
    int64_t frac = 0;
    if (p < e && b[p] == '.') {
        p++;
        int f = 0;
        while (p < e && b[p] >= '0' && b[p] <= '9' && f < 3) {
            frac = frac * 10 + (b[p++] - '0');
            f++;
        }
        while (f < 3) {
            frac *= 10;
            f++;
        }
        while (p < e && b[p] >= '0' && b[p] <= '9') p++;
    }
    if (p != e) {
        double v = tok_real(b, t) * 100;
        return v > -1e9 && v < 1e9 ? (int32_t)(v < 0 ? v - 0.5 : v + 0.5) : 0;
    }
    int64_t h = whole * 100 + (frac + 5) / 10;
    return (int32_t)(neg ? -h : h);
}

// v in hundredths, rounded (0 beyond any sensible size).
static inline int32_t hundredths(double v) {
    double h = v * 100;
    if (!(h > -1e9 && h < 1e9)) return 0;
    return (int32_t)(h < 0 ? h - 0.5 : h + 0.5);
}

// A word that its numbers would cut gets them spread evenly over its gaps
// instead: it still starts and ends where the input's does, and no gap
// inside it reads as a break, so it needs no marked span. 0 (the numbers
// left as they were) when even spread they cut it. tc: the gap that the
// character spacing makes after each code.
static int spread_word(Item *items, int64_t start, int64_t end, int32_t tc) {
    int64_t total = 0;
    for (int64_t i = start; i <= end; i++) total += items[i].x;
    // Gap k ends at total x (k + 1) / gaps (rounded toward 0), stepped
    // by the quotient and remainder of one division.
    int64_t gaps = end - start;
    int neg = total < 0;
    int64_t a = neg ? -total : total, q = a / gaps, rem = a % gaps;
    int64_t uq = 0, ur = 0, done = 0;
    for (int64_t k = 0; k < gaps; k++) {
        uq += q;
        ur += rem;
        if (ur >= gaps) {
            ur -= gaps;
            uq++;
        }
        int64_t upto = neg ? -uq : uq;
        Item &w = items[start + k];
        w.spread = (int32_t)(upto - done);
        if (breaks_word(tc - w.num_after - w.spread)) return 0;
        done = upto;
    }
    for (int64_t i = start; i < end; i++) items[i].emit = items[i].spread;
    items[end].emit = 0;
    return 1;
}

// Writing an operand anew: the bytes go straight into the output, whose
// room for them is reserved first (kItemMost bytes per code at most: its
// glyphs escaped, two numbers, delimiters, and a marked word's property
// list with up to eight characters written as ligature letters and

// Plans the numbers of the word of items [start, end] and whether it is
// marked; 1 when that needs the operand written anew. tc: the gap that the
// character spacing makes after each code.
static inline __attribute__((always_inline)) int plan_word(Rw *r, int64_t start, int64_t end,
                                                           int32_t tc, int sized) {
    // Its first glyph stands where the input's does, its last ends where
    // the input's ends (so the word has the input's extent), and the
    // glyphs between drift at most kDriftMost. A word that the numbers
    // cut, or whose glyphs read back as other characters, is marked.
    Item *items = r->items;
    int change = 0;
    int32_t pending = 0;
    int text = 0, cut = 0;
    for (int64_t i = start; i < end; i++) {
        Item &it = items[i];
        pending += it.x;
        if (i + 1 == end) {
            it.emit = pending + items[i + 1].x;
            pending = -items[i + 1].x;
        } else {
            it.emit = 0;
            if (pending > kDriftMost || pending < -kDriftMost) {
                // A positive number moves the next glyph back: an overlap.
                int32_t e = pending > kOverlapMost ? kOverlapMost
                    : pending < -kGapMost          ? -kGapMost
                                                   : pending;
                if (pending - e > kCarryMost || pending - e < -kCarryMost) e = pending;
                it.emit = e;
            }
            pending -= it.emit;
        }
        change |= it.emit != 0;
        text |= it.ntext > 0;
        cut |= breaks_word(tc - it.num_after - it.emit);
    }
    Item &last = items[end];
    last.emit = pending + last.x;
    change |= last.emit != 0;
    text |= last.ntext > 0;
    int mark = text || (cut && !spread_word(items, start, end, tc));
    // A word of one glyph cannot both start and end where the input's
    // does by its place alone: it ends by the character spacing (which
    // readers take off a glyph's advance only at the end of a span).
    int alone = start == end && sized && !items[start].space &&
        (items[start].x >= kExtentMost || items[start].x <= -kExtentMost);
    if (alone) {
        items[start].span |= 4;
        items[start].emit = 0;
        mark = 1;
    }
    if (mark && !(start == end && items[start].space)) {
        items[start].span |= 1;
        items[end].span |= 2;
        change = 1;
    }
    return change;
}

int plan_operand(Rw *r, OperandPlan *plan) {
    const TextState &ts = r->ts;
    r->shows_32 = 0;
    // The spacing in TJ units: Tc for every glyph, Tw for code 32.
    int sized = ts.size != 0;
    int32_t tc = sized ? hundredths(1000.0 / ts.size * ts.tc) : 0;
    int32_t tw = sized ? hundredths(1000.0 / ts.size * ts.tw) : 0;
    // Without a size every code's number is 0 (tc and tw are then 0 too).
    const int32_t dx_mask = sized ? -1 : 0;
    // Room for every code: a string has at most one per byte of its body.
    int64_t most = 1;
    for (int64_t e = 0; e < r->nelems; e++) most += r->elems[e].body_end - r->elems[e].body_start;
    if (most > r->cap_items) {
        // Room for 256 codes first, then grown at least twofold: operands
        // of a few codes more each time would otherwise grow it for nearly
        // every one.
        int64_t cap = r->cap_items ? r->cap_items * 2 : 256;
        if (cap < most) cap = most;
        Item *n = (Item *)realloc(r->items, (size_t)cap * sizeof(Item));
        if (!n) {
            r->failed = 1;
            return 0;
        }
        r->items = n;
        r->cap_items = cap;
    }
    int32_t lead = 0;
    int change = 0;
    FontMap *m = ts.font->map;
    const int two = font_two_bytes(ts.font);
    GlyphUse *face_use = &r->glyphs->of[font_face(ts.font)];
    unsigned char *used = face_use->used;
    uint32_t *uni = face_use->uni;
    CodeShow s;
    Item *items = r->items;
    int64_t k = 0, word = 0;
    // The gap a reader sees after the last code in the input, and whether
    // that code shows a space.
    int32_t gap = 0;
    int space_before = 0;
    for (int64_t e = 0; e < r->nelems; e++) {
        const Token &t = r->elems[e];
        if (t.type == kTokInt || t.type == kTokReal) {
            int32_t v = number_hundredths(r->c, &t);
            if (k == 0)
                lead += v;
            else {
                // A number moves the next glyph back: it narrows the gap.
                items[k - 1].num_after += v;
                gap -= v;
            }
            continue;
        }
        // i stays in a register: the general reading gets a copy.
        int64_t i = t.body_start;
        const int64_t body_end = t.body_end;
        int hi = -1, code;
        uint8_t hex = t.type == kTokHexString;
        const unsigned char *b = r->c;
        for (;;) {
            // Most bytes of a literal string stand for themselves.
            if (!hex && i < body_end && b[i] != '\\' && b[i] != '\r') {
                code = b[i++];
            } else {
                int64_t j = i;
                code = next_code_slow(r, &t, &j, &hi);
                i = j;
                if (code < 0) break;
            }
            CidCode *cc = nullptr;
            const CodeMap *c = m ? &m->code[code] : nullptr;
            if (two) {
                int64_t j = i;
                int lo = next_code(r, &t, &j, &hi);
                i = j;
                // An odd last byte is no code.
                if (lo < 0) break;
                code = code << 8 | lo;
                cc = font_map_cid(m, (uint32_t)code);
                c = cc ? &cc->m : nullptr;
            }
            Item &it = items[k];
            int32_t dx;
            if (c && c->n > 0) {
                // The usual case, without the general lookup.
                it.glyphs = m->glyphs + c->first;
                it.n = c->n;
                it.text = c->ntext ? m->texts + c->text : nullptr;
                it.ntext = c->ntext;
                it.space = c->flags & kCodeSpace;
                if (c->flags & kCodeGlyph32) r->shows_32 = 1;
                dx = c->dx;
                if (cc ? !cc->recorded : !code_bit(m->recorded, code)) {
                    if (cc)
                        cc->recorded = 1;
                    else
                        code_set(m->recorded, code);
                    for (int g = 0; g < c->n; g++) {
                        const MapGlyph &mg = it.glyphs[g];
                        used[mg.gid >> 3] = (unsigned char)(used[mg.gid >> 3] | 1u << (mg.gid & 7));
                        if (mg.uni != 0 && uni[mg.gid] == 0) uni[mg.gid] = mg.uni;
                    }
                }
            } else {
                code_show(ts.font, code, &s, r->glyphs);
                it.glyphs = s.glyphs;
                it.text = s.text;
                it.n = (uint8_t)s.n;
                it.ntext = (uint8_t)s.ntext;
                it.space = s.n == 1 && is_space_char(s.glyphs[0].uni);
                for (int g = 0; g < s.n; g++)
                    if (s.glyphs[g].gid == 32) r->shows_32 = 1;
                dx = s.dx;
            }
            it.hex = hex;
            it.span = 0;
            it.num_after = 0;
            // Word spacing applies to the one-byte code 32 alone.
            int32_t sp = !two && code == 32 ? tw : 0;
            // A reader takes Tc and Tw for gaps, not for parts of the glyph.
            it.x = (dx & dx_mask) + (it.n - 1) * tc - sp;
            // A word is codes without a gap or a space between them in the
            // input.
            if (k > 0 && (space_before || it.space || breaks_word(gap))) {
                change |= plan_word(r, word, k - 1, tc, sized);
                word = k;
            }
            gap = tc + sp;
            space_before = it.space;
            k++;
        }
    }
    if (k > 0) change |= plan_word(r, word, k - 1, tc, sized);
    plan->lead = lead;
    plan->n = k;
    plan->change = change;
    return 1;
}
