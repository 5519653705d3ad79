// The encoding resolver: which layer gives a code its glyph name, its
// characters and its advance, for the ways a simple font can declare them;
// and the standard 14 fonts by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/encodings.h"
#include "font/std14.h"

namespace {

GlyphName gn(const char *s) { return {s, (uint32_t)strlen(s)}; }

std::string name(const CodeInfo &c) { return c.name.p ? std::string(c.name.p, c.name.len) : ""; }
std::vector<uint32_t> chars(const CodeInfo &c) {
    return std::vector<uint32_t>(c.uni, c.uni + c.nuni);
}

EncodingInput input(int kind) {
    EncodingInput in;
    memset(&in, 0, sizeof in);
    in.kind = kind;
    in.std14 = -1;
    return in;
}

struct Want {
    int code;
    const char *name;
    std::vector<uint32_t> chars;
    int name_src;
};

void expect_codes(const SimpleEncoding &e, const std::vector<Want> &wants, const char *what) {
    for (const Want &w : wants) {
        const CodeInfo &c = e.code[w.code];
        EXPECT_EQ(name(c), w.name) << what << " code " << w.code;
        EXPECT_EQ(chars(c), w.chars) << what << " code " << w.code;
        EXPECT_EQ(c.name_src, w.name_src) << what << " code " << w.code;
    }
}

}  // namespace

TEST(Encodings, NamesAndCharactersPerLayer) {
    SimpleEncoding *e = new SimpleEncoding;

    // A Type 1 font without /Encoding and without a program: StandardEncoding.
    EncodingInput in = input(FONTKIND_TYPE1);
    encoding_resolve(&in, e);
    expect_codes(*e,
                 {{0x41, "A", {0x41}, SRC_DEFAULT},
                  {0x27, "quoteright", {0x2019}, SRC_DEFAULT},
                  {0xAE, "fi", {0xFB01}, SRC_DEFAULT},
                  {0xA0, "", {}, SRC_NONE}},
                 "standard");

    // A TrueType font without /Encoding: WinAnsi, as the library always read it.
    in = input(FONTKIND_TRUETYPE);
    encoding_resolve(&in, e);
    expect_codes(*e, {{0xE9, "eacute", {0xE9}, SRC_DEFAULT}}, "truetype default");

    // Named WinAnsi: the codes keep winansi_to_unicode's characters (0xA0 is
    // U+00A0 although its glyph is "space"); the unused codes are bullets.
    in = input(FONTKIND_TYPE1);
    in.base = base_encoding_by_name("WinAnsiEncoding", 15);
    encoding_resolve(&in, e);
    expect_codes(*e,
                 {{0x80, "Euro", {0x20AC}, SRC_BASE},
                  {0xA0, "space", {0xA0}, SRC_BASE},
                  {0xAD, "hyphen", {0xAD}, SRC_BASE},
                  {0x81, "bullet", {0x2022}, SRC_BASE},
                  {0x7F, "bullet", {0x2022}, SRC_BASE},
                  {0x0A, "", {}, SRC_NONE}},
                 "winansi");

    in.base = base_encoding_by_name("MacRomanEncoding", 16);
    encoding_resolve(&in, e);
    expect_codes(*e, {{0xDB, "currency", {0xA4}, SRC_BASE}, {0x8E, "eacute", {0xE9}, SRC_BASE}},
                 "macroman");

    in.base = base_encoding_by_name("MacExpertEncoding", 17);
    encoding_resolve(&in, e);
    expect_codes(*e, {{0x56, "ff", {0xFB00}, SRC_BASE}}, "macexpert");

    // /Differences over a base: names by the glyph list, the last entry for
    // a code wins, codes out of range are ignored.
    const EncodingDiff diffs[] = {{0x41, gn("Adieresis")}, {0x42, gn("ff")},
                                  {0x42, gn("f_f_i")},     {0xA0, gn("uni00A0")},
                                  {300, gn("space")},      {0x43, gn("suppress")}};
    in.base = ENC_WINANSI;
    in.diffs = diffs;
    in.ndiffs = 6;
    encoding_resolve(&in, e);
    expect_codes(*e,
                 {{0x41, "Adieresis", {0xC4}, SRC_DIFFERENCES},
                  {0x42, "f_f_i", {0x66, 0x66, 0x69}, SRC_DIFFERENCES},
                  {0xA0, "uni00A0", {0xA0}, SRC_DIFFERENCES},
                  {0x43, "suppress", {}, SRC_DIFFERENCES},
                  {0x44, "D", {0x44}, SRC_BASE}},
                 "differences");

    // Without /BaseEncoding the program's built-in encoding is under
    // /Differences; without a program, StandardEncoding (Type 1).
    GlyphName builtin[256] = {};
    builtin[0x41] = gn("B");
    builtin[0x7B] = gn("endash");
    const EncodingDiff over[] = {{0x42, gn("dotlessj")}};
    in = input(FONTKIND_TYPE1);
    in.builtin = builtin;
    in.diffs = over;
    in.ndiffs = 1;
    encoding_resolve(&in, e);
    expect_codes(*e,
                 {{0x41, "B", {0x42}, SRC_BUILTIN},
                  {0x7B, "endash", {0x2013}, SRC_BUILTIN},
                  {0x42, "dotlessj", {0x237}, SRC_DIFFERENCES},
                  {0x43, "", {}, SRC_NONE}},
                 "builtin");
    in.builtin = nullptr;
    encoding_resolve(&in, e);
    expect_codes(*e, {{0x7B, "braceleft", {0x7B}, SRC_DEFAULT}}, "no program");

    // Symbol and ZapfDingbats by /BaseFont have their own encodings, and
    // ZapfDingbats names its glyphs by its own list, also in a subset font.
    in = input(FONTKIND_TYPE1);
    in.std14 = std14_by_name("Symbol", 6);
    encoding_resolve(&in, e);
    expect_codes(*e, {{0x61, "alpha", {0x3B1}, SRC_BUILTIN}, {0xA0, "Euro", {0x20AC}, SRC_BUILTIN}},
                 "symbol");
    in.std14 = std14_by_name("ZapfDingbats", 12);
    encoding_resolve(&in, e);
    expect_codes(*e, {{0x21, "a1", {0x2701}, SRC_BUILTIN}}, "zapfdingbats");
    const EncodingDiff dingbat[] = {{0x40, gn("a9")}};
    in = input(FONTKIND_TYPE1);
    in.dingbats = font_name_is_dingbats("HKJJOM+Dingbats", 15);
    in.diffs = dingbat;
    in.ndiffs = 1;
    encoding_resolve(&in, e);
    expect_codes(*e, {{0x40, "a9", {0x2720}, SRC_DIFFERENCES}}, "dingbats subset");
    delete e;
}

