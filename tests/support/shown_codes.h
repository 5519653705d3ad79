// An invariant of every output, cheap enough for the fuzz harnesses: each
// string that a content stream shows in a redirected font (one whose
// /ToUnicode is the map of one of the embedded faces) is whole two-byte
// codes, each a glyph that map lists. A map lists exactly the glyphs that
// re-encoded text shows, so a one-byte string that was never re-encoded
// (two letters read as one glyph index) or a string cut in half breaks it.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/buf.h"
#include "reader/doc.h"
#include "reader/lexer.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "reader/value.h"

namespace shown {

inline std::string decoded(const Doc *d, const ObjEntry *e) {
    Buf b = {nullptr, 0, 0};
    int64_t n = 0;
    const unsigned char *p = e ? decoded_stream(e, d->data, d->len, &b, &n) : nullptr;
    std::string s = p ? std::string((const char *)p, (size_t)n) : std::string();
    free(b.data);
    return s;
}

// The source codes of the bfchar entries of a CMap the library wrote.
inline std::set<int> map_codes(const std::string &cmap) {
    std::set<int> codes;
    const unsigned char *b = (const unsigned char *)cmap.data();
    Lexer lx;
    lex_init(&lx, b, 0, (int64_t)cmap.size(), kLexObjects);
    Token t;
    bool in = false, src = true;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokKeyword) {
            in = tok_is_kw(b, &t, "beginbfchar");
            src = true;
        } else if (in && t.type == kTokHexString) {
            unsigned char v[8];
            int64_t n = tok_string_bytes(b, &t, v, sizeof v);
            if (src && n == 2) codes.insert(v[0] << 8 | v[1]);
            src = !src;
        }
    }
    return codes;
}

// The resource names that /Font of the dictionary [from, to) of buf gives
// to fonts whose /ToUnicode is one of the maps, each with its map's codes.
using FaceMaps = std::map<int64_t, std::set<int>>;
using NamedCodes = std::map<std::string, const std::set<int> *>;
inline NamedCodes redirected_names(const Doc *d, const unsigned char *buf, int64_t from,
                                   int64_t to, const FaceMaps &maps) {
    NamedCodes names;
    Value res, fonts, v;
    Span s, fs;
    if (!dict_get(buf, from, to, "Resources", &v) || !resolve_value(d, buf, &v, &s, &res) ||
        res.type != kTokDictOpen)
        return names;
    if (!dict_get(s.buf, res.start, res.end, "Font", &v) ||
        !resolve_value(d, s.buf, &v, &fs, &fonts) || fonts.type != kTokDictOpen)
        return names;
    Lexer lx;
    dict_begin(&lx, fs.buf, fonts.start, fonts.end);
    Token key;
    Value ref;
    // A name given twice is the last one's, as the rewriter and the writer
    // take it.
    std::map<std::string, Value> last;
    while (dict_entry(&lx, &key, &ref))
        last[std::string((const char *)fs.buf + key.body_start,
                         (size_t)(key.body_end - key.body_start))] = ref;
    for (const auto &entry : last) {
        Span fd;
        Value font, u;
        if (entry.second.type != kValRef || !resolve_value(d, fs.buf, &entry.second, &fd, &font) ||
            font.type != kTokDictOpen)
            continue;
        if (dict_get(fd.buf, font.start, font.end, "ToUnicode", &u) && u.type == kValRef &&
            maps.count(u.num))
            names[entry.first] = &maps.at(u.num);
    }
    return names;
}

