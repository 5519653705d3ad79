// The TrueType reader against the embedded Liberation Sans and against small
// hand-made sfnt files that exercise the paths the embedded font does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/embedded.h"
#include "font/ttf.h"

namespace {

const unsigned char *F = g_font_liberation_sans;
const uint64_t FL = g_font_liberation_sans_len;

std::string be16(uint32_t v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// An sfnt file with the given tables, in the order given.
std::string sfnt(const std::vector<std::pair<std::string, std::string>> &tables,
                 const std::string &version = std::string("\0\1\0\0", 4)) {
    std::string dir = version + be16((uint32_t)tables.size()) + be16(0) + be16(0) + be16(0);
    uint32_t off = 12 + 16 * (uint32_t)tables.size();
    std::string body;
    for (auto &t : tables) {
        dir +=
            t.first + be32(0) + be32(off + (uint32_t)body.size()) + be32((uint32_t)t.second.size());
        body += t.second;
    }
    return dir + body;
}

std::string head_table(uint32_t upm, size_t size = 54) {
    std::string h(size, '\0');
    if (size >= 20) h.replace(18, 2, be16(upm));
    return h;
}
std::string maxp_table(uint32_t n) { return be32(0x00005000) + be16(n); }

struct NameRec {
    uint32_t platform;
    std::string bytes;
};
std::string name_table(const std::vector<NameRec> &recs) {
    std::string hdr = be16(0) + be16((uint32_t)recs.size()) + be16(6 + 12 * (uint32_t)recs.size());
    std::string storage;
    for (auto &r : recs) {
        hdr += be16(r.platform) + be16(r.platform == 3 ? 1 : 0) + be16(0) + be16(1) +
            be16((uint32_t)r.bytes.size()) + be16((uint32_t)storage.size());
        storage += r.bytes;
    }
    return hdr + storage;
}
std::string utf16(const std::string &ascii) {
    std::string s;
    for (char c : ascii) s += be16((unsigned char)c);
    return s;
}

std::string info_family(const std::string &font, int *ok) {
    TtfInfo info;
    *ok = ttf_info((const unsigned char *)font.data(), font.size(), &info);
    return info.family;
}

}  // namespace

TEST(Ttf, EmbeddedFontFacts) {
    EXPECT_EQ(FL, 139512u);
    TtfInfo info;
    ASSERT_EQ(ttf_info(F, FL, &info), 1);
    EXPECT_EQ(info.ok, 1);
    EXPECT_EQ(info.units_per_em, 2048u);
    EXPECT_EQ(info.num_glyphs, 681u);
    EXPECT_STREQ(info.family, "Liberation Sans");

    uint32_t off = 0, len = 0;
    ASSERT_EQ(find_table(F, FL, "hmtx", &off, &len), 1);
    EXPECT_EQ(len, 2724u);
    EXPECT_EQ(find_table(F, FL, "nope", &off, &len), 0);

    unsigned char *glyf = nullptr;
    uint64_t glen = 0;
    ASSERT_EQ(ttf_table(F, FL, "glyf", &glyf, &glen), 1);
    ASSERT_EQ(find_table(F, FL, "glyf", &off, &len), 1);
    EXPECT_EQ(glen, 112692u);
    EXPECT_EQ(memcmp(glyf, F + off, glen), 0);
    free(glyf);
    glyf = (unsigned char *)1;
    glen = 7;
    EXPECT_EQ(ttf_table(F, FL, "zzzz", &glyf, &glen), 0);
    EXPECT_EQ(glyf, nullptr);
    EXPECT_EQ(glen, 0u);
}

TEST(Ttf, EmbeddedCodePointsAndAdvances) {
    struct {
        uint32_t cp;
        int gid;
    } cases[] = {{0x20, 3},     {0x41, 36},    {0x61, 68},    {0xA0, 3},
                 {0xE9, 169},   {0xFC, 188},   {0x2013, 522}, {0x2014, 523},
                 {0x201C, 530}, {0x20AC, 549}, {0xFB01, 661}, {0xFFFF, 0},
                 {0x0A, -1},    {0x7F, -1},    {0x1F600, -1}, {0x110000, -1}};
    for (auto &c : cases) EXPECT_EQ(ttf_unicode_to_gid(F, FL, c.cp), c.gid) << std::hex << c.cp;

    EXPECT_EQ(ttf_advance(F, FL, 0), 748);
    EXPECT_EQ(ttf_advance(F, FL, 3), 569);
    EXPECT_EQ(ttf_advance(F, FL, 36), 1366);
    EXPECT_EQ(ttf_advance(F, FL, 523), 2048);
    EXPECT_GE(ttf_advance(F, FL, 680), 0);  // the last glyph
    EXPECT_EQ(ttf_advance(F, FL, 681), -1);
    EXPECT_EQ(ttf_advance(F, FL, 65535), -1);
}

// The font's own Macintosh subtable (platform 1, format 6) maps Mac OS Roman
// codes straight to glyphs: hiding the Unicode subtables makes the reader
// choose it, and it must agree with Mac OS Roman -> Unicode -> glyph.
TEST(Ttf, MacSubtableAgreesWithMacRomanTable) {
    std::string f((const char *)F, FL);
    uint32_t off, len;
    ASSERT_EQ(find_table(F, FL, "cmap", &off, &len), 1);
    int hidden = 0;
    for (uint32_t i = 0; i < 3; i++) {
        size_t rec = off + 4 + 8 * i;
        if ((unsigned char)f[rec + 1] != 1) {  // platform 0 or 3 -> 7 (ignored)
            f[rec + 1] = 7;
            hidden++;
        }
    }
    ASSERT_EQ(hidden, 2);
    const unsigned char *m = (const unsigned char *)f.data();
    int checked = 0;
    for (int code = 0x80; code <= 0xFF; code++) {
        int mac_gid = ttf_unicode_to_gid(m, FL, (uint32_t)code);
        int u = macroman_to_unicode(code);
        ASSERT_GT(u, 0);
        if (code == 0xF0) {  // the Apple logo (U+F8FF) is not in the font
            EXPECT_EQ(ttf_unicode_to_gid(F, FL, (uint32_t)u), -1);
            EXPECT_EQ(mac_gid, -1);  // entry 0 in the format 6 array
            continue;
        }
        EXPECT_EQ(ttf_unicode_to_gid(F, FL, (uint32_t)u), mac_gid) << std::hex << code;
        checked++;
    }
    EXPECT_EQ(checked, 127);
    // Format 6 gives -1 past its entries: the Mac table has 256 of them.
    EXPECT_EQ(ttf_unicode_to_gid(m, FL, 0x100), -1);
    EXPECT_EQ(ttf_unicode_to_gid(m, FL, 0x41), 36);
}

TEST(Ttf, InfoFamilyNameAndRejections) {
    int ok = 0;
    std::string base_name = name_table({{1, "MacName"}, {3, utf16("Win Name")}});
    EXPECT_EQ(
        info_family(
            sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}, {"name", base_name}}), &ok),
        "Win Name");
    EXPECT_EQ(ok, 1);
    // Only a Macintosh record: its single-byte text; non-ASCII as "?".
    EXPECT_EQ(info_family(sfnt({{"head", head_table(1000)},
                                {"maxp", maxp_table(5)},
                                {"name", name_table({{1, "Caf\x8E"}})}}),
                          &ok),
              "Caf?");
    EXPECT_EQ(info_family(sfnt({{"head", head_table(1000)},
                                {"maxp", maxp_table(5)},
                                {"name", name_table({{3, be16(0x4E2D) + be16(0x6587)}})}}),
                          &ok),
              "??");
    // A Windows record of odd length drops its last byte.
    EXPECT_EQ(info_family(sfnt({{"head", head_table(1000)},
                                {"maxp", maxp_table(5)},
                                {"name", name_table({{3, utf16("Ab") + "Z"}})}}),
                          &ok),
              "Ab");
    EXPECT_EQ(info_family(sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}}), &ok),
              "EmbeddedFont");
    EXPECT_EQ(ok, 1);
    // A name record whose string lies past the table is not used.
    std::string broken = name_table({{3, utf16("Lost")}});
    broken.resize(broken.size() - 2);
    EXPECT_EQ(
        info_family(sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}, {"name", broken}}),
                    &ok),
        "EmbeddedFont");

    TtfInfo info;
    EXPECT_EQ(ttf_info(F, 11, &info), 0);
    EXPECT_EQ(info.ok, 0);
    EXPECT_EQ(ttf_info(nullptr, 100, &info), 0);
    std::string good = sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}});
    for (const char *v : {"true", "OTTO"}) {
        std::string f = sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}}, v);
        EXPECT_EQ(ttf_info((const unsigned char *)f.data(), f.size(), &info), 1) << v;
    }
    std::string bad_version = sfnt({{"head", head_table(1000)}, {"maxp", maxp_table(5)}}, "wOFF");
    EXPECT_EQ(ttf_info((const unsigned char *)bad_version.data(), bad_version.size(), &info), 0);
    std::string short_head = sfnt({{"head", head_table(1000, 49)}, {"maxp", maxp_table(5)}});
    EXPECT_EQ(ttf_info((const unsigned char *)short_head.data(), short_head.size(), &info), 0);
    std::string zero_upm = sfnt({{"head", head_table(0)}, {"maxp", maxp_table(5)}});
    EXPECT_EQ(ttf_info((const unsigned char *)zero_upm.data(), zero_upm.size(), &info), 0);
    // A table whose extent passes the end of the file is not found.
    std::string cut = good.substr(0, good.size() - 1);
    EXPECT_EQ(ttf_info((const unsigned char *)cut.data(), cut.size(), &info), 0);
}

