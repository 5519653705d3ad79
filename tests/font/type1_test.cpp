// The built-in encoding of Type 1 programs: small clear-text fixtures for
// each way the part can be written, and the real URW programs of Debian's
// fonts-urw-base35 against the encodings of their AFM files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/glyph_tables.h"
#include "font/encodings.h"
#include "font/type1.h"
#include "support/fixture.h"

namespace {

std::string name(const GlyphName &n) { return n.p ? std::string(n.p, n.len) : ""; }

int read(const std::string &prog, GlyphName names[256]) {
    return type1_builtin_encoding((const unsigned char *)prog.data(), prog.size(), names);
}

const char *kHead = "%!PS-AdobeFont-1.0: CMR10 003.002\n/FontName /CMR10 def\n";

}  // namespace

TEST(Type1, ClearTextEncodings) {
    GlyphName names[256];
    EXPECT_EQ(
        read(std::string(kHead) + "/Encoding StandardEncoding def\ncurrentfile eexec\n", names),
        T1ENC_STANDARD);
    EXPECT_EQ(name(names[0x27]), "quoteright");
    EXPECT_EQ(name(names[0xA0]), "");

    // As TeX fonts write it: a /.notdef fill loop, then entries; radix
    // numbers and entries without spaces occur too. A string and a comment
    // that mention /Encoding are no definition.
    std::string custom = std::string(kHead) +
        "/Notice (/Encoding StandardEncoding) readonly def % /Encoding StandardEncoding\n"
        "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
        "dup 11 /ff put\ndup 65/A put\ndup 8#141 /a put\ndup 0 /.notdef put\n"
        "dup 300 /space put\ndup 32 /suppress put\nreadonly def\n"
        "currentdict end\ncurrentfile eexec\n\x8a\x01 dup 66 /B put";
    EXPECT_EQ(read(custom, names), T1ENC_CUSTOM);
    EXPECT_EQ(name(names[11]), "ff");
    EXPECT_EQ(name(names[65]), "A");
    EXPECT_EQ(name(names[97]), "a");
    EXPECT_EQ(name(names[32]), "suppress");
    EXPECT_EQ(name(names[0]), "");
    EXPECT_EQ(name(names[66]), "");  // after eexec nothing is read

    // PFB segments: the first one is the clear text, and bounds the search.
    std::string body = std::string(kHead) + "/Encoding 256 array\ndup 66 /B put\nreadonly def\n";
    std::string pfb = std::string("\x80\x01", 2);
    uint32_t n = (uint32_t)body.size();
    pfb += std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)};
    pfb += body + "\x80\x02\x04\x00\x00\x00/Encoding StandardEncoding def";
    EXPECT_EQ(read(pfb, names), T1ENC_CUSTOM);
    EXPECT_EQ(name(names[66]), "B");

    // No readable /Encoding, and a part cut off in the middle of the array.
    EXPECT_EQ(read(std::string(kHead) + "currentfile eexec\n/Encoding StandardEncoding def", names),
              T1ENC_NONE);
    EXPECT_EQ(read(std::string(kHead) + "/Encoding ISOLatin1Encoding def\n", names), T1ENC_NONE);
    // The names point into the program, which must outlive them.
    std::string cut = std::string(kHead) + "/Encoding 256 array\ndup 65 /A put\ndup 66";
    EXPECT_EQ(read(cut, names), T1ENC_CUSTOM);
    EXPECT_EQ(name(names[65]), "A");
    EXPECT_EQ(name(names[66]), "");
    EXPECT_EQ(type1_builtin_encoding(nullptr, 0, names), T1ENC_NONE);

    // Every cut of the program is read within its bytes (an exact-size copy,
    // so that the sanitizer sees a read past the end).
    for (size_t n = 0; n <= custom.size(); n++) {
        std::vector<unsigned char> part(custom.begin(), custom.begin() + n);
        type1_builtin_encoding(part.data(), part.size(), names);
    }
}

TEST(Type1, UrwProgramsAgreeWithTheirAfmEncodings) {
    struct Case {
        const char *pfb;
        int enc;
        int want;
    } cases[] = {
        {"/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", ENC_STANDARD, T1ENC_STANDARD},
        {"/usr/share/fonts/X11/Type1/D050000L.pfb", ENC_ZAPFDINGBATS, T1ENC_CUSTOM},
        {"/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb", ENC_SYMBOL, T1ENC_CUSTOM},
    };
    for (const Case &c : cases) {
        std::string prog = fx::read_file(c.pfb);
        ASSERT_FALSE(prog.empty()) << c.pfb << " (Debian's fonts-urw-base35)";
        GlyphName names[256];
        EXPECT_EQ(read(prog, names), c.want) << c.pfb;
        for (int code = 0; code < 256; code++)
            EXPECT_EQ(name(names[code]), name(base_encoding_glyph(c.enc, code)))
                << c.pfb << " code " << code;
    }
}

