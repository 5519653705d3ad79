// Writes the library's sRGB output profile as a C source file:
//
//     pdfa_icc_gen OUTPUT.c
//
// The profile is an ICC version 2.1 matrix/TRC display profile (ICC.1:2001-04)
// computed here from the sRGB definition (IEC 61966-2-1): the colorants are
// the sRGB primaries adapted to the D50 connection space, the tone curves
// sample the sRGB transfer function. Every value is rounded the same way on
// every build, so the profile's bytes never change.
//
// Layout (all numbers big-endian, every tag 4-byte aligned, no tag shared):
//
//        0  header, 128 bytes
//      128  tag count and table, 4 + 10 * 12 bytes
//      252  desc  textDescriptionType   109 bytes (+3 padding)
//      364  cprt  textType               52 bytes
//      416  wtpt bkpt rXYZ gXYZ bXYZ  XYZType, 20 bytes each
//      516  rTRC gTRC bTRC  curveType of 2,048 entries, 4,108 bytes each
//    12840  end
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr uint32_t kSize = 12840;
constexpr int kCurvePoints = 2048;
// The desc text has an ASCII part only: its Unicode and ScriptCode parts are
// empty, and the 67-byte Macintosh description field is zero.
constexpr const char kDesc[] = "quorvine-pdfa sRGB";
constexpr const char kCprt[] = "No copyright, use freely. quorvine-pdfa 1.0";

unsigned char g_p[kSize];

void put16(uint32_t at, uint32_t v) {
    g_p[at] = (unsigned char)(v >> 8);
    g_p[at + 1] = (unsigned char)v;
}
void put32(uint32_t at, uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
}
void put_sig(uint32_t at, const char sig[5]) {
    for (int i = 0; i < 4; i++) g_p[at + i] = (unsigned char)sig[i];
}
// s15Fixed16Number: the value times 65,536, rounded half away from zero.
uint32_t s15f16(double v) {
    double r = floor(fabs(v) * 65536.0 + 0.5);
    int64_t i = v < 0 ? -(int64_t)r : (int64_t)r;
    return (uint32_t)i;
}

// sRGB electro-optical transfer function: encoded value in [0, 1] to linear.
double srgb_to_linear(double v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }

struct Tag {
    const char *sig;
    uint32_t offset, size;
};

uint32_t put_xyz(uint32_t at, double x, double y, double z) {
    put_sig(at, "XYZ ");
    put32(at + 4, 0);
    put32(at + 8, s15f16(x));
    put32(at + 12, s15f16(y));
    put32(at + 16, s15f16(z));
    return 20;
}

uint32_t put_curve(uint32_t at) {
    put_sig(at, "curv");
    put32(at + 4, 0);
    put32(at + 8, kCurvePoints);
    for (int k = 0; k < kCurvePoints; k++) {
        double y = srgb_to_linear((double)k / (kCurvePoints - 1));
        double v = floor(y * 65535.0 + 0.5);
        if (v < 0) v = 0;
        if (v > 65535) v = 65535;
        put16(at + 12 + 2 * (uint32_t)k, (uint32_t)v);
    }
    return 12 + 2 * kCurvePoints;
}

// textDescriptionType (ICC v2): ASCII count and text with its NUL, Unicode
// language code and count, ScriptCode code and count, and the fixed 67-byte
// Macintosh description.
uint32_t put_desc(uint32_t at) {
    uint32_t n = (uint32_t)sizeof kDesc;
    put_sig(at, "desc");
    put32(at + 4, 0);
    put32(at + 8, n);
    memcpy(g_p + at + 12, kDesc, n);
    uint32_t q = at + 12 + n;
    put32(q, 0);      // Unicode language code
    put32(q + 4, 0);  // Unicode character count
    put16(q + 8, 0);  // ScriptCode code
    g_p[q + 10] = 0;  // ScriptCode count
    // 67 bytes of Macintosh description, left zero
    return 12 + n + 8 + 3 + 67;
}

uint32_t put_text(uint32_t at) {
    put_sig(at, "text");
    put32(at + 4, 0);
    memcpy(g_p + at + 8, kCprt, sizeof kCprt);
    return 8 + (uint32_t)sizeof kCprt;
}