// Format 12 (all planes), the preference among subtables, and cmap data
// that ends early.
TEST(Ttf, CmapFormat12AndBounds) {
    auto fmt12 = [](std::vector<std::vector<uint32_t>> groups) {
        std::string s = be16(12) + be16(0) + be32(16 + 12 * (uint32_t)groups.size()) + be32(0) +
            be32((uint32_t)groups.size());
        for (auto &g : groups) s += be32(g[0]) + be32(g[1]) + be32(g[2]);
        return s;
    };
    // A format 0 subtable (ignored) first, then platform 0 / encoding 4 format 12.
    std::string f0 = be16(0) + be16(262) + be16(0) + std::string(256, '\x05');
    std::string sub = fmt12({{0x41, 0x43, 10}, {0x1F600, 0x1F601, 20}, {0x50, 0x51, 65535}});
    std::string cmap = be16(0) + be16(2) + be16(1) + be16(0) + be32(20) + be16(0) + be16(4) +
        be32(20 + (uint32_t)f0.size()) + f0 + sub;
    std::string font = sfnt({{"cmap", cmap}});
    auto gid = [&](const std::string &f, uint32_t cp) {
        return ttf_unicode_to_gid((const unsigned char *)f.data(), f.size(), cp);
    };
    EXPECT_EQ(gid(font, 0x41), 10);
    EXPECT_EQ(gid(font, 0x43), 12);
    EXPECT_EQ(gid(font, 0x44), -1);
    EXPECT_EQ(gid(font, 0x1F601), 21);
    EXPECT_EQ(gid(font, 0x50), 65535);
    EXPECT_EQ(gid(font, 0x51), -1);  // would pass the 16-bit glyph range

    // The same subtable with its last group cut off: reads stay inside the table.
    std::string cut_cmap = cmap.substr(0, cmap.size() - 6);
    std::string cut = sfnt({{"cmap", cut_cmap}});
    EXPECT_EQ(gid(cut, 0x41), 10);
    EXPECT_EQ(gid(cut, 0x50), -1);

    // Only a format 0 subtable: nothing usable.
    std::string only0 = sfnt({{"cmap", be16(0) + be16(1) + be16(1) + be16(0) + be32(12) + f0}});
    EXPECT_EQ(gid(only0, 0x41), -1);
    EXPECT_EQ(gid(sfnt({{"head", head_table(1000)}}), 0x41), -1);
    // A format 4 subtable whose arrays run past the table.
    std::string f4 = be16(4) + be16(0) + be16(0) + be16(400);
    std::string bad4 = sfnt({{"cmap", be16(0) + be16(1) + be16(3) + be16(1) + be32(12) + f4}});
    EXPECT_EQ(gid(bad4, 0x41), -1);
}