// "" when every string that content shows in one of the fonts named
// `redirected` holds codes of `codes`; else what is wrong.
inline std::string check_content(const std::string &content, const NamedCodes &redirected) {
    const unsigned char *b = (const unsigned char *)content.data();
    Lexer lx;
    lex_init(&lx, b, 0, (int64_t)content.size(), kLexContent);
    std::vector<Token> operands;
    // q/Q: the codes of the redirected font in use (null for another font)
    std::vector<const std::set<int> *> stack;
    const std::set<int> *current = nullptr;
    int depth = 0;  // inside a TJ array
    int dicts = 0;  // inside a dictionary operand, whose tokens show nothing
    Token t, last[2] = {};
    last[0].type = last[1].type = kTokEnd;
    bool selects = false;
    std::string trouble;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokDictOpen) dicts++;
        if (t.type == kTokDictClose && dicts > 0) {
            dicts--;
            continue;
        }
        if (dicts > 0) continue;
        if (t.type == kTokArrayOpen) depth++;
        if (t.type == kTokArrayClose && depth > 0) depth--;
        // A Tf that selects a redirected font, wherever it stands (MuPDF
        // acts on one inside an array).
        if (t.type == kTokKeyword && tok_is_kw(b, &t, "Tf") && last[0].type == kTokName &&
            (last[1].type == kTokInt || last[1].type == kTokReal) &&
            redirected.count(std::string((const char *)b + last[0].body_start,
                                         (size_t)(last[0].body_end - last[0].body_start))))
            selects = true;
        if (t.type != kTokComment) {
            last[0] = last[1];
            last[1] = t;
        }
        // An operator or a name inside an array is an element for poppler,
        // while MuPDF ends the array of a text object there and acts on
        // what follows (a Tf selects its font): in content that selects a
        // redirected font, text written for one reading shows other glyphs
        // in the other, and the rewriter leaves them out.
        if ((t.type == kTokKeyword || t.type == kTokName) && depth > 0 && trouble.empty()) {
            char at[64];
            snprintf(at, sizeof at, " at offset %ld", (long)t.start);
            trouble = (t.type == kTokKeyword ? "an operator inside an array"
                                             : "a name inside an array") +
                std::string(at);
        }
        if (t.type == kTokKeyword && depth > 0) continue;
        if (t.type != kTokKeyword) {
            if (t.type != kTokComment) operands.push_back(t);
            continue;
        }
        if (tok_is_kw(b, &t, "q")) {
            stack.push_back(current);
        } else if (tok_is_kw(b, &t, "Q")) {
            if (!stack.empty()) {
                current = stack.back();
                stack.pop_back();
            }
        } else if (tok_is_kw(b, &t, "Tf")) {
            // A size that is no number makes the operator void: the font
            // stays.
            if (operands.size() >= 2 && operands[operands.size() - 2].type == kTokName &&
                (operands.back().type == kTokInt || operands.back().type == kTokReal)) {
                const Token &n = operands[operands.size() - 2];
                auto it = redirected.find(std::string((const char *)b + n.body_start,
                                                      (size_t)(n.body_end - n.body_start)));
                current = it == redirected.end() ? nullptr : it->second;
            }
        } else if (current && (tok_is_kw(b, &t, "Tj") || tok_is_kw(b, &t, "TJ") ||
                               tok_is_kw(b, &t, "'") || tok_is_kw(b, &t, "\""))) {
            for (const Token &o : operands) {
                if (o.type != kTokString && o.type != kTokHexString) continue;
                std::vector<unsigned char> bytes((size_t)(o.end - o.start) + 8);
                int64_t n = tok_string_bytes(b, &o, bytes.data(), (int64_t)bytes.size());
                char at[96];
                snprintf(at, sizeof at, " at offset %ld", (long)o.start);
                if (n % 2) return std::string("a string of odd length") + at;
                for (int64_t i = 0; i + 1 < n; i += 2) {
                    int code = bytes[(size_t)i] << 8 | bytes[(size_t)i + 1];
                    if (!current->count(code)) return "a code the map does not list" + std::string(at);
                }
            }
        }
        operands.clear();
    }
    return selects ? trouble : "";
}

// The same for fonts `redirected` that all show the glyphs `codes`.
inline std::string check_content(const std::string &content, const std::set<std::string> &redirected,
                                 const std::set<int> &codes) {
    NamedCodes named;
    for (const std::string &n : redirected) named[n] = &codes;
    return check_content(content, named);
}

// The invariant over the output d, whose embedded font's ToUnicode map is
// object tu: "" when it holds, else the object and what is wrong. The
// other faces' maps are those that begin as tu does, through its code
// space (the text the library writes for every face).
inline std::string check_output(const Doc *d, int64_t tu) {
    FaceMaps maps;
    std::string first = decoded(d, doc_find(d, tu));
    maps[tu] = map_codes(first);
    size_t head = first.find("endcodespacerange");
    for (int32_t i = 0; i < d->objs.count && head != std::string::npos; i++) {
        const ObjEntry *e = &d->objs.items[i];
        if (e->num == tu || !e->has_stream || e->in_objstm) continue;
        std::string m = decoded(d, e);
        if (m.compare(0, head, first, 0, head) == 0) maps[e->num] = map_codes(m);
    }
    for (int32_t i = 0; i < d->objs.count; i++) {
        const ObjEntry *e = &d->objs.items[i];
        if (!e->has_stream || e->in_objstm || e->dict_start < 0) continue;
        NamedCodes names = redirected_names(d, d->data, e->dict_start, e->stream_kw, maps);
        if (names.empty()) continue;
        std::string why = check_content(decoded(d, e), names);
        if (!why.empty()) return "object " + std::to_string(e->num) + ": " + why;
    }
    return "";
}

}  // namespace shown