TEST(Encodings, AdvancesFromWidthsMissingWidthOrStandardMetrics) {
    SimpleEncoding *e = new SimpleEncoding;
    const double widths[] = {250, 0, 333.5};
    EncodingInput in = input(FONTKIND_TYPE1);
    in.std14 = STD14_HELVETICA;  // /Widths win over the standard metrics
    in.first_char = 32;
    in.widths = widths;
    in.nwidths = 3;
    in.missing_width = 500;
    encoding_resolve(&in, e);
    EXPECT_EQ(e->code[32].width, 250);
    EXPECT_EQ(e->code[32].width_src, WIDTH_WIDTHS);
    EXPECT_EQ(e->code[33].width, 0);  // a zero width is a width
    EXPECT_EQ(e->code[34].width, 333.5);
    EXPECT_EQ(e->code[31].width, 500);
    EXPECT_EQ(e->code[31].width_src, WIDTH_MISSING);
    EXPECT_EQ(e->code[35].width_src, WIDTH_MISSING);

    struct Case {
        const char *font;
        int code;
        double width;
        int src;
    } cases[] = {
        {"Helvetica", 'A', 667, WIDTH_STD14},
        {"Times-Roman", 'A', 722, WIDTH_STD14},
        {"Times-Roman", ' ', 250, WIDTH_STD14},
        {"Courier-Bold", 0x27, 600, WIDTH_STD14},
        {"Symbol", 0x61, 631, WIDTH_STD14},
        {"ZapfDingbats", 0x21, 974, WIDTH_STD14},
        {"ABCDEF+Helvetica", 0x27, 222, WIDTH_STD14},
        {"Helvetica", 0xA0, 0, WIDTH_MISSING},  // no glyph in StandardEncoding
        {"Arial", 'A', 0, WIDTH_NONE},          // no standard font: nothing to go by
    };
    for (const Case &c : cases) {
        in = input(FONTKIND_TYPE1);
        in.std14 = std14_by_name(c.font, (uint32_t)strlen(c.font));
        encoding_resolve(&in, e);
        EXPECT_EQ(e->code[c.code].width, c.width) << c.font << " " << c.code;
        EXPECT_EQ(e->code[c.code].width_src, c.src) << c.font << " " << c.code;
    }
    delete e;
}

TEST(Encodings, ToUnicodeOverridesWhatTheNamesSay) {
    SimpleEncoding *e = new SimpleEncoding;
    EncodingInput in = input(FONTKIND_TRUETYPE);
    encoding_resolve(&in, e);
    const uint32_t fi[] = {0x66, 0x69};
    EXPECT_EQ(encoding_set_tounicode(e, 0x41, fi, 2), 1);
    EXPECT_EQ(chars(e->code[0x41]), (std::vector<uint32_t>{0x66, 0x69}));
    EXPECT_EQ(e->code[0x41].uni_src, SRC_TOUNICODE);
    EXPECT_EQ(name(e->code[0x41]), "A");  // the glyph stays the one the encoding selects
    const uint32_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(encoding_set_tounicode(e, 0x42, nine, 9), 0);
    EXPECT_EQ(e->code[0x42].nuni, 0);
    EXPECT_EQ(encoding_set_tounicode(e, 256, fi, 2), 0);
    delete e;
}

TEST(Std14, ByNameAndDingbatsNames) {
    EXPECT_EQ(std14_by_name("Courier", 7), STD14_COURIER);
    EXPECT_EQ(std14_by_name("Times-BoldItalic", 16), STD14_TIMES_BOLDITALIC);
    EXPECT_EQ(std14_by_name("ABCDEF+ZapfDingbats", 19), STD14_ZAPFDINGBATS);
    EXPECT_EQ(std14_by_name("abcdef+Courier", 14), -1);  // a tag is six capitals
    EXPECT_EQ(std14_by_name("Helvetica-Narrow", 16), -1);
    EXPECT_EQ(std14_by_name("Helvetic", 8), -1);
    EXPECT_EQ(std14_width(STD14_COURIER, "A", 1), 600);
    EXPECT_EQ(std14_width(STD14_SYMBOL, "A", 1), -1);  // Symbol has Alpha, not A
    EXPECT_EQ(std14_width(STD14_COUNT, "A", 1), -1);
    EXPECT_TRUE(font_name_is_dingbats("ZapfDingbats", 12));
    EXPECT_TRUE(font_name_is_dingbats("ABCDEF+D050000L", 15));
    EXPECT_TRUE(font_name_is_dingbats("ZapfDingbatsITC", 15));
    EXPECT_FALSE(font_name_is_dingbats("Wingdings", 9));
    EXPECT_FALSE(font_name_is_dingbats("Dingbat", 7));
}
