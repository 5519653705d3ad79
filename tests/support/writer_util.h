// Reading back the files the writer produces: the cross-reference table, the
// trailer, each object's text, and every indirect reference outside stream
// data, independent of the library's own scanner; and a conversion kept on
// disk to be read back so.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdfa.h"
#include "reader/lexer.h"
#include "support/fixture.h"

namespace wu {

struct OutFile {
    std::string bytes;
    int64_t xref = -1;             // offset of the keyword xref
    int64_t startxref = -1;        // the value after startxref
    int64_t size = -1;             // /Size
    std::vector<int64_t> offsets;  // per object number, -1 for a free entry
    std::string trailer;
    std::string error;  // first structural problem found, empty when none
    bool packed = false;  // read from object streams (bytes: as a file with a table)
    std::string raw;      // the file as written
    std::vector<bool> compressed;  // per object number: read from an object stream
    int64_t object_streams = 0;
};

// The integer after "/key " in a dictionary's text, or dflt.
inline int64_t int_of(const std::string &d, const std::string &key, int64_t dflt = -1) {
    size_t at = d.find("/" + key + " ");
    return at == std::string::npos ? dflt : std::stoll(d.substr(at + key.size() + 2));
}

// A file that ends in a cross-reference stream, its objects taken out of
// their object streams and written again as a file with a table, in which
// the object streams and the cross-reference stream are free entries: what
// the functions below read. "" with why set when its structure is wrong.
inline std::string unpacked(const std::string &b, std::string *why, std::vector<bool> *compressed,
                            int64_t *object_streams) {
    size_t sx = b.rfind("startxref\n");
    if (sx == std::string::npos) return *why = "no startxref", "";
    size_t x = (size_t)std::stoll(b.substr(sx + 10));
    size_t s = b.find(">>\nstream\n", x), e = b.find("\nendstream\nendobj\n", x);
    if (x >= b.size() || s == std::string::npos || e == std::string::npos || e < s)
        return *why = "startxref does not point at a stream", "";
    std::string xd = b.substr(x, s + 2 - x);
    int64_t self = std::stoll(b.substr(x));
    size_t w = xd.find("/W [1 ");
    if (xd.find("/Type /XRef") == std::string::npos || w == std::string::npos ||
        xd.find("/Predictor 12") == std::string::npos)
        return *why = "not a cross-reference stream of /W [1 n 2] rows", "";
    const int w2 = std::stoi(xd.substr(w + 6)), row = w2 + 3;
    const int64_t size = int_of(xd, "Size");
    std::string tab = fx::zlib_uncompress(b.substr(s + 10, e - s - 10));
    if (size <= self || (int64_t)tab.size() != size * (row + 1))
        return *why = "cross-reference stream of another size", "";
    std::vector<int> type((size_t)size);
    std::vector<int64_t> f2((size_t)size), f3((size_t)size);
    std::string prev((size_t)row, '\0');
    for (int64_t k = 0; k < size; k++) {
        if (tab[(size_t)(k * (row + 1))] != 2) return *why = "row without Up prediction", "";
        for (int i = 0; i < row; i++) prev[i] = (char)(prev[i] + tab[(size_t)(k * (row + 1) + 1 + i)]);
        type[k] = (unsigned char)prev[0];
        for (int i = 1; i <= w2; i++) f2[k] = f2[k] * 256 + (unsigned char)prev[i];
        f3[k] = (unsigned char)prev[w2 + 1] * 256 + (unsigned char)prev[w2 + 2];
    }
    auto text_at = [&](int64_t k) -> std::string {
        std::string head = std::to_string(k) + " 0 obj\n";
        if (f2[k] < 0 || b.compare((size_t)f2[k], head.size(), head) != 0) return "";
        size_t end = b.find("endobj\n", (size_t)f2[k]);
        return end == std::string::npos ? "" : b.substr((size_t)f2[k], end + 7 - (size_t)f2[k]);
    };
    // The members of every object stream, by number.
    std::map<int64_t, std::string> member;
    std::map<int64_t, bool> is_stm;
    for (int64_t k = 0; k < size; k++) {
        if (type[k] == 1 && text_at(k).empty())
            return *why = "entry " + std::to_string(k) + " does not point at its header", "";
        if (type[k] != 2) continue;
        int64_t n = f2[k];
        if (n <= 0 || n >= size || type[n] != 1) return *why = "member of no object stream", "";
        is_stm[n] = true;
    }
    for (auto &[n, yes] : is_stm) {
        (void)yes;
        std::string t = text_at(n);
        size_t ds = t.find(">>\nstream\n"), de = t.rfind("\nendstream");
        std::string d = t.substr(0, ds);
        if (d.find("/Type /ObjStm") == std::string::npos || de == std::string::npos)
            return *why = "object " + std::to_string(n) + " is no object stream", "";
        std::string data = fx::zlib_uncompress(t.substr(ds + 10, de - ds - 10));
        int64_t count = int_of(d, "N"), first = int_of(d, "First");
        std::istringstream head(data.substr(0, (size_t)first));
        std::vector<std::pair<int64_t, size_t>> at;
        for (int64_t i = 0; i < count; i++) {
            int64_t num = 0;
            size_t off = 0;
            if (!(head >> num >> off) || num <= 0 || num >= size || type[num] != 2 ||
                f2[num] != n || f3[num] != i)
                return *why = "object stream " + std::to_string(n) + " and the table differ", "";
            at.push_back({num, (size_t)first + off});
        }
        for (size_t i = 0; i < at.size(); i++) {
            size_t end = i + 1 < at.size() ? at[i + 1].second : data.size();
            member[at[i].first] = data.substr(at[i].second, end - at[i].second);
        }
    }
    // The object streams and the cross-reference stream are numbered after
    // the document's objects: the table ends with the last of those.
    int64_t doc_size = 1;
    for (int64_t k = 1; k < size; k++)
        if (type[k] != 0 && k != self && !is_stm.count(k)) doc_size = k + 1;
    std::string out = b.substr(0, b.find('\n', b.find('\n') + 1) + 1);
    std::vector<int64_t> offs((size_t)size, -1);
    compressed->assign((size_t)size, false);
    *object_streams = (int64_t)is_stm.size();
    for (int64_t k = 1; k < doc_size; k++) {
        if (type[k] == 2) {
            if (!member.count(k)) return *why = "object " + std::to_string(k) + " missing", "";
            offs[k] = (int64_t)out.size();
            (*compressed)[k] = true;
            out += std::to_string(k) + " 0 obj\n" + member[k] + "endobj\n";
        } else if (type[k] == 1 && k != self && !is_stm.count(k)) {
            offs[k] = (int64_t)out.size();
            out += text_at(k);
        }
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(doc_size) + "\n0000000000 65535 f \n";
    for (int64_t k = 1; k < doc_size; k++) {
        std::string o = std::to_string(offs[k] >= 0 ? offs[k] : 0);
        out += std::string(10 - o.size(), '0') + o + (offs[k] >= 0 ? " 00000 n \n" : " 65535 f \n");
    }
    // The trailer's entries, as the cross-reference stream's dictionary gives them.
    std::string entries;
    for (const char *key : {"/Root ", "/Info "}) {
        size_t at = xd.find(key);
        if (at != std::string::npos) entries += " " + xd.substr(at, xd.find(" R", at) + 2 - at);
    }
    size_t id = xd.find("/ID [");
    if (id != std::string::npos) entries += " " + xd.substr(id, xd.find(']', id) + 1 - id);
    out += "trailer\n<< /Size " + std::to_string(doc_size) + entries + " >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline OutFile parse_out(const std::string &packed) {
    OutFile f;
    f.raw = packed;
    std::string b = packed;
    size_t x = b.rfind("\nxref\n");
    if (x == std::string::npos) {
        f.packed = true;
        b = unpacked(packed, &f.error, &f.compressed, &f.object_streams);
        x = b.rfind("\nxref\n");
        if (!f.error.empty()) return f;
    }
    f.bytes = b;
    if (x == std::string::npos) {
        f.error = "no xref";
        return f;
    }
    f.xref = (int64_t)x + 1;
    size_t p = x + 6;
    long first = 0, count = 0;
    if (sscanf(b.c_str() + p, "%ld %ld", &first, &count) != 2 || first != 0) {
        f.error = "bad subsection";
        return f;
    }
    p = b.find('\n', p) + 1;
    for (long k = 0; k < count; k++, p += 20) {
        if (p + 20 > b.size()) {
            f.error = "table cut off";
            return f;
        }
        std::string e = b.substr(p, 20);
        if (e.size() != 20 || (e[18] != '\r' && e[18] != ' ')) {
            f.error = "bad entry " + std::to_string(k);
            return f;
        }
        if (e[17] == 'n')
            f.offsets.push_back(std::stoll(e.substr(0, 10)));
        else
            f.offsets.push_back(-1);
    }
    size_t t = b.find("trailer\n", p);
    if (t != p) {
        f.error = "no trailer after table";
        return f;
    }
    size_t sx = b.find("startxref", t);
    f.trailer = b.substr(t, sx - t);
    f.startxref = std::stoll(b.substr(sx + 9));
    size_t s = f.trailer.find("/Size ");
    if (s != std::string::npos) f.size = std::stoll(f.trailer.substr(s + 6));
    if (f.size != count) f.error = "/Size differs from the table";
    if (f.startxref != f.xref) f.error = "startxref does not point at xref";
    for (size_t k = 1; k < f.offsets.size() && f.error.empty(); k++) {
        if (f.offsets[k] < 0) continue;
        std::string head = std::to_string(k) + " 0 obj\n";
        if (b.compare((size_t)f.offsets[k], head.size(), head) != 0)
            f.error = "entry " + std::to_string(k) + " does not point at its header";
    }
    return f;
}

// The text of object k from its header to its endobj (stream data included).
inline std::string obj(const OutFile &f, int64_t k) {
    if (k <= 0 || k >= (int64_t)f.offsets.size() || f.offsets[k] < 0) return "";
    size_t a = (size_t)f.offsets[k];
    size_t e = f.bytes.find("endobj\n", a);
    return f.bytes.substr(a, e + 7 - a);
}

// The object's text without its stream data.
inline std::string dict(const OutFile &f, int64_t k) {
    std::string t = obj(f, k);
    size_t s = t.find("stream\n");
    size_t h = t.find(" 0 obj\n");
    if (s != std::string::npos && (s == 0 || t.compare(s - 3, 3, "end") != 0)) t = t.substr(0, s);
    return h == std::string::npos ? t : t.substr(h + 7);
}

// The stream data of object k as stored (between "stream\n" and
// "\nendstream").
inline std::string raw_data(const OutFile &f, int64_t k) {
    std::string t = obj(f, k);
    size_t s = t.find("stream\n");
    size_t e = t.rfind("\nendstream");
    if (s == std::string::npos || e == std::string::npos || e < s + 7) return "";
    return t.substr(s + 7, e - s - 7);
}

// The stream data of object k, decoded when its one filter is FlateDecode
// (what the writer compresses, and content copied as the input encoded it).
inline std::string data(const OutFile &f, int64_t k) {
    std::string d = dict(f, k);
    size_t at = d.find("/Filter /FlateDecode");
    bool one = at != std::string::npos && d.find("/Filter [") == std::string::npos &&
               d.find("/DecodeParms") == std::string::npos;
    return one ? fx::zlib_uncompress(raw_data(f, k)) : raw_data(f, k);
}

// Every "N G R" in s (parts separated by PDF white space).
inline std::vector<int64_t> refs(const std::string &s) {
    std::vector<int64_t> r;
    auto ws = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
    };
    auto dig = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    while (i < s.size()) {
        if (!dig(s[i]) || (i > 0 && (dig(s[i - 1]) || isalpha((unsigned char)s[i - 1])))) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < s.size() && dig(s[j])) j++;
        size_t k = j;
        while (k < s.size() && ws(s[k])) k++;
        size_t g = k;
        while (k < s.size() && dig(s[k])) k++;
        if (k == g) {
            i = j;
            continue;
        }
        while (k < s.size() && ws(s[k])) k++;
        if (k < s.size() && s[k] == 'R' &&
            (k + 1 == s.size() || !isalnum((unsigned char)s[k + 1]))) {
            r.push_back(std::stoll(s.substr(i, j - i)));
            i = k + 1;
        } else {
            i = j;
        }
    }
    return r;
}

