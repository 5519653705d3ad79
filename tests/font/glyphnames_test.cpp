// Glyph names to characters by the glyph list rules, name lookup over the
// whole generated table, and character decompositions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/glyph_tables.h"
#include "font/decompose.h"
#include "font/glyphnames.h"

namespace {

std::vector<uint32_t> uni(const char *name, int dingbats = 0, int cap = GLYPH_UNI_MAX) {
    uint32_t out[GLYPH_UNI_MAX];
    int n = glyph_name_to_unicode(name, (uint32_t)strlen(name), dingbats, out, cap);
    return std::vector<uint32_t>(out, out + n);
}

}  // namespace

TEST(GlyphNames, ToUnicodeByTheGlyphListRules) {
    using V = std::vector<uint32_t>;
    struct Case {
        const char *name;
        int dingbats;
        V want;
    } cases[] = {
        {"A", 0, {0x41}},
        {"quoteright", 0, {0x2019}},
        {"Euro", 0, {0x20AC}},
        {"lamedholamdagesh", 0, {0x05DC, 0x05B9, 0x05BC}},  // an AGL sequence
        {"f_f_i", 0, {0x66, 0x66, 0x69}},                   // a ligature by its parts
        {"ffi", 0, {0xFB03}},
        {"a.sc", 0, {0x61}},  // a variant suffix is dropped
        {"f_i.alt", 0, {0x66, 0x69}},
        {"uni0041", 0, {0x41}},
        {"uni00410042", 0, {0x41, 0x42}},
        {"uni00e9", 0, {0xE9}},
        {"u1F600", 0, {0x1F600}},
        {"u10FFFF", 0, {0x10FFFF}},
        {"uni_A", 0, {}},  // "uni" alone is no value
        {"uni004", 0, {}},
        {"uniD800", 0, {}},  // surrogates are no characters
        {"uD800", 0, {}},
        {"u110000", 0, {}},
        {"u12", 0, {}},
        {".notdef", 0, {}},
        {"glyph1", 0, {}},
        {"f_glyph1", 0, {}},  // an unknown part leaves the whole name without value
        {"f__i", 0, {}},
        // TeX fonts' names: those the AGL lacks, and dotlessj, which the AGL
        // gives only a private-use value.
        {"dotlessj", 0, {0x0237}},
        {"angbracketleft", 0, {0x27E8}},
        {"circlecopyrt", 0, {0x20DD}},
        {"dotlessi", 0, {0x0131}},
        {"ff", 0, {0xFB00}},
        {"phi", 0, {0x03C6}},  // where both lists know a name, the AGL decides
        // ZapfDingbats names count only in a ZapfDingbats font; other names
        // keep their AGL values there.
        {"a9", 0, {}},
        {"a9", 1, {0x2720}},
        {"a1", 1, {0x2701}},
        {"space", 1, {0x20}},
    };
    for (const Case &c : cases) EXPECT_EQ(uni(c.name, c.dingbats), c.want) << c.name;
    EXPECT_EQ(uni("uni0041004200430044", 0, 3), std::vector<uint32_t>{});  // longer than room
    EXPECT_EQ(uni("f_f_i", 0, 3).size(), 3u);
}

TEST(GlyphNames, EveryNameIsFoundByItsId) {
    for (uint32_t id = 0; id < g_gn_count; id++) {
        GlyphName n = glyph_name_of_id((int)id);
        ASSERT_EQ(glyph_name_id(n.p, n.len), (int)id) << n.p;
    }
    EXPECT_EQ(glyph_name_id("Aacut", 5), -1);    // a prefix of a name
    EXPECT_EQ(glyph_name_id("Aacutex", 7), -1);  // a name plus more
    EXPECT_EQ(glyph_name_id("Aacute", 6) >= 0, true);
    EXPECT_EQ(glyph_name_id("", 0), -1);
    EXPECT_EQ(glyph_name_of_id(0xFFFF).p, nullptr);
    EXPECT_EQ(glyph_name_of_id(-1).p, nullptr);
}

TEST(Decompose, CompatibilityAndSingleCharacterCanonical) {
    struct Case {
        uint32_t cp;
        std::vector<uint32_t> parts;
        int tag;
    } cases[] = {
        {0xFB00, {0x66, 0x66}, DECOMP_COMPAT},
        {0xFB03, {0x66, 0x66, 0x69}, DECOMP_COMPAT},
        {0xFB06, {0x73, 0x74}, DECOMP_COMPAT},
        {0x2026, {0x2E, 0x2E, 0x2E}, DECOMP_COMPAT},
        {0x2153, {0x31, 0x2044, 0x33}, DECOMP_FRACTION},
        {0x00A0, {0x20}, DECOMP_NOBREAK},
        {0x1D400, {0x41}, DECOMP_FONT},
        {0x2126, {0x03A9}, DECOMP_CANONICAL},
        {0x00E9, {}, 0},  // e + combining acute: not kept
        {0xFDFA, {}, 0},  // eighteen characters: too long
        {0x0041, {}, 0},
        {0x110000, {}, 0},
    };
    for (const Case &c : cases) {
        uint32_t out[DECOMP_MAX];
        int tag = -1;
        int n = unicode_decompose(c.cp, out, &tag);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.parts) << std::hex << c.cp;
        if (n) {
            EXPECT_EQ(tag, c.tag) << std::hex << c.cp;
        }
    }
}