// The Computer Modern text fonts of texlive-base: every glyph name their
// programs encode has characters by the glyph list rules (the TeX names
// included), except "suppress", the stroke of the Polish L, which stands for
// no character of its own.
TEST(Type1, TexTextFontNamesAllHaveCharacters) {
    const char *dir = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/";
    for (const char *font : {"cmr10", "cmbx10", "cmti10", "cmtt10", "cmsl10"}) {
        std::string prog = fx::read_file((std::string(dir) + font + ".pfb").c_str());
        ASSERT_FALSE(prog.empty()) << font << " (Debian's texlive-base)";
        GlyphName names[256];
        ASSERT_EQ(read(prog, names), T1ENC_CUSTOM) << font;
        int named = 0;
        for (int c = 0; c < 256; c++) {
            if (!names[c].p || name(names[c]) == "suppress") continue;
            uint32_t u[GLYPH_UNI_MAX];
            EXPECT_GT(glyph_name_to_unicode(names[c].p, names[c].len, 0, u, GLYPH_UNI_MAX), 0)
                << font << " " << name(names[c]);
            named++;
        }
        EXPECT_GT(named, 120) << font;
    }
    std::string cmr = fx::read_file((std::string(dir) + "cmr10.pfb").c_str());
    GlyphName names[256];
    read(cmr, names);
    EXPECT_EQ(name(names[11]), "ff");
    EXPECT_EQ(name(names[123]), "endash");
    EXPECT_EQ(name(names[16]), "dotlessi");
}

// The glyphs of the encrypted part: the URW programs, as PFB files and in
// their text form (the encrypted part in hexadecimal digits), hold exactly
// the glyphs their AFM files list.
TEST(Type1, GlyphNamesOfTheEncryptedPart) {
    const std::string urw = "/usr/share/fonts/type1/urw-base35/";
    for (const char *font : {"NimbusSans-Regular", "D050000L", "StandardSymbolsPS"}) {
        std::vector<std::string> afm_names;
        std::string afm = fx::read_file(urw + font + ".afm");
        ASSERT_FALSE(afm.empty()) << font;
        for (size_t at = afm.find("\nC "); at != std::string::npos; at = afm.find("\nC ", at + 1)) {
            size_t n = afm.find("; N ", at);
            if (n == std::string::npos) break;
            size_t e = afm.find(' ', n + 4);
            std::string g = afm.substr(n + 4, e - n - 4);
            if (g != ".notdef") afm_names.push_back("/" + g);
        }
        std::sort(afm_names.begin(), afm_names.end());
        for (std::string file :
             {urw + font + ".t1", "/usr/share/fonts/X11/Type1/" + std::string(font) + ".pfb"}) {
            std::string prog = fx::read_file(file);
            ASSERT_FALSE(prog.empty()) << file;
            Buf b = {nullptr, 0, 0};
            int n = type1_glyph_names((const unsigned char *)prog.data(), prog.size(), &b);
            std::string all = b.data ? std::string((const char *)b.data, b.len) : "";
            free(b.data);
            std::vector<std::string> got;
            for (size_t i = 0; i < all.size();) {
                size_t j = all.find('/', i + 1);
                got.push_back(all.substr(i, j == std::string::npos ? std::string::npos : j - i));
                i = j == std::string::npos ? all.size() : j;
            }
            std::sort(got.begin(), got.end());
            EXPECT_EQ(n, (int)got.size()) << file;
            EXPECT_EQ(got, afm_names) << file;
        }
    }
    // No encrypted part, or one whose dictionary is cut short.
    Buf b = {nullptr, 0, 0};
    std::string clear = std::string(kHead) + "/Encoding StandardEncoding def\n";
    EXPECT_EQ(type1_glyph_names((const unsigned char *)clear.data(), clear.size(), &b), -1);
    std::string t1 = fx::read_file(urw + "NimbusSans-Regular.t1");
    for (size_t n : {t1.size() / 2, t1.size() - 600})
        EXPECT_GE(type1_glyph_names((const unsigned char *)t1.data(), n, &b), -1);
    free(b.data);
}