// Every reference of every in-use object (outside stream data) and of the
// trailer names a number below /Size; returns the first offender's
// description, or "" when all are fine.
inline std::string check_refs(const OutFile &f) {
    for (size_t k = 1; k < f.offsets.size(); k++) {
        if (f.offsets[k] < 0) continue;
        for (int64_t r : refs(dict(f, (int64_t)k)))
            if (r <= 0 || r >= f.size)
                return "object " + std::to_string(k) + " names " + std::to_string(r);
    }
    for (int64_t r : refs(f.trailer))
        if (r <= 0 || r >= f.size || f.offsets[r] < 0) return "trailer names " + std::to_string(r);
    return "";
}

// Every in-use object is named, through the objects the trailer names:
// returns the first that nothing names, or "" when there is none.
inline std::string unreferenced(const OutFile &f) {
    std::vector<char> reached(f.offsets.size(), 0);
    std::vector<int64_t> todo = refs(f.trailer);
    while (!todo.empty()) {
        int64_t k = todo.back();
        todo.pop_back();
        if (k <= 0 || k >= (int64_t)f.offsets.size() || reached[k] || f.offsets[k] < 0) continue;
        reached[k] = 1;
        for (int64_t r : refs(dict(f, k))) todo.push_back(r);
    }
    for (size_t k = 1; k < f.offsets.size(); k++)
        if (f.offsets[k] >= 0 && !reached[k])
            return "nothing names object " + std::to_string(k) + ": " +
                dict(f, (int64_t)k).substr(0, 80);
    return "";
}