TEST(Ttf, WinAnsiTable) {
    const int undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    int n_undef = 0;
    for (int c = 0; c < 256; c++) {
        int u = winansi_to_unicode(c);
        if (u < 0) {
            n_undef++;
            EXPECT_NE(std::find(std::begin(undefined), std::end(undefined), c),
                      std::end(undefined));
        } else if (c < 0x80 || c >= 0xA0) {
            EXPECT_EQ(u, c);
        } else {
            EXPECT_GT(u, 0xFF) << std::hex << c;  // the C1 range holds no Latin-1 characters
        }
    }
    EXPECT_EQ(n_undef, 5);
    struct {
        int code, uni;
    } cases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x82, 0x201A}, {0x8C, 0x0152},
                 {0x96, 0x2013}, {0x99, 0x2122}, {0x9E, 0x017E}, {0x9F, 0x0178},
                 {0xE9, 0xE9},   {256, -1},      {-1, -1}};
    for (auto &c : cases) EXPECT_EQ(winansi_to_unicode(c.code), c.uni) << c.code;
}

TEST(Ttf, MacRomanTable) {
    struct {
        int code, uni;
    } cases[] = {{0x41, 0x41},   {0x80, 0xC4},   {0x8E, 0xE9},   {0xBD, 0x03A9},
                 {0xC6, 0x2206}, {0xCA, 0xA0},   {0xDB, 0x20AC}, {0xDE, 0xFB01},
                 {0xF0, 0xF8FF}, {0xFF, 0x02C7}, {256, -1},      {-5, -1}};
    for (auto &c : cases) EXPECT_EQ(macroman_to_unicode(c.code), c.uni) << c.code;
    // Every code is defined and no two share a character.
    std::vector<int> seen;
    for (int c = 0x80; c < 256; c++) {
        int u = macroman_to_unicode(c);
        ASSERT_GT(u, 0x7F);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), u), seen.end()) << std::hex << c;
        seen.push_back(u);
    }
}

TEST(Ttf, GlobalInit) {
    ttf_global_init();
    EXPECT_EQ(g_ttf_upm, 2048);
    EXPECT_STREQ(g_ttf_family, "Liberation Sans");
    EXPECT_EQ(g_ttf_ready, 1);
    // Once read, a second call keeps the facts without reading again.
    strcpy(g_ttf_family, "marker");
    ttf_global_init();
    EXPECT_STREQ(g_ttf_family, "marker");
    // Not ready: read again.
    g_ttf_ready = 0;
    ttf_global_init();
    EXPECT_STREQ(g_ttf_family, "Liberation Sans");
    EXPECT_EQ(g_ttf_ready, 1);
}