uint32_t align4(uint32_t v) { return (v + 3) & ~3u; }

int build() {
    // Header.
    put32(0, kSize);
    put32(4, 0);           // preferred CMM: none
    put32(8, 0x02100000);  // version 2.1.0
    put_sig(12, "mntr");   // display device
    put_sig(16, "RGB ");
    put_sig(20, "XYZ ");                             // profile connection space
    const uint16_t date[6] = {2026, 1, 1, 0, 0, 0};  // fixed: the build's clock stays out
    for (int i = 0; i < 6; i++) put16(24 + 2 * (uint32_t)i, date[i]);
    put_sig(36, "acsp");
    // 40 platform, 44 flags, 48 manufacturer, 52 model, 56 attributes: zero
    put32(64, 0);               // rendering intent: perceptual
    put32(68, s15f16(0.9642));  // D50, the connection space's illuminant
    put32(72, s15f16(1.0));
    put32(76, s15f16(0.8249));
    // 80 creator and 84..127 reserved: zero

    Tag tags[10] = {{"desc", 0, 0}, {"cprt", 0, 0}, {"wtpt", 0, 0}, {"bkpt", 0, 0}, {"rXYZ", 0, 0},
                    {"gXYZ", 0, 0}, {"bXYZ", 0, 0}, {"rTRC", 0, 0}, {"gTRC", 0, 0}, {"bTRC", 0, 0}};
    // Colorants: the sRGB primaries under D65, adapted to D50 with the
    // Bradford transform, rounded to four places.
    const double xyz[5][3] = {{0.9642, 1.0, 0.8249},
                              {0.0, 0.0, 0.0},
                              {0.4361, 0.2225, 0.0139},
                              {0.3852, 0.7169, 0.0971},
                              {0.1431, 0.0606, 0.7141}};
    uint32_t at = 128 + 4 + 10 * 12;
    for (int i = 0; i < 10; i++) {
        at = align4(at);
        tags[i].offset = at;
        if (i == 0)
            tags[i].size = put_desc(at);
        else if (i == 1)
            tags[i].size = put_text(at);
        else if (i < 7)
            tags[i].size = put_xyz(at, xyz[i - 2][0], xyz[i - 2][1], xyz[i - 2][2]);
        else
            tags[i].size = put_curve(at);
        at += tags[i].size;
    }
    if (at != kSize) {
        fprintf(stderr, "pdfa_icc_gen: profile is %u bytes, expected %u\n", at, kSize);
        return -1;
    }
    put32(128, 10);
    for (int i = 0; i < 10; i++) {
        uint32_t e = 132 + 12 * (uint32_t)i;
        put_sig(e, tags[i].sig);
        put32(e + 4, tags[i].offset);
        put32(e + 8, tags[i].size);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pdfa_icc_gen OUTPUT.c\n");
        return 2;
    }
    if (build() != 0) return 1;
    FILE *f = fopen(argv[1], "w");
    if (!f) {
        fprintf(stderr, "pdfa_icc_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(f, "/* Generated by pdfa_icc_gen: the sRGB output profile (ICC v2.1). */\n");
    fprintf(f, "#include <stdint.h>\n\n");
    fprintf(f, "__attribute__((visibility(\"hidden\"))) const unsigned char g_icc_esrgb[%u] = {\n",
            kSize);
    for (uint32_t i = 0; i < kSize; i++)
        fprintf(f, "%s0x%02x,%s", i % 16 ? "" : "    ", g_p[i],
                i % 16 == 15 || i + 1 == kSize ? "\n" : "");
    fprintf(f, "};\n");
    fprintf(f, "__attribute__((visibility(\"hidden\"))) const uint64_t g_icc_esrgb_len = %u;\n",
            kSize);
    int bad = ferror(f);
    if (fclose(f) != 0) bad = 1;
    if (bad) {
        fprintf(stderr, "pdfa_icc_gen: write error on %s\n", argv[1]);
        remove(argv[1]);
        return 1;
    }
    return 0;
}