// The object number that "/name N 0 R" in text names, 0 when none.
inline int64_t ref_of(const std::string &text, const std::string &name) {
    std::string key = "/" + name + " ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        long n = 0, g = 0;
        char r = 0;
        if (sscanf(text.c_str() + at + key.size(), "%ld %ld %c", &n, &g, &r) == 3 && r == 'R')
            return n;
    }
    return 0;
}

// Objects found by what they are, from the trailer's /Root down.
inline int64_t root(const OutFile &f) { return ref_of(f.trailer, "Root"); }

// Page i's dictionary: the i-th of the page tree's /Kids (0 when none).
inline int64_t page(const OutFile &f, size_t i) {
    std::string pages = dict(f, ref_of(dict(f, root(f)), "Pages"));
    size_t k = pages.find("/Kids [");
    if (k == std::string::npos) return 0;
    size_t e = pages.find(']', k);
    std::vector<int64_t> kids = refs(pages.substr(k + 7, e - k - 7));
    return i < kids.size() ? kids[i] : 0;
}

// The form that holds page i's content (the XObject /P<i> that the page's
// content stream draws), and that content stream.
inline int64_t page_form(const OutFile &f, size_t i) {
    return ref_of(dict(f, page(f, i)), "P" + std::to_string(i));
}
inline int64_t page_content(const OutFile &f, size_t i) {
    return ref_of(dict(f, page(f, i)), "Contents");
}

