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
#include <stdint.h>
#include <stdio.h>

#include "icc_encode.h"
#include "srgb.h"

namespace {

constexpr uint32_t kSize = 12840;
constexpr int kCurvePoints = 2048;
constexpr const char kDesc[] = "quorvine-pdfa sRGB";

unsigned char g_p[kSize];

uint32_t put_curve(uint32_t at) {
    icc::put_sig(g_p, at, "curv");
    icc::put32(g_p, at + 4, 0);
    icc::put32(g_p, at + 8, kCurvePoints);
    for (int k = 0; k < kCurvePoints; k++) {
        double y = srgb::to_linear((double)k / (kCurvePoints - 1));
        double v = floor(y * 65535.0 + 0.5);
        if (v < 0) v = 0;
        if (v > 65535) v = 65535;
        icc::put16(g_p, at + 12 + 2 * (uint32_t)k, (uint32_t)v);
    }
    return 12 + 2 * kCurvePoints;
}

int build() {
    icc::put_header(g_p, kSize, "mntr", "RGB ", "XYZ ");

    icc::Tag tags[10] = {{"desc", 0, 0}, {"cprt", 0, 0}, {"wtpt", 0, 0}, {"bkpt", 0, 0},
                         {"rXYZ", 0, 0}, {"gXYZ", 0, 0}, {"bXYZ", 0, 0}, {"rTRC", 0, 0},
                         {"gTRC", 0, 0}, {"bTRC", 0, 0}};
    // White point, black point, then the colorants.
    const double xyz[5][3] = {
        {icc::kD50[0], icc::kD50[1], icc::kD50[2]},
        {0.0, 0.0, 0.0},
        {srgb::kPrimaries[0][0], srgb::kPrimaries[0][1], srgb::kPrimaries[0][2]},
        {srgb::kPrimaries[1][0], srgb::kPrimaries[1][1], srgb::kPrimaries[1][2]},
        {srgb::kPrimaries[2][0], srgb::kPrimaries[2][1], srgb::kPrimaries[2][2]}};
    uint32_t at = 128 + 4 + 10 * 12;
    for (int i = 0; i < 10; i++) {
        at = icc::align4(at);
        tags[i].offset = at;
        if (i == 0)
            tags[i].size = icc::put_desc(g_p, at, kDesc);
        else if (i == 1)
            tags[i].size = icc::put_text(g_p, at, icc::kCopyright);
        else if (i < 7)
            tags[i].size = icc::put_xyz(g_p, at, xyz[i - 2][0], xyz[i - 2][1], xyz[i - 2][2]);
        else
            tags[i].size = put_curve(at);
        at += tags[i].size;
    }
    if (icc::check_size("pdfa_icc_gen", at, kSize) != 0) return -1;
    icc::put_tag_table(g_p, tags, 10);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    return icc::generator_main(argc, argv, "pdfa_icc_gen", build,
                               "the sRGB output profile (ICC v2.1)", "g_icc_esrgb", g_p, kSize, 1);
}
