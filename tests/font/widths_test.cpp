// Glyph advances from CFF charstrings (built here: each operator that may
// carry the width, subroutines, per-FD Private DICTs) and Type 1 charstrings,
// and over Debian's URW fonts against fontTools' reading of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/cff_widths.h"
#include "support/cff_build.h"

namespace {

using namespace cffb;

std::string num(int v) { return std::string(1, (char)(v + 139)); }  // -107..107
std::string s16(int v) { return "\x1c" + be16((uint32_t)(v & 0xFFFF)); }
std::string pos2(int v) { return {char(247 + (v - 108) / 256), char((v - 108) % 256)}; }  // 108..1131
std::string int32(int v) { return "\xff" + be32((uint32_t)v); }

std::string slurp(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// fontTools' "key width" lines for a font file.
std::map<std::string, double> reference(const char *mode, const char *path) {
    std::map<std::string, double> out;
    std::string cmd = std::string("/usr/bin/python3 ") + PDFA_SOURCE_DIR + "/tests/font/font_ref.py " +
        mode + " " + path;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char key[256];
    double w;
    while (fscanf(p, "%255s %lf%*[^\n]", key, &w) == 2) out[key] = w;
    pclose(p);
    return out;
}

std::vector<double> cff_widths(const std::string &prog, const std::vector<uint32_t> &gids,
                               uint32_t *upem, int *found) {
    std::vector<double> adv(gids.size());
    *found = cff_advances((const unsigned char *)prog.data(), prog.size(), gids.data(),
                          (uint32_t)gids.size(), adv.data(), upem);
    return adv;
}

}  // namespace

TEST(CffWidths, EachWidthCarryingOperatorAndSubroutines) {
    Plan s;
    s.charset = std::string(1, '\0');
    s.encoding = std::string("\x00\x00", 2);
    s.privates = {op_int(500) + "\x14" + op_int(100) + "\x15"};  // defaultWidthX, nominalWidthX
    s.local_subrs = {{num(30) + "\x0b"}};                        // pushes 30 and returns
    s.gsubrs = {num(7) + "\x0b"};
    struct Case {
        const char *what;
        std::string cs;
        double width;
    } cases[] = {
        {"endchar alone", "\x0e", 500},
        {"endchar with a width", s16(150) + "\x0e", 250},
        {"endchar with seac operands", num(0) + num(0) + num(65) + num(66) + "\x0e", 500},
        {"seac operands and a width", num(-3) + num(0) + num(0) + num(65) + num(66) + "\x0e", 97},
        {"rmoveto", num(-50) + num(10) + num(10) + "\x15\x0e", 50},
        {"rmoveto without", num(10) + num(10) + "\x15\x0e", 500},
        {"hmoveto", num(20) + num(10) + "\x16\x0e", 120},
        {"vmoveto without", num(10) + "\x04\x0e", 500},
        {"hstem odd", num(1) + num(2) + num(3) + "\x01" + num(1) + "\x04\x0e", 101},
        {"hstemhm even", num(2) + num(3) + "\x12" + num(1) + "\x04\x0e", 500},
        {"hintmask after a stem", num(9) + num(2) + num(3) + "\x13\x80\x0e", 109},
        {"16.16 width", std::string("\xff\x00\x64\x80\x00", 5) + "\x0e", 200.5},
        {"width from a subroutine", num(-107) + "\x0a" + num(10) + "\x16\x0e", 130},
        {"width from a global subroutine", num(-107) + "\x1d" + num(10) + "\x16\x0e", 107},
    };
    for (const Case &c : cases) s.charstrings.push_back(c.cs);
    s.charstrings.push_back(num(5) + "\x0a\x0e");  // calls a subroutine that is not there
    s.charstrings.push_back(num(1) + num(2) + "\x05\x0e");  // rlineto before any moveto
    std::string prog = build(s);
    std::vector<uint32_t> gids;
    for (uint32_t i = 0; i < s.charstrings.size() + 1; i++) gids.push_back(i);
    uint32_t upem;
    int found;
    std::vector<double> adv = cff_widths(prog, gids, &upem, &found);
    EXPECT_EQ(found, (int)std::size(cases));
    EXPECT_EQ(upem, 1000u);
    for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(adv[i], cases[i].width) << cases[i].what;
    for (size_t i = std::size(cases); i < gids.size(); i++) EXPECT_TRUE(std::isnan(adv[i])) << i;

    // Without a Private DICT both widths are 0.
    Plan bare;
    bare.charset = std::string(1, '\0');
    bare.encoding = std::string("\x00\x00", 2);
    bare.charstrings = {"\x0e", num(40) + "\x0e"};
    adv = cff_widths(build(bare), {0, 1}, &upem, &found);
    EXPECT_EQ(adv, (std::vector<double>{0, 40}));
    EXPECT_EQ(cff_widths("no font", {0}, &upem, &found).size(), 1u);
    EXPECT_EQ(found, -1);
}

TEST(CffWidths, CidKeyedFontsTakeEachGlyphsFontDict) {
    Plan s;
    s.cid = true;
    s.charset = std::string(1, '\0') + be16(1) + be16(2) + be16(3);
    s.charstrings = {"\x0e", "\x0e", num(10) + "\x0e", num(-107) + "\x0a\x0e"};
    s.privates = {op_int(600) + "\x14" + op_int(0) + "\x15",
                  op_int(1000) + "\x14" + op_int(900) + "\x15"};
    s.local_subrs = {{}, {num(50) + "\x0b"}};
    s.fd_ranges = {{0, 0}, {2, 1}};
    uint32_t upem;
    int found;
    std::vector<double> adv = cff_widths(build(s), {0, 1, 2, 3}, &upem, &found);
    EXPECT_EQ(found, 4);
    EXPECT_EQ(adv, (std::vector<double>{600, 600, 910, 950}));
}

TEST(CffWidths, UrwOpenTypeFontsAsFontToolsReadsThem) {
    for (const char *path : {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                             "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf"}) {
        std::string prog = slurp(path);
        if (prog.empty()) GTEST_SKIP() << path << " is missing (fonts-urw-base35)";
        std::map<std::string, double> ref = reference("cff", path);
        ASSERT_GT(ref.size(), 100u) << path;
        std::vector<uint32_t> gids;
        for (uint32_t g = 0; g < ref.size(); g++) gids.push_back(g);
        uint32_t upem;
        int found;
        std::vector<double> adv = cff_widths(prog, gids, &upem, &found);
        EXPECT_EQ(found, (int)ref.size()) << path;
        EXPECT_EQ(upem, 1000u);
        for (uint32_t g = 0; g < ref.size(); g++)
            ASSERT_EQ(adv[g], ref[std::to_string(g)]) << path << " glyph " << g;
    }
}

TEST(Type1Widths, UrwType1FontsAsFontToolsReadsThem) {
    for (const char *path : {"/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1",
                             "/usr/share/fonts/type1/urw-base35/D050000L.t1"}) {
        std::string prog = slurp(path);
        if (prog.empty()) GTEST_SKIP() << path << " is missing (fonts-urw-base35)";
        std::map<std::string, double> ref = reference("t1", path);
        ASSERT_GT(ref.size(), 100u) << path;
        std::vector<std::string> keys;
        std::vector<GlyphName> names;
        for (auto &kv : ref) keys.push_back(kv.first);
        keys.push_back("no-such-glyph");
        for (auto &k : keys) names.push_back({k.data(), (uint32_t)k.size()});
        std::vector<double> adv(names.size());
        uint32_t upem;
        std::vector<unsigned char> present(names.size());
        int found = type1_advances((const unsigned char *)prog.data(), prog.size(), names.data(),
                                   (uint32_t)names.size(), adv.data(), &upem, present.data());
        EXPECT_EQ(found, (int)ref.size()) << path;
        EXPECT_EQ(upem, 1000u);
        for (size_t i = 0; i + 1 < keys.size(); i++) ASSERT_EQ(adv[i], ref[keys[i]]) << keys[i];
        EXPECT_TRUE(std::isnan(adv.back()));
        EXPECT_FALSE(present.back());
        EXPECT_TRUE(present.front());
    }
}

// A Type 1 program of a few glyphs built here: lenIV 0 and the default of
// 4, hsbw, sbw and a width by div, hexadecimal eexec; a width set in a
// subroutine the glyph calls first, or after one that only returns.
TEST(Type1Widths, BuiltProgramsHsbwSbwAndDiv) {
    auto encrypt = [](const std::string &plain, uint16_t r) {
        std::string out;
        for (unsigned char p : plain) {
            unsigned char c = (unsigned char)(p ^ (r >> 8));
            r = (uint16_t)((c + r) * 52845u + 22719u);
            out += (char)c;
        }
        return out;
    };
    for (int len_iv : {0, 4, -1}) {
        std::string lead = len_iv > 0 ? std::string((size_t)len_iv, 'x') : "";
        auto cs = [&](const std::string &plain) {
            return len_iv < 0 ? plain : encrypt(lead + plain, 4330);
        };
        std::vector<std::pair<std::string, std::string>> glyphs = {
            {"a", cs(num(10) + pos2(556) + "\x0d" + "\x0e")},
            {"b", cs(num(0) + num(0) + int32(600) + num(0) + "\x0c\x07" + "\x0e")},
            {"c", cs(num(0) + pos2(1001) + num(2) + "\x0c\x0c" + "\x0d" + "\x0e")},
            {"d", cs(num(3) + "\x0a")},  // no such subroutine: no width, but a glyph
            {"e", cs(num(0) + "\x0a" + "\x0e")},
            {"f", cs(num(1) + "\x0a" + num(0) + pos2(800) + "\x0d" + "\x0e")},
        };
        std::vector<std::string> subrs = {cs(num(0) + pos2(700) + "\x0d" + "\x0b"),
                                          cs(std::string("\x0b"))};
        std::string priv = "dup /Private 8 dict dup begin ";
        if (len_iv != 4) priv += "/lenIV " + std::to_string(len_iv) + " def ";
        priv += "/Subrs 2 array\n";
        for (size_t i = 0; i < subrs.size(); i++)
            priv += "dup " + std::to_string(i) + " " + std::to_string(subrs[i].size()) + " RD " +
                subrs[i] + " NP\n";
        priv += "ND\nend /CharStrings 6 dict dup begin\n";
        for (auto &g : glyphs)
            priv += "/" + g.first + " " + std::to_string(g.second.size()) + " RD " + g.second +
                " ND\n";
        priv += "end end\n";
        std::string enc = encrypt("abcd" + priv, 55665), hex;
        for (unsigned char c : enc) {
            char h[3];
            snprintf(h, sizeof h, "%02x", c);
            hex += h;
        }
        std::string prog = "%!PS-AdobeFont-1.0: T\n/FontMatrix [0.0005 0 0 0.0005 0 0] def\n"
                           "currentfile eexec\n" + hex + "\n";
        GlyphName names[] = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}};
        double adv[7];
        unsigned char present[7];
        uint32_t upem;
        EXPECT_EQ(type1_advances((const unsigned char *)prog.data(), prog.size(), names, 7, adv,
                                 &upem, present),
                  5)
            << len_iv;
        EXPECT_EQ(upem, 2000u);
        EXPECT_EQ(adv[0], 556);
        EXPECT_EQ(adv[1], 600);
        EXPECT_EQ(adv[2], 500.5);
        EXPECT_TRUE(std::isnan(adv[3]));
        EXPECT_EQ(adv[4], 700);
        EXPECT_EQ(adv[5], 800);
        EXPECT_TRUE(std::isnan(adv[6]));
        EXPECT_EQ(std::vector<int>(present, present + 7), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    }
}