// Whether a font dictionary is a Type 0 font of the replacement face ps (a
// subset: "/BaseFont /ABCDEF+LiberationSerif-Bold").
inline bool is_type0_of(const std::string &d, const std::string &ps) {
    size_t at = d.find("/Subtype /Type0 /BaseFont /");
    if (at == std::string::npos) return false;
    at += 27;
    return d.size() > at + 7 && d[at + 6] == '+' && d.compare(at + 7, ps.size(), ps) == 0 &&
        (d.size() == at + 7 + ps.size() || strchr(" \n/>", d[at + 7 + ps.size()]));
}

// A font of the embedded face: the first Type 0 font over Liberation Sans
// whose descendant's descriptor holds a FontFile2 (0 when none): the
// embedded font F, or a redirected font's where F is not written.
inline int64_t embedded_font(const OutFile &f) {
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++) {
        std::string d = dict(f, k);
        if (!is_type0_of(d, "LiberationSans")) continue;
        int64_t cid = ref_of(d, "DescendantFonts [");
        if (ref_of(dict(f, ref_of(dict(f, cid), "FontDescriptor")), "FontFile2") > 0) return k;
    }
    return 0;
}

// The first carried object: carried objects follow the information
// dictionary.
inline int64_t first_carried(const OutFile &f) { return ref_of(f.trailer, "Info") + 1; }

