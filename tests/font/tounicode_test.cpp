// ToUnicode CMaps of simple fonts: bfchar and bfrange (with one destination
// or an array), UTF-16BE with surrogate pairs, sequences, glyph names, and
// the damaged or foreign parts that are passed over; a composite font's
// two-byte codes listed in the order read, and bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/encodings.h"
#include "font/tounicode.h"

namespace {

std::vector<uint32_t> chars(const SimpleEncoding &e, int code) {
    const CodeInfo &c = e.code[code];
    return std::vector<uint32_t>(c.uni, c.uni + c.nuni);
}

struct Applied {
    SimpleEncoding e;
    int kept;
};

void apply_cmap(const std::string &cmap, Applied *a) {
    memset(&a->e, 0, sizeof a->e);
    a->kept = tounicode_apply((const unsigned char *)cmap.data(), (int64_t)cmap.size(), &a->e);
}

const char *kHead =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n";

}  // namespace

TEST(ToUnicode, MappingsOfEveryForm) {
    Applied *a = new Applied;
    apply_cmap(std::string(kHead) +
                   "4 beginbfchar\n<01> <0048>\n<02><00E9>\n<03> <00660069>\n"
                   "<04> <D835DC00>\nendbfchar\n"
                   "2 beginbfrange\n<10> <12> <0041>\n<20> <22> [<03B1> <0436> <D83DDE00>]\n"
                   "endbfrange\n"
                   "1 beginbfchar\n<05> /fi\nendbfchar\n"
                   "endcmap CMapName currentdict /CMap defineresource pop end end\n",
               a);
    struct {
        int code;
        std::vector<uint32_t> want;
    } cases[] = {
        {0x01, {0x48}},     {0x02, {0xE9}},
        {0x03, {'f', 'i'}}, {0x04, {0x1D400}},  // surrogate pair
        {0x10, {'A'}},      {0x12, {'C'}},      // the last character counts up
        {0x20, {0x3B1}},    {0x21, {0x436}},
        {0x22, {0x1F600}},  {0x05, {0xFB01}},  // a glyph name as destination
        {0x06, {}},
    };
    for (auto &c : cases) EXPECT_EQ(chars(a->e, c.code), c.want) << c.code;
    EXPECT_EQ(a->e.code[0x03].uni_src, SRC_TOUNICODE);
    EXPECT_EQ(a->e.code[0x06].uni_src, SRC_NONE);
    EXPECT_EQ(a->kept, 11);
    delete a;
}

// Two-byte source codes (as some producers write them for simple fonts)
// count by their value; codes above 255, ranges running past 255 and
// sequences longer than a code keeps are no mappings of the font; a later
// mapping of a code replaces an earlier one.
TEST(ToUnicode, CodesOutsideTheFontAndLaterMappings) {
    Applied *a = new Applied;
    apply_cmap(std::string(kHead) +
                   "3 beginbfchar\n<0041> <0061>\n<0141> <0062>\n<42> <0063>\nendbfchar\n"
                   "1 beginbfrange\n<FE> <0102> <0030>\nendbfrange\n"
                   "1 beginbfchar\n<43> <00410042004300440045004600470048004900>\nendbfchar\n"
                   "1 beginbfchar\n<42> <0064>\nendbfchar\n",
               a);
    EXPECT_EQ(chars(a->e, 0x41), std::vector<uint32_t>{'a'});
    EXPECT_EQ(chars(a->e, 0x42), std::vector<uint32_t>{'d'});
    EXPECT_EQ(chars(a->e, 0xFE), std::vector<uint32_t>{'0'});
    EXPECT_EQ(chars(a->e, 0xFF), std::vector<uint32_t>{'1'});
    // Nine characters: more than a code keeps, so the code has none.
    EXPECT_EQ(chars(a->e, 0x43), std::vector<uint32_t>{});
    EXPECT_EQ(a->e.code[0x43].uni_src, SRC_TOUNICODE);
    delete a;
}

// Cut short, or with stray tokens: what can be read is kept, nothing is
// read past the end.
TEST(ToUnicode, DamagedTextsAreReadAsFarAsTheyGo) {
    Applied *a = new Applied;
    for (const char *t : {"2 beginbfchar <41> <0061> <42>", "1 beginbfrange <41> <43>",
                          "1 beginbfrange <41> <43> [<0061> /x (b", "beginbfchar", "",
                          "2 beginbfchar foo <41> <0061> endbfchar"}) {
        apply_cmap(t, a);
        EXPECT_LE(a->kept, 3) << t;
    }
    apply_cmap("2 beginbfchar <41> <0061> <42>", a);
    EXPECT_EQ(chars(a->e, 0x41), std::vector<uint32_t>{'a'});
    apply_cmap("1 beginbfrange <41> <43> [<0061> <0062>] endbfrange", a);
    EXPECT_EQ(chars(a->e, 0x42), std::vector<uint32_t>{'b'});
    EXPECT_EQ(chars(a->e, 0x43), std::vector<uint32_t>{});
    EXPECT_EQ(tounicode_apply(nullptr, 5, &a->e), 0);
    delete a;
}

// A composite font's mappings: two-byte codes by their value, in the order
// read (a later one for a code after the earlier), ranges over two-byte
// codes, a destination too long to keep listed without characters.
TEST(ToUnicode, CompositeCodesListed) {
    const std::string cmap =
        "2 beginbfchar\n<1000> <65E5>\n<0041> <0061>\nendbfchar\n"
        "2 beginbfrange\n<00FE> <0101> <0030>\n<2000> <2001> [<0062> <0063>]\nendbfrange\n"
        "2 beginbfchar\n<0041> <0064>\n<0042> <00410042004300440045004600470048004900>\n"
        "endbfchar\n";
    ToUnicodeList l = {nullptr, 0, 0, 0, 0};
    EXPECT_EQ(tounicode_list((const unsigned char *)cmap.data(), (int64_t)cmap.size(), &l), 10);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> got,
        want = {{0x1000, {0x65E5}}, {0x41, {'a'}},   {0xFE, {'0'}},   {0xFF, {'1'}}, {0x100, {'2'}},
                {0x101, {'3'}},     {0x2000, {'b'}}, {0x2001, {'c'}}, {0x41, {'d'}}, {0x42, {}}};
    for (int64_t i = 0; i < l.count; i++)
        got.push_back(
            {l.items[i].code, std::vector<uint32_t>(l.items[i].u, l.items[i].u + l.items[i].n)});
    EXPECT_EQ(got, want);
    EXPECT_FALSE(l.full);
    free(l.items);
}

// Ranges over every code again and again: the list stops at four mappings
// a code and says it is full, rather than take memory without bound.
TEST(ToUnicode, CompositeListIsBounded) {
    std::string cmap;
    for (int k = 0; k < 6; k++) cmap += "1 beginbfrange <0000> <FFFF> <0041> endbfrange\n";
    ToUnicodeList l = {nullptr, 0, 0, 0, 0};
    tounicode_list((const unsigned char *)cmap.data(), (int64_t)cmap.size(), &l);
    EXPECT_TRUE(l.full);
    EXPECT_EQ(l.count, 4 * 65536);
    free(l.items);
}
