// What the build's ICC profile generators share: big-endian numbers, the
// profile header, the tag types every profile holds (ICC.1:2001-04), and the
// C source file that carries a profile into the library, compressed too:
// the profiles are the same in every output, so the library's deflate runs
// on them once, here, instead of in every conversion.
#pragma once
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/deflate.h"

namespace icc {

inline void put16(unsigned char *p, uint32_t at, uint32_t v) {
    p[at] = (unsigned char)(v >> 8);
    p[at + 1] = (unsigned char)v;
}
inline void put32(unsigned char *p, uint32_t at, uint32_t v) {
    put16(p, at, v >> 16);
    put16(p, at + 2, v & 0xFFFF);
}
inline void put_sig(unsigned char *p, uint32_t at, const char sig[5]) {
    for (int i = 0; i < 4; i++) p[at + i] = (unsigned char)sig[i];
}
// s15Fixed16Number: the value times 65,536, rounded half away from zero.
inline uint32_t s15f16(double v) {
    double r = floor(fabs(v) * 65536.0 + 0.5);
    int64_t i = v < 0 ? -(int64_t)r : (int64_t)r;
    return (uint32_t)i;
}
constexpr uint32_t align4(uint32_t v) { return (v + 3) & ~3u; }

// The D50 illuminant of the connection space, as every profile states it.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

struct Tag {
    const char *sig;
    uint32_t offset, size;
};

// Header of a version 2.1 profile with perceptual intent. The date is
// fixed so that the build's clock stays out; platform, flags, device,
// attributes, creator and the reserved bytes stay zero.
inline void put_header(unsigned char *p, uint32_t size, const char *device_class,
                       const char *colour_space, const char *pcs) {
    put32(p, 0, size);
    put32(p, 4, 0);  // preferred CMM: none
    put32(p, 8, 0x02100000);
    put_sig(p, 12, device_class);
    put_sig(p, 16, colour_space);
    put_sig(p, 20, pcs);
    const uint16_t date[6] = {2026, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; i++) put16(p, 24 + 2 * (uint32_t)i, date[i]);
    put_sig(p, 36, "acsp");
    put32(p, 64, 0);  // rendering intent: perceptual
    for (int i = 0; i < 3; i++) put32(p, 68 + 4 * (uint32_t)i, s15f16(kD50[i]));
}

// The tag count and table at byte 128.
inline void put_tag_table(unsigned char *p, const Tag *tags, uint32_t n) {
    put32(p, 128, n);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t e = 132 + 12 * i;
        put_sig(p, e, tags[i].sig);
        put32(p, e + 4, tags[i].offset);
        put32(p, e + 8, tags[i].size);
    }
}

inline uint32_t put_xyz(unsigned char *p, uint32_t at, double x, double y, double z) {
    put_sig(p, at, "XYZ ");
    put32(p, at + 4, 0);
    put32(p, at + 8, s15f16(x));
    put32(p, at + 12, s15f16(y));
    put32(p, at + 16, s15f16(z));
    return 20;
}

// textDescriptionType (ICC v2): ASCII count and text with its NUL, Unicode
// language code and count, ScriptCode code and count, and the fixed 67-byte
// Macintosh description. Only the ASCII part is filled in.
inline uint32_t put_desc(unsigned char *p, uint32_t at, const char *text) {
    uint32_t n = (uint32_t)strlen(text) + 1;
    put_sig(p, at, "desc");
    put32(p, at + 4, 0);
    put32(p, at + 8, n);
    memcpy(p + at + 12, text, n);
    uint32_t q = at + 12 + n;
    put32(p, q, 0);      // Unicode language code
    put32(p, q + 4, 0);  // Unicode character count
    put16(p, q + 8, 0);  // ScriptCode code
    p[q + 10] = 0;       // ScriptCode count
    // 67 bytes of Macintosh description, left zero
    return 12 + n + 8 + 3 + 67;
}

inline uint32_t put_text(unsigned char *p, uint32_t at, const char *text) {
    uint32_t n = (uint32_t)strlen(text) + 1;
    put_sig(p, at, "text");
    put32(p, at + 4, 0);
    memcpy(p + at + 8, text, n);
    return 8 + n;
}

constexpr const char kCopyright[] = "No copyright, use freely. quorvine-pdfa 1.0";

// Writes the profile as a C source file defining `symbol` (the bytes) and
// `symbol`_len, both hidden. On failure says so on stderr, leaves no file
// behind and returns 1.
inline void put_array(FILE *f, const char *symbol, const char *suffix, const unsigned char *p,
                      uint64_t size) {
    fprintf(f, "__attribute__((visibility(\"hidden\"))) const unsigned char %s%s[%llu] = {\n",
            symbol, suffix, (unsigned long long)size);
    for (uint64_t i = 0; i < size; i++)
        fprintf(f, "%s0x%02x,%s", i % 16 ? "" : "    ", p[i],
                i % 16 == 15 || i + 1 == size ? "\n" : "");
    fprintf(f, "};\n");
    fprintf(f, "__attribute__((visibility(\"hidden\"))) const uint64_t %s%s_len = %llu;\n", symbol,
            suffix, (unsigned long long)size);
}

// Writes data compressed as `symbol``suffix`; 1 when deflate fails.
inline int put_deflated(FILE *f, const char *symbol, const char *suffix, const unsigned char *p,
                        uint64_t size) {
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (qv_deflate(p, size, &z, &zlen) != 0) return 1;
    put_array(f, symbol, suffix, z, zlen);
    free(z);
    return 0;
}

inline int write_c_source(const char *path, const char *program, const char *what,
                          const char *symbol, const unsigned char *p, uint32_t size) {
    FILE *f = fopen(path, "w");
    if (!f) {
        fprintf(stderr, "%s: cannot write %s\n", program, path);
        return 1;
    }
    fprintf(f, "/* Generated by %s: %s. */\n", program, what);
    fprintf(f, "#include <stdint.h>\n\n");
    put_array(f, symbol, "", p, size);
    int bad = put_deflated(f, symbol, "_z", p, size);
    bad |= ferror(f);
    if (fclose(f) != 0) bad = 1;
    if (bad) {
        fprintf(stderr, "%s: write error on %s\n", program, path);
        remove(path);
        return 1;
    }
    return 0;
}

// The size a generator's layout came to against the size it promises.
inline int check_size(const char *program, uint32_t size, uint32_t expected) {
    if (size == expected) return 0;
    fprintf(stderr, "%s: profile is %u bytes, expected %u\n", program, size, expected);
    return -1;
}

// A generator's command line, "PROGRAM OUTPUT.c": build the profile into p,
// then write it out.
inline int generator_main(int argc, char **argv, const char *program, int (*build)(),
                          const char *what, const char *symbol, const unsigned char *p,
                          uint32_t size) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.c\n", program);
        return 2;
    }
    if (build() != 0) return 1;
    return write_c_source(argv[1], program, what, symbol, p, size);
}

}  // namespace icc
