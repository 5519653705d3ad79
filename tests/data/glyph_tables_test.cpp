// The generated tables hold together the way their readers rely on: names in
// strict byte order (binary search), every id in range, Unicode references
// inside their pools, decompositions ascending, and the facts each source
// file states at the places where a misread column or an off-by-one shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/glyph_tables.h"

namespace {

// The names lie in one text pool, each ended by a NUL, and the id picks the start offset. The id
// is not checked here, so it must be below g_gn_count.
std::string name(uint32_t id) { return g_gn_text + g_gn_offset[id]; }

// 0xFFFF marks a code without a name and must be caught before name() uses it as an index. The
// code is not checked against the table's length.
std::string enc(const uint16_t *t, int code) { return t[code] == 0xFFFF ? "" : name(t[code]); }

}  // namespace

TEST(GlyphTables, NamesAreSortedAndUnicodeReferencesStayInTheirPool) {
    ASSERT_GT(g_gn_count, 4000u);  // the AGL alone has 4,281 names
    // The furthest end, offset plus length, of the sequences seen.
    uint32_t seq_len = 0;
    for (uint32_t i = 0; i < g_gn_count; i++) {
        if (i > 0) {
            // Strictly less, so a duplicate name fails as well as a misplaced one.
            ASSERT_LT(strcmp(g_gn_text + g_gn_offset[i - 1], g_gn_text + g_gn_offset[i]), 0)
                << name(i);
        }
        // With the top bit set, the next 7 bits are a sequence length and the low 24 its offset:
        // 0x84000010 means 4 characters from offset 16, ending at 20. Otherwise the value is a
        // single code point.
        uint32_t u = g_gn_unicode[i];
        if (u & 0x80000000u) {
            uint32_t n = u >> 24 & 0x7F, off = u & 0xFFFFFF;
            EXPECT_GE(n, 2u) << name(i);
            seq_len = std::max(seq_len, off + n);
        } else {
            EXPECT_LE(u, 0x10FFFFu) << name(i);
        }
    }
    // The AGL's longest sequence (rehyehaleflamarabic) has four characters.
    EXPECT_GE(seq_len, 4u);
    // Ids follow name order, so rising ids also mean sorted names, with none twice.
    for (uint32_t i = 1; i < g_gn_zapf_count; i++) EXPECT_LT(g_gn_zapf_id[i - 1], g_gn_zapf_id[i]);
}

TEST(GlyphTables, EveryIdIsANameOrNone) {
    const uint16_t *tables[] = {g_enc_standard,  g_enc_winansi, g_enc_macroman,
                                g_enc_macexpert, g_enc_symbol,  g_enc_zapfdingbats,
                                g_enc_cff_expert};
    for (const uint16_t *t : tables)
        for (int c = 0; c < 256; c++) EXPECT_TRUE(t[c] == 0xFFFF || t[c] < g_gn_count);
    // The encodings above may leave a code empty; these two lists get no such exemption for
    // 0xFFFF.
    for (int s = 0; s < 391; s++) EXPECT_LT(g_cff_std_strings[s], g_gn_count);
    for (int i = 0; i < 258; i++) EXPECT_LT(g_post_mac_names[i], g_gn_count);
    for (uint32_t i = 0; i < g_gn_count; i++)
        EXPECT_TRUE(g_std14_column[i] == 0xFFFF || g_std14_column[i] < g_std14_columns);
}

// The index is a character code in the encodings and a plain position in the other lists. Entries
// 390 and 257 are the last of 391 and 258, so an entry dropped or doubled earlier on shows there.
// onehalf is at 0x48 in one expert encoding and 0xBD in the other, which tells the two tables
// apart.
TEST(GlyphTables, SourceFactsAtTheirPlaces) {
    struct Case {
        const uint16_t *table;
        int code;
        const char *name;
    } cases[] = {
        {g_enc_standard, 0x27, "quoteright"}, {g_enc_standard, 0x60, "quoteleft"},
        {g_enc_standard, 0xE1, "AE"},         {g_enc_standard, 0xFB, "germandbls"},
        {g_enc_standard, 0x7F, ""},           {g_enc_winansi, 0x80, "Euro"},
        {g_enc_winansi, 0xA0, "space"},       {g_enc_winansi, 0xAD, "hyphen"},
        {g_enc_winansi, 0xFF, "ydieresis"},   {g_enc_macroman, 0xDB, "currency"},
        {g_enc_macroman, 0xF0, "apple"},      {g_enc_macexpert, 0x56, "ff"},
        {g_enc_macexpert, 0x48, "onehalf"},   {g_enc_cff_expert, 0xBD, "onehalf"},
        {g_enc_symbol, 0x61, "alpha"},        {g_enc_symbol, 0xA0, "Euro"},
        {g_enc_zapfdingbats, 0x21, "a1"},     {g_enc_zapfdingbats, 0x40, "a9"},
        {g_cff_std_strings, 0, ".notdef"},    {g_cff_std_strings, 1, "space"},
        {g_cff_std_strings, 228, "zcaron"},   {g_cff_std_strings, 390, "Semibold"},
        {g_post_mac_names, 3, "space"},       {g_post_mac_names, 257, "dcroat"},
        {g_cff_expert_charset, 1, "space"},   {g_cff_expert_subset_charset, 2, "dollaroldstyle"},
    };
    // enc() returns a std::string, so this compares text, not pointers; an expected "" stands for
    // 0xFFFF.
    for (const Case &c : cases) EXPECT_EQ(enc(c.table, c.code), c.name) << c.name;
    EXPECT_EQ(g_cff_expert_charset_count, 166u);
    EXPECT_EQ(g_cff_expert_subset_charset_count, 87u);
}

TEST(GlyphTables, DecompositionsAscendWithShortParts) {
    ASSERT_GT(g_decomp_count, 4000u);
    for (uint32_t i = 0; i < g_decomp_count; i++) {
        if (i > 0) {
            // Strict order also means one entry at most for a code point.
            ASSERT_LT(g_decomp_cp[i - 1], g_decomp_cp[i]);
        }
        // The low three bits hold the number of parts, so a value ending in binary 010 has two.
        // They could hold up to 7, but 4 is the limit kept here.
        uint32_t n = g_decomp_ref[i] & 7;
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 4u);
    }
}
