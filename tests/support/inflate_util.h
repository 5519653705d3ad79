// Reference encoders for the PDF stream filters and predictors, and a way to
// have qpdf decode a stream, for tests of the decoders.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace fxf {

inline std::string a85_encode(const std::string &s) {
    std::string out;
    size_t col = 0;
    auto put = [&](char c) {
        out += c;
        if (++col % 60 == 0) out += "\r\n";
    };
    for (size_t i = 0; i < s.size(); i += 4) {
        size_t k = s.size() - i < 4 ? s.size() - i : 4;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; j++) v = v << 8 | (j < k ? (unsigned char)s[i + j] : 0);
        if (k == 4 && v == 0) {
            put('z');
            continue;
        }
        char g[5];
        for (int j = 4; j >= 0; j--) {
            g[j] = (char)('!' + v % 85);
            v /= 85;
        }
        for (size_t j = 0; j < k + 1; j++) put(g[j]);
    }
    return out + "~>";
}

inline std::string ahx_encode(const std::string &s) {
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        out += hex[(unsigned char)s[i] >> 4];
        out += hex[(unsigned char)s[i] & 15];
        out += i % 32 == 31 ? '\n' : ' ';
    }
    return out + ">";
}

inline std::string rl_encode(const std::string &s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t run = 1;
        while (i + run < s.size() && run < 128 && s[i + run] == s[i]) run++;
        if (run >= 2) {
            out += (char)(257 - run);
            out += s[i];
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < s.size() && lit < 128 &&
               !(i + lit + 1 < s.size() && s[i + lit] == s[i + lit + 1]))
            lit++;
        out += (char)(lit - 1);
        out += s.substr(i, lit);
        i += lit;
    }
    return out + '\x80';
}

// LZW as PDF writes it: 9- to 12-bit codes, most significant bit first, a
// clear code first and whenever the table is about to fill, and the end code.
// The encoder is one table entry ahead of the decoder, hence next - 1.
inline std::string lzw_encode(const std::string &s, int early = 1, bool clear_when_full = true) {
    std::string out;
    uint32_t acc = 0;
    int nbits = 0, next = 258;
    std::map<std::pair<int, unsigned char>, int> dict;
    auto width = [&]() {
        int n = next - 1 + early;
        return n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
    };
    auto emit = [&](int code) {
        int w = width();
        acc = acc << w | (uint32_t)code;
        nbits += w;
        while (nbits >= 8) {
            out += (char)(acc >> (nbits - 8));
            nbits -= 8;
        }
        acc &= (1u << nbits) - 1;
    };
    emit(256);
    int w = -1;
    for (unsigned char c : s) {
        if (w < 0) {
            w = c;
            continue;
        }
        auto it = dict.find({w, c});
        if (it != dict.end()) {
            w = it->second;
            continue;
        }
        emit(w);
        if (next < 4096) dict[{w, c}] = next++;
        if (clear_when_full && next >= 4094) {
            emit(256);
            dict.clear();
            next = 258;
        }
        w = c;
    }
    if (w >= 0) emit(w);
    // The decoder adds an entry for the last code too; the end code is read
    // with the width that follows it.
    if (w >= 0 && next < 4096) next++;
    emit(257);
    if (nbits) out += (char)(acc << (8 - nbits));
    return out;
}

// PNG prediction of rows of rowlen bytes with pixels of bpp bytes; the tag
// of row r is tags[r % tags.size()].
inline std::string png_predict(const std::string &s, size_t rowlen, size_t bpp,
                               const std::string &tags) {
    std::string out;
    for (size_t r = 0; r * rowlen < s.size(); r++) {
        int tag = tags[r % tags.size()];
        out += (char)tag;
        for (size_t i = 0; i < rowlen && r * rowlen + i < s.size(); i++) {
            int x = (unsigned char)s[r * rowlen + i];
            int a = i >= bpp ? (unsigned char)s[r * rowlen + i - bpp] : 0;
            int b = r ? (unsigned char)s[(r - 1) * rowlen + i] : 0;
            int c = r && i >= bpp ? (unsigned char)s[(r - 1) * rowlen + i - bpp] : 0;
            int p = 0;
            if (tag == 1) p = a;
            if (tag == 2) p = b;
            if (tag == 3) p = (a + b) / 2;
            if (tag == 4) {
                int q = a + b - c, pa = abs(q - a), pb = abs(q - b), pc = abs(q - c);
                p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out += (char)(x - p);
        }
    }
    return out;
}

// TIFF predictor 2 over whole rows: each sample minus the same component of
// the pixel to its left, modulo 2^bpc.
inline std::string tiff_predict(const std::string &s, int colors, int bpc, int columns) {
    std::string out = s;
    size_t rowlen = ((size_t)colors * bpc * columns + 7) / 8;
    auto get = [&](const std::string &d, size_t row, size_t k) -> unsigned {
        const unsigned char *p = (const unsigned char *)d.data() + row;
        if (bpc == 16) return (unsigned)p[2 * k] << 8 | p[2 * k + 1];
        size_t bit = k * bpc;
        return (p[bit / 8] >> (8 - bpc - bit % 8)) & ((1u << bpc) - 1);
    };
    auto set = [&](std::string &d, size_t row, size_t k, unsigned v) {
        unsigned char *p = (unsigned char *)d.data() + row;
        if (bpc == 16) {
            p[2 * k] = (unsigned char)(v >> 8);
            p[2 * k + 1] = (unsigned char)v;
            return;
        }
        size_t bit = k * bpc;
        int sh = 8 - bpc - (int)(bit % 8);
        unsigned m = ((1u << bpc) - 1) << sh;
        p[bit / 8] = (unsigned char)((p[bit / 8] & ~m) | ((v << sh) & m));
    };
    unsigned mask = bpc == 16 ? 0xffff : (1u << bpc) - 1;
    for (size_t row = 0; row + rowlen <= s.size(); row += rowlen)
        for (size_t k = colors; k < (size_t)colors * columns; k++)
            set(out, row, k, (get(s, row, k) - get(s, row, k - colors)) & mask);
    return out;
}

// Decodes each (dictionary entries, data) stream with qpdf; the results in
// order, or an empty vector when qpdf is missing.
inline std::vector<std::string> qpdf_decode(
    const std::vector<std::pair<std::string, std::string>> &streams) {
    std::vector<std::string> got;
    if (!fx::have_tool("qpdf")) return got;
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (size_t i = 0; i < streams.size(); i++)
        b.stream((int64_t)(10 + i), streams[i].second, streams[i].first);
    static int serial = 0;
    std::string path =
        fx::write_temp("qpdf_decode_" + std::to_string(serial++) + ".pdf", b.finish(1));
    for (size_t i = 0; i < streams.size(); i++) {
        std::string out;
        fx::run("qpdf --show-object=" + std::to_string(10 + i) + " --filtered-stream-data '" +
                    path + "' 2>/dev/null",
                &out);
        got.push_back(out);
    }
    return got;
}

}  // namespace fxf
