// The CFF reader over CFF programs built here (each charset and encoding
// format, the predefined ones, a CID-keyed font, every truncation of one),
// and over the OpenType CFF programs of Debian's fonts-urw-base35.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/glyph_tables.h"
#include "font/cff.h"
#include "font/encodings.h"
#include "support/cff_build.h"
#include "support/fixture.h"

namespace {

using namespace cffb;

int open(const std::string &prog, CffFont *f) {
    return cff_open((const unsigned char *)prog.data(), prog.size(), f);
}

// Format 0 charset with a custom string, format 0 encoding with a supplement.
Plan custom_font() {
    Plan s;
    s.strings = {"Gsmall.alt"};
    s.glyphs = 4;
    s.charset = std::string(1, '\0') + be16(sid("A")) + be16(391) + be16(sid("ff"));
    s.encoding = std::string("\x80\x03\x41\x80\x0b", 5) + "\x01" + "\x61" + be16(sid("A"));
    return s;
}

}  // namespace

TEST(Cff, CustomCharsetsAndEncodings) {
    GlyphName names[256];
    uint16_t gids[256];
    CffFont f;
    std::string prog = build(custom_font());
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_EQ(f.num_glyphs, 4u);
    EXPECT_EQ(f.cid_keyed, 0);
    EXPECT_EQ(cff_builtin_encoding(&f, names, gids), 4);
    EXPECT_EQ(name(names[0x41]), "A");
    EXPECT_EQ(name(names[0x80]), "Gsmall.alt");
    EXPECT_EQ(name(names[0x0B]), "ff");
    EXPECT_EQ(name(names[0x61]), "A");  // the supplement: a second code for glyph 1
    EXPECT_EQ(gids[0x61], 1);
    EXPECT_EQ(gids[0x42], 0);
    EXPECT_EQ(cff_glyph_sid(&f, 2), 391);
    EXPECT_EQ(cff_glyph_sid(&f, 0), 0);
    EXPECT_EQ(cff_glyph_sid(&f, 4), -1);
    EXPECT_EQ(cff_glyph_by_name(&f, "Gsmall.alt", 10), 2);
    EXPECT_EQ(cff_glyph_by_name(&f, "Gsmall", 6), -1);
    EXPECT_EQ(cff_sid_name(&f, 392).p, nullptr);

    // Ranges: charset format 1 and 2, encoding format 1.
    for (int format : {1, 2}) {
        Plan s;
        s.glyphs = 4;
        s.charset = std::string(1, char(format)) + be16(sid("A")) +
            (format == 1 ? std::string(1, '\x02') : be16(2));
        s.encoding = std::string("\x01\x01\x61\x02", 4);
        prog = build(s);
        ASSERT_EQ(open(prog, &f), 1);
        EXPECT_EQ(cff_builtin_encoding(&f, names, gids), 3) << format;
        EXPECT_EQ(name(names[0x61]), "A");
        EXPECT_EQ(name(names[0x63]), "C");
        EXPECT_EQ(cff_glyph_by_name(&f, "C", 1), 3);
    }
}

TEST(Cff, PredefinedCharsetsAndEncodings) {
    GlyphName names[256];
    uint16_t gids[256];
    CffFont f;
    // The standard encoding over a custom charset: only codes whose glyph
    // the font has.
    Plan s;
    s.glyphs = 4;
    s.charset = std::string(1, '\0') + be16(sid("quoteright")) + be16(sid("a")) + be16(sid("ff"));
    s.encoding_pre = 0;
    std::string prog = build(s);
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_EQ(cff_builtin_encoding(&f, names, gids), 2);  // ff has no standard code
    EXPECT_EQ(name(names[0x27]), "quoteright");
    EXPECT_EQ(gids[0x61], 2);

    // ISOAdobe: glyph i is SID i.
    s = Plan();
    s.glyphs = 100;
    s.charset_pre = 0;
    s.encoding_pre = 0;
    prog = build(s);
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_GT(cff_builtin_encoding(&f, names, gids), 90);
    EXPECT_EQ(gids[0x41], sid("A"));
    EXPECT_EQ(name(names[0x41]), "A");

    // The expert charset and encoding.
    s.charset_pre = 1;
    s.encoding_pre = 1;
    prog = build(s);
    ASSERT_EQ(open(prog, &f), 1);
    cff_builtin_encoding(&f, names, gids);
    EXPECT_EQ(name(names[0x56]), "ff");
    EXPECT_EQ(name(names[0x21]), "exclamsmall");
    EXPECT_EQ(cff_glyph_sid(&f, 1), (int)sid("space"));
}

