// Which PDF/A part a loaded document claims. Nothing is validated: the claim
// is read first from the pdfaid:part declaration of the catalog's XMP packet
// and, failing that, from an output intent written inline in /OutputIntents.
#include "check/level.h"

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "reader/lexer.h"
#include "reader/scan.h"
#include "reader/stream.h"

// The part declared by the XMP packet that the catalog's first /Metadata
// names, or 0. The value is read through the first double quote after the
// first equals sign after "pdfaid:part", which covers the attribute form that
// converters write (pdfaid:part="1"); other spellings give 0 here.
static int level_from_metadata(const Doc *doc, const unsigned char *data, int64_t len) {
    const ObjEntry *cat = doc_find(doc, doc->catalog);
    if (!cat) return 0;
    if (cat->in_objstm && !cat->data) return 0;
    const unsigned char *buf;
    int64_t from, to;
    if (!entry_dict_range(data, len, cat, &buf, &from, &to)) return 0;

    int64_t at = find_name(buf, to, from, to, "Metadata");
    if (at < 0) return 0;
    int64_t pos = at + 9;  // just past "/Metadata"
    int64_t num = parse_int_at(buf, to, &pos);
    if (num <= 0) return 0;
    const ObjEntry *meta = doc_find(doc, num);
    if (!meta) return 0;

    Buf scratch = {nullptr, 0, 0};
    int64_t n = 0;
    const unsigned char *bytes = decoded_stream(meta, data, len, &scratch, &n);
    if (!bytes) {
        free(scratch.data);
        return 0;
    }
    char *text = (char *)malloc((size_t)n + 1);
    if (!text) {
        free(scratch.data);
        return 0;
    }
    if (n > 0) memcpy(text, bytes, (size_t)n);
    text[n] = 0;
    free(scratch.data);

    int level = 0;
    const char *decl = strstr(text, "pdfaid:part");
    const char *eq = decl ? strchr(decl, '=') : nullptr;
    const char *quote = eq ? strchr(eq, '"') : nullptr;
    if (quote && quote[1] >= '1' && quote[1] <= '3') level = quote[1] - '0';
    free(text);
    return level;
}

// The claim of an inline output intent in the range [from, to) of buf: 1 for
// /GTS_PDFA1, 2 for /GTS_PDFX alone, else 0. Each /OutputIntents array is
// searched up to the ">>" that closes the dictionary holding the key, so an
// /S name that stands later in the same dictionary counts too.
static int level_from_intents(const unsigned char *buf, int64_t from, int64_t to) {
    int64_t at = find_name(buf, to, from, to, "OutputIntents");
    while (at >= 0) {
        Lexer lx;
        lex_init(&lx, buf, at + 14, to, kLexObjects);
        Token t;
        if (lex_next(&lx, &t) == kTokArrayOpen) {
            int64_t p = t.start, end = to;
            // Dictionaries opened inside the array nest; the first ">>"
            // beyond them closes the holder.
            int depth = 1;
            while (lex_next(&lx, &t) != kTokEnd) {
                if (t.type == kTokDictOpen) {
                    depth++;
                } else if (t.type == kTokDictClose && --depth == 0) {
                    end = t.end;
                    break;
                }
            }
            int pdfx = find_name(buf, end, p, end, "GTS_PDFX") >= 0;
            int pdfa1 = find_name(buf, end, p, end, "GTS_PDFA1") >= 0;
            if (pdfa1) return 1;
            if (pdfx) return 2;
        }
        at = find_name(buf, to, at + 1, to, "OutputIntents");
    }
    return 0;
}

int pdfa_level_of(const Doc *doc, const unsigned char *data, int64_t len) {
    if (doc->objs.count == 0) return 0;
    int level = level_from_metadata(doc, data, len);
    if (level > 0) return level;
    for (int32_t i = 0; i < doc->objs.count; i++) {
        const ObjEntry *e = &doc->objs.items[i];
        if (e->in_objstm && !e->data) continue;
        const unsigned char *buf;
        int64_t from, to;
        if (!entry_dict_range(data, len, e, &buf, &from, &to)) continue;
        level = level_from_intents(buf, from, to);
        if (level > 0) return level;
    }
    return 0;
}
