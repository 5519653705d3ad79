// Writes the library's CMYK input profile as a C source file:
//
//     pdfa_icc_cmyk_gen OUTPUT.c
//
// The profile lets a PDF/A file keep DeviceCMYK content (named as
// /DefaultCMYK) and show it by the common naive conversion:
// R = (1 - C)(1 - K), G = (1 - M)(1 - K), B = (1 - Y)(1 - K), read as sRGB.
// It is an ICC version 2.1 input profile (device class 'scnr', ICC.1:2001-04)
// for CMYK data with the Lab connection space. PDF 1.4 reads profiles up to
// version 2.4, and an input profile for more than three channels needs no
// tags beyond desc, A2B0, wtpt and cprt (an output profile would need the
// reverse and gamut tables too).
//
// A2B0 is a lut8Type: identity matrix and identity input and output tables,
// and a grid of 9 points per channel holding the Lab of that conversion, the
// sRGB values taken to the connection space through the sRGB profile's
// transfer function and primaries. The grid points fall on every 12.5% of
// each ink, so 0, 25, 50, 75 and 100% are exact up to the 8-bit Lab
// encoding; between them the CMM interpolates. Sampled at every 5% of each
// ink, the profile is 0.5 delta E (CIE 1976) off the conversion on average
// and 3.9 at worst, in dark saturated colours; a 3-point grid would take
// 2.4 KB but be 5 off on average and 17 at worst. Every value is rounded
// the same way on every build.
//
// Layout (all numbers big-endian, every tag 4-byte aligned, no tag shared):
//
//        0  header, 128 bytes
//      128  tag count and table, 4 + 4 * 12 bytes
//      180  A2B0  lut8Type  21,523 bytes (+1 padding): 48 bytes of channel
//           counts, grid size and matrix, 4 input tables of 256 bytes,
//           9^4 grid points of 3 bytes (cyan varies slowest, black fastest),
//           3 output tables of 256 bytes
//    21704  desc  textDescriptionType   109 bytes (+3 padding)
//    21816  cprt  textType               52 bytes
//    21868  wtpt  XYZType                20 bytes
//    21888  end
#include <stdint.h>
#include <stdio.h>

#include "icc_encode.h"
#include "srgb.h"

namespace {

constexpr int kGrid = 9;
constexpr uint32_t kLutSize = 48 + 4 * 256 + 3 * kGrid * kGrid * kGrid * kGrid + 3 * 256;
constexpr uint32_t kSize = 21888;
static_assert(kSize == icc::align4(180 + kLutSize) + 112 + 52 + 20, "the layout above");
constexpr const char kDesc[] = "quorvine-pdfa CMYK";

unsigned char g_p[kSize];

// CIE L*a*b* of a connection-space XYZ, relative to the D50 white.
void xyz_to_lab(const double xyz[3], double lab[3]) {
    double f[3];
    for (int i = 0; i < 3; i++) {
        double t = xyz[i] / icc::kD50[i];
        f[i] = t > 216.0 / 24389.0 ? cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    }
    lab[0] = 116.0 * f[1] - 16.0;
    lab[1] = 500.0 * (f[0] - f[1]);
    lab[2] = 200.0 * (f[1] - f[2]);
}

void cmyk_to_lab(const double cmyk[4], double lab[3]) {
    double lin[3], xyz[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) lin[i] = srgb::to_linear((1.0 - cmyk[i]) * (1.0 - cmyk[3]));
    for (int p = 0; p < 3; p++)
        for (int i = 0; i < 3; i++) xyz[i] += srgb::kPrimaries[p][i] * lin[p];
    xyz_to_lab(xyz, lab);
}

// The 8-bit Lab encoding: L* 0 to 100 as 0 to 255, a* and b* offset by 128.
unsigned char lab8(double v, double scale, double offset) {
    double e = floor((v + offset) * scale + 0.5);
    return (unsigned char)(e < 0 ? 0 : e > 255 ? 255 : e);
}

uint32_t put_lut8(uint32_t at) {
    icc::put_sig(g_p, at, "mft1");
    icc::put32(g_p, at + 4, 0);
    g_p[at + 8] = 4;  // input channels
    g_p[at + 9] = 3;  // output channels
    g_p[at + 10] = kGrid;
    g_p[at + 11] = 0;
    // The matrix applies to XYZ input only; it must be the identity here.
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t j = 0; j < 3; j++)
            icc::put32(g_p, at + 12 + 4 * (3 * i + j), icc::s15f16(i == j ? 1.0 : 0.0));
    uint32_t q = at + 48;
    for (int ch = 0; ch < 4; ch++)
        for (int k = 0; k < 256; k++) g_p[q++] = (unsigned char)k;
    int g[4];
    for (g[0] = 0; g[0] < kGrid; g[0]++)
        for (g[1] = 0; g[1] < kGrid; g[1]++)
            for (g[2] = 0; g[2] < kGrid; g[2]++)
                for (g[3] = 0; g[3] < kGrid; g[3]++) {
                    double cmyk[4], lab[3];
                    for (int i = 0; i < 4; i++) cmyk[i] = (double)g[i] / (kGrid - 1);
                    cmyk_to_lab(cmyk, lab);
                    g_p[q++] = lab8(lab[0], 255.0 / 100.0, 0.0);
                    g_p[q++] = lab8(lab[1], 1.0, 128.0);
                    g_p[q++] = lab8(lab[2], 1.0, 128.0);
                }
    for (int ch = 0; ch < 3; ch++)
        for (int k = 0; k < 256; k++) g_p[q++] = (unsigned char)k;
    return q - at;
}

int build() {
    icc::put_header(g_p, kSize, "scnr", "CMYK", "Lab ");
    icc::Tag tags[4];
    uint32_t at = 128 + 4 + 4 * 12;
    tags[0] = {"A2B0", at, put_lut8(at)};
    at = icc::align4(at + tags[0].size);
    tags[1] = {"desc", at, icc::put_desc(g_p, at, kDesc)};
    at = icc::align4(at + tags[1].size);
    tags[2] = {"cprt", at, icc::put_text(g_p, at, icc::kCopyright)};
    at = icc::align4(at + tags[2].size);
    // The media white is the connection space's white: white paper maps to
    // L* 100, so relative and absolute intents agree.
    tags[3] = {"wtpt", at, icc::put_xyz(g_p, at, icc::kD50[0], icc::kD50[1], icc::kD50[2])};
    at += tags[3].size;
    if (icc::check_size("pdfa_icc_cmyk_gen", at, kSize) != 0) return -1;
    icc::put_tag_table(g_p, tags, 4);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    return icc::generator_main(argc, argv, "pdfa_icc_cmyk_gen", build,
                               "the CMYK input profile (ICC v2.1)", "g_icc_cmyk", g_p, kSize, 0);
}