TEST(Cff, CidKeyedCharsetIsTheCidSet) {
    Plan s;
    s.cid = true;
    s.glyphs = 17;
    s.charset = std::string(1, '\x02') + be16(1) + be16(9) + be16(100) + be16(5);
    std::string prog = build(s);
    CffFont f;
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_EQ(f.cid_keyed, 1);
    unsigned char bits[8192];
    EXPECT_EQ(cff_cid_set(&f, bits), 17);
    auto has = [&](int c) { return bits[c >> 3] >> (c & 7) & 1; };
    EXPECT_TRUE(has(0) && has(1) && has(10) && has(100) && has(105));
    EXPECT_FALSE(has(11) || has(99) || has(106));
    GlyphName names[256];
    uint16_t gids[256];
    EXPECT_EQ(cff_builtin_encoding(&f, names, gids), -1);
    EXPECT_EQ(cff_glyph_by_name(&f, "A", 1), -1);

    prog = build(custom_font());
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_EQ(cff_cid_set(&f, bits), -1);
}

TEST(Cff, TruncatedAndDamagedProgramsAreRefusedOrReadWithinBounds) {
    std::string prog = build(custom_font());
    for (size_t n = 0; n < prog.size(); n++) {
        // A copy of exactly n bytes, so that the sanitizer sees any read past it.
        std::vector<unsigned char> cut(prog.begin(), prog.begin() + n);
        CffFont f;
        GlyphName names[256];
        uint16_t gids[256];
        if (!cff_open(cut.data(), cut.size(), &f)) continue;
        cff_builtin_encoding(&f, names, gids);
        cff_glyph_by_name(&f, "ff", 2);
    }
    std::string bad = prog;
    bad[0] = 2;  // major version 2 is CFF2, which has no charset
    CffFont f;
    EXPECT_EQ(open(bad, &f), 0);
    bad = prog;
    bad[6] = 7;  // an offset size above 4
    EXPECT_EQ(open(bad, &f), 0);
    EXPECT_EQ(cff_open(nullptr, 0, &f), 0);
}

TEST(Cff, UrwOpenTypeProgramsNameEveryGlyphAndEncodeStandard) {
    std::string prog = fx::read_file("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    ASSERT_FALSE(prog.empty()) << "Debian's fonts-urw-base35";
    CffFont f;
    ASSERT_EQ(open(prog, &f), 1);
    EXPECT_EQ(f.cid_keyed, 0);
    EXPECT_GT(f.num_glyphs, 800u);
    for (uint32_t g = 1; g < f.num_glyphs; g += 7) {
        GlyphName n = cff_sid_name(&f, cff_glyph_sid(&f, g));
        ASSERT_NE(n.p, nullptr) << g;
        EXPECT_EQ(cff_glyph_by_name(&f, n.p, n.len), (int)g) << name(n);
    }
    GlyphName names[256];
    uint16_t gids[256];
    int count = cff_builtin_encoding(&f, names, gids);
    EXPECT_EQ(count, 149);  // the codes StandardEncoding gives, as in the AFM file
    for (int c = 0; c < 256; c++) {
        if (gids[c]) {
            EXPECT_EQ(name(names[c]), name(base_encoding_glyph(ENC_STANDARD, c))) << c;
        }
    }
}