// The program a Type 0 font's descendant embeds (FontFile2), 0 for none.
inline int64_t type0_program(const OutFile &f, int64_t font) {
    int64_t cid = ref_of(dict(f, font), "DescendantFonts [");
    return ref_of(dict(f, ref_of(dict(f, cid), "FontDescriptor")), "FontFile2");
}
// Whether output object num is the embedded font F, or the Type 0 font of a
// redirected font with metrics of its own: either embeds the program F + 2
// with the ToUnicode map F + 3 (F itself is written only where a font names
// it).
inline bool is_embedded_font(const OutFile &f, int64_t num, int64_t F) {
    std::string d = dict(f, num);
    return is_type0_of(d, "LiberationSans") && ref_of(d, "ToUnicode") == F + 3 &&
        type0_program(f, num) == F + 2;
}
// Whether output object num is a Type 0 font of the replacement face ps
// whose descendant embeds a program.
inline bool is_face_font(const OutFile &f, int64_t num, const std::string &ps) {
    std::string d = dict(f, num);
    if (!is_type0_of(d, ps)) return false;
    std::string desc = dict(f, ref_of(dict(f, ref_of(d, "DescendantFonts [")), "FontDescriptor"));
    return ref_of(desc, "FontFile2") > 0 || ref_of(desc, "FontFile3") > 0;
}
inline bool is_embedded_font(const OutFile &f, int64_t num) {
    return is_embedded_font(f, num, type0_program(f, embedded_font(f)) - 2);
}

// A conversion to PDF/A-2b (or part 1) kept on disk: its result, message, path and the
// file read back (checked for structure and references when it succeeded).
struct Converted {
    int rc = 0;
    std::string err, path;
    OutFile f;
};

inline Converted convert_keep(const std::string &name, const std::string &pdf, int part = 2) {
    Converted c;
    std::string in = fx::write_temp(name + ".pdf", pdf);
    c.path = fx::temp_dir() + "/" + name + "-out.pdf";
    c.rc = part == 1 ? pdfa_convert_1b(in.c_str(), c.path.c_str())
                     : pdfa_convert_2b(in.c_str(), c.path.c_str());
    c.err = pdfa_last_error();
    if (c.rc) {
        c.f = parse_out(fx::read_file(c.path));
        EXPECT_EQ(c.f.error, "") << name;
        EXPECT_EQ(check_refs(c.f), "") << name;
        EXPECT_EQ(unreferenced(c.f), "") << name;
    }
    return c;
}

// Objects 1 to 4 of a one-page document: the catalog, the page tree, the
// page (200 x 200, with these resources) and its content.
inline void one_page(fx::PdfBuilder &b, const std::string &resources, const std::string &content) {
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " +
              resources + " >>");
    b.stream(4, content);
}

// The text with every run of spaces made one.
inline std::string squeezed(const std::string &s) {
    std::string r;
    for (char c : s)
        if (c != ' ' || r.empty() || r.back() != ' ') r += c;
    return r;
}

// The first in-use object whose text (stream data aside) holds part, or 0.
inline int64_t object_with(const OutFile &f, const std::string &part) {
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++)
        if (f.offsets[k] >= 0 && dict(f, k).find(part) != std::string::npos) return k;
    return 0;
}

// Every in-use object's text (stream data aside), one after the other.
inline std::string all_dicts(const OutFile &f) {
    std::string s;
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++)
        if (f.offsets[k] >= 0) s += dict(f, k);
    return s;
}

// The two-byte codes shown by the strings of a content stream, outside
// dictionaries (the property lists of marked content).
inline std::vector<int> shown_glyphs(const std::string &content) {
    std::vector<int> g;
    Lexer lx;
    const unsigned char *b = (const unsigned char *)content.data();
    lex_init(&lx, b, 0, (int64_t)content.size(), kLexContent);
    Token t;
    int dicts = 0;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokDictOpen) dicts++;
        if (t.type == kTokDictClose) dicts--;
        if (dicts || (t.type != kTokString && t.type != kTokHexString)) continue;
        unsigned char bytes[4096];
        int64_t n = tok_string_bytes(b, &t, bytes, sizeof bytes);
        for (int64_t i = 0; i + 1 < n && i + 1 < (int64_t)sizeof bytes; i += 2)
            g.push_back(bytes[i] << 8 | bytes[i + 1]);
    }
    return g;
}

}  // namespace wu
