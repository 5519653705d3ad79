// Subsets that keep glyph ids: TrueType (short and long loca, composite
// glyphs) and OpenType CFF fonts of Debian packages, read back by the
// library's readers and by fontTools; CFF programs built here (a Private
// DICT with Subrs, a CID-keyed font with two Font DICTs); the subset tag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/subset.h"
#include "font/ttf.h"
#include "support/cff_build.h"

namespace {

using namespace cffb;

// A file that cannot be opened gives an empty string, not an error; the tests take that as a font
// that isn't installed and skip.
std::string slurp(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One bit per 16-bit glyph id, lowest bit first: 8192 bytes hold ids 0 to 65535, and g must stay
// below that. Glyph 70 is bit 6 of byte 8 (70 >> 3 = 8, 70 & 7 = 6).
struct Bits {
    unsigned char b[8192] = {};
    void set(uint32_t g) { b[g >> 3] |= (unsigned char)(1u << (g & 7)); }
    bool has(uint32_t g) const { return b[g >> 3] >> (g & 7) & 1; }
};

// Points into the string's own buffer, so s has to outlive the use of the pointer and stay
// unchanged meanwhile.
const unsigned char *u(const std::string &s) { return (const unsigned char *)s.data(); }

// Runs one of the subsetters, passes its return value on through kept, and copies the bytes out so
// that the Buf can be freed here. When nothing was written the result is an empty string.
std::string subset_of(int (*fn)(const unsigned char *, uint64_t, const unsigned char *, Buf *),
                      const std::string &prog, const Bits &keep, int *kept) {
    Buf out;
    buf_init(&out);
    *kept = fn(u(prog), prog.size(), keep.b, &out);
    std::string s = out.data ? std::string((const char *)out.data, out.len) : "";
    buf_free(&out);
    return s;
}

// fontTools' "gid advance outline" lines of a font held in memory.
std::vector<std::vector<std::string>> reference(const char *mode, const std::string &font,
                                                const std::string &name) {
    std::string path = std::string(PDFA_BINARY_DIR) + "/tests/subset_" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(path, std::ios::binary) << font;
    // Standard error is merged into the output, so a warning from fontTools turns up as an extra
    // row and upsets the row counts the tests compare.
    std::string cmd = std::string("/usr/bin/python3 ") + PDFA_SOURCE_DIR +
        "/tests/font/font_ref.py " + mode + " " + path + " 2>&1";
    std::vector<std::vector<std::string>> rows;
    // If the pipe cannot be opened, no rows are returned and the callers' size checks fail.
    FILE *p = popen(cmd.c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::vector<std::string> row;
        std::string w;
        while (in >> w) row.push_back(w);
        rows.push_back(row);
    }
    // pclose waits for the script to end, so the file may be removed only after it. On a failing
    // exit status the message shows the first word of the last row.
    if (p) {
        EXPECT_EQ(pclose(p), 0) << name << ": " << (rows.empty() ? "" : rows.back()[0]);
    }
    std::remove(path.c_str());
    return rows;
}

// The sfnt checksum: big-endian 32-bit words added modulo 2^32, a short last word filled up with
// zero bytes. A tail of 01 02 03 counts as 0x01020300.
uint32_t sfnt_sum(const std::string &f) {
    uint32_t sum = 0;
    for (size_t i = 0; i < f.size(); i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; k++) w = w << 8 | (i + k < f.size() ? (unsigned char)f[i + k] : 0);
        sum += w;
    }
    return sum;
}

}  // namespace

TEST(Subset, TrueTypeKeepsGlyphIdsAndComponents) {
    struct Case {
        const char *path;
        int long_loca;
    } cases[] = {{"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0},
                 {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1}};
    for (const Case &c : cases) {
        std::string font = slurp(c.path);
        if (font.empty()) GTEST_SKIP() << c.path << " is missing";
        TtfFont fo;
        ASSERT_TRUE(ttf_open(u(font), font.size(), &fo));
        Bits keep;
        std::set<uint32_t> wanted;
        for (uint32_t cp : {U'H', U'i', U'\u00c1', U'\u00e9'}) {  // Á and é are composites
            int g = ttf_unicode_to_gid(&fo, cp);
            ASSERT_GT(g, 0);
            keep.set((uint32_t)g);
            wanted.insert((uint32_t)g);
        }
        int kept;
        std::string sub = subset_of(ttf_subset, font, keep, &kept);
        ASSERT_GT(kept, 4) << c.path;  // the components too
        EXPECT_LT(sub.size(), font.size() / 4);
        // The adjustment is chosen as 0xB1B0AFBA minus the sum of the file with that field zero,
        // so summing the finished file gives the constant. A byte altered after the adjustment was
        // computed would show here.
        EXPECT_EQ(sfnt_sum(sub), 0xB1B0AFBAu);  // head's checkSumAdjustment
        uint32_t head_off, head_len;
        ASSERT_TRUE(ttf_find_table(u(sub), sub.size(), "head", &head_off, &head_len));
        // Byte 51 is the low byte of indexToLocFormat, 0 for short and 1 for long offsets; the
        // subset has to keep the format of its source.
        EXPECT_EQ((unsigned char)sub[head_off + 51], c.long_loca);
        TtfFont so;
        ASSERT_TRUE(ttf_open(u(sub), sub.size(), &so));
        TtfInfo a, b;
        ASSERT_TRUE(ttf_info(&fo, &a));
        ASSERT_TRUE(ttf_info(&so, &b));
        EXPECT_EQ(a.num_glyphs, b.num_glyphs);
        EXPECT_STREQ(a.family, b.family);
        EXPECT_EQ(ttf_unicode_to_gid(&so, U'\u00c1'), ttf_unicode_to_gid(&fo, U'\u00c1'));
        unsigned char outl[8192];
        EXPECT_EQ(ttf_outline_glyphs(&so, outl), kept);

        auto before = reference("ttf", font, std::to_string(c.long_loca) + "a.ttf");
        auto after = reference("ttf", sub, std::to_string(c.long_loca) + "b.ttf");
        // There is one row per glyph, which lets the row index serve as the glyph id below.
        ASSERT_EQ(before.size(), a.num_glyphs);
        ASSERT_EQ(after.size(), before.size());
        int outlines = 0;
        for (size_t g = 0; g < before.size(); g++) {
            ASSERT_EQ(after[g].size(), 3u);
            EXPECT_EQ(after[g][1], before[g][1]) << "advance of " << g;
            bool has = outl[g >> 3] >> (g & 7) & 1;
            // A requested glyph may lack an outline only if the source has none for it either, as
            // with a blank glyph.
            if (wanted.count((uint32_t)g) || g == 0) {
                EXPECT_TRUE(has || before[g][2] == "-") << g;
            }
            // This also covers glyphs nobody asked for but which came along as components:
            // whatever has an outline must have the original one.
            if (has) {
                EXPECT_EQ(after[g][2], before[g][2]) << "outline of " << g;
                outlines++;
            } else {
                EXPECT_EQ(after[g][2], "-") << g;
            }
        }
        EXPECT_EQ(outlines, kept);
    }
    Bits keep;
    int kept;
    subset_of(ttf_subset, "not a font", keep, &kept);
    EXPECT_EQ(kept, -1);
}

// The subset of a replacement face (CIDs are glyph ids): the same outlines
// and advances, read by fontTools without a warning, and no hinting: no
// instructions in a glyph, no 'cvt ', 'fpgm' or 'prep'.
TEST(Subset, FaceSubsetKeepsOutlinesWithoutHinting) {
    const char *path = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
    std::string font = slurp(path);
    if (font.empty()) GTEST_SKIP() << path << " is missing";
    TtfFont fo;
    ASSERT_TRUE(ttf_open(u(font), font.size(), &fo));
    Bits keep;
    for (uint32_t cp : {U'H', U'g', U'\u00c1', U'\u00e9', U'&'})
        keep.set((uint32_t)ttf_unicode_to_gid(&fo, cp));
    int kept;
    std::string sub = subset_of(ttf_subset_cid, font, keep, &kept);
    ASSERT_GT(kept, 5) << "the components too";
    uint32_t off, len;
    for (const char *tag : {"cvt ", "fpgm", "prep", "cmap", "name"})
        EXPECT_FALSE(ttf_find_table(u(sub), sub.size(), tag, &off, &len)) << tag;
    ASSERT_TRUE(ttf_find_table(u(sub), sub.size(), "glyf", &off, &len));
    uint32_t loff, llen;
    ASSERT_TRUE(ttf_find_table(u(sub), sub.size(), "loca", &loff, &llen));
    // Short offsets (Liberation's): every simple glyph's instructionLength is 0.
    auto rd16 = [&](size_t at) {
        return (unsigned)(unsigned char)sub[at] << 8 | (unsigned char)sub[at + 1];
    };
    int simple = 0;
    // Glyph g needs loca entries g and g + 1, two bytes each. With 4 glyphs the table is 10 bytes
    // long, and g = 3 is the last that fits (2 * 3 + 4 = 10).
    for (uint32_t g = 0; 2 * g + 4 <= llen; g++) {
        // Short loca entries store half the byte offset, hence the doubling.
        uint32_t b = 2 * rd16(loff + 2 * g), e = 2 * rd16(loff + 2 * g + 2);
        if (e <= b) continue;
        // The count is signed: a negative value marks a composite glyph, which has no contour end
        // points to step over.
        int16_t contours = (int16_t)rd16(off + b);
        if (contours < 0) continue;
        // The instruction length follows the 10-byte glyph header and one 16-bit end point per
        // contour; with 2 contours it is at offset 14.
        EXPECT_EQ(rd16(off + b + 10 + 2 * (size_t)contours), 0u) << "glyph " << g;
        simple++;
    }
    // Makes sure the loop really examined glyphs and did not pass by skipping them all.
    EXPECT_GT(simple, 3);
    auto before = reference("ttf", font, "facea.ttf");
    auto after = reference("ttf", sub, "faceb.ttf");
    ASSERT_EQ(after.size(), before.size());
    for (size_t g = 0; g < before.size(); g++) {
        ASSERT_EQ(after[g].size(), 3u) << g;
        if (after[g][2] != "-") {
            EXPECT_EQ(after[g], before[g]) << g;
        }
    }
}

TEST(Subset, OpenTypeCffKeepsGlyphIds) {
    const char *path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    std::string font = slurp(path);
    if (font.empty()) GTEST_SKIP() << path << " is missing";
    Bits keep;
    for (uint32_t g : {2u, 40u, 41u, 300u}) keep.set(g);
    int kept;
    std::string sub = subset_of(cff_subset, font, keep, &kept);
    EXPECT_EQ(kept, 5);  // and .notdef
    EXPECT_LT(sub.size(), font.size() / 2);
    EXPECT_EQ(sfnt_sum(sub), 0xB1B0AFBAu);
    CffFont a, b;
    ASSERT_TRUE(cff_open(u(font), font.size(), &a));
    ASSERT_TRUE(cff_open(u(sub), sub.size(), &b));
    EXPECT_EQ(a.num_glyphs, b.num_glyphs);
    GlyphName na[256], nb[256];
    uint16_t ga[256], gb[256];
    EXPECT_EQ(cff_builtin_encoding(&a, na, ga), cff_builtin_encoding(&b, nb, gb));
    // Codes are compared by glyph name over the full range, so glyphs that lost their outline must
    // still keep their names.
    for (int c = 0; c < 256; c++) EXPECT_EQ(name(na[c]), name(nb[c])) << c;

    auto before = reference("cff", font, "a.otf");
    auto after = reference("cff", sub, "b.otf");
    ASSERT_EQ(before.size(), a.num_glyphs);
    ASSERT_EQ(after.size(), before.size());
    for (size_t g = 0; g < before.size(); g++) {
        ASSERT_EQ(after[g].size(), 3u);
        // Advances are compared only for kept glyphs: in CFF the width is part of the charstring,
        // so emptying a glyph loses it.
        if (g == 0 || keep.has((uint32_t)g)) {
            EXPECT_EQ(after[g], before[g]) << g;
        } else {
            EXPECT_EQ(after[g][2], "-") << g;
        }
    }
}

TEST(Subset, BuiltCffProgramsKeepPrivateSubrsAndFontDicts) {
    // A one-byte charstring integer, valid for -107 to 107: num(-107) is byte 0x20, num(33) is
    // 0xAC.
    auto num = [](int v) { return std::string(1, (char)(v + 139)); };
    for (bool cid : {false, true}) {
        Plan s;
        s.cid = cid;
        // Charset format 0: one 16-bit SID, or CID, for each of glyphs 1 to 3; glyph 0 is implied.
        s.charset = std::string(1, '\0') + be16(cid ? 1 : sid("A")) + be16(cid ? 2 : sid("B")) +
            be16(cid ? 3 : sid("C"));
        // Format 0 with three codes, 0x41 to 0x43 for glyphs 1 to 3. The explicit length is needed
        // because the first byte is NUL.
        if (!cid) s.encoding = std::string("\x00\x03\x41\x42\x43", 5);
        // Each glyph calls a local subroutine for its width; glyph 3 a global one.
        s.charstrings = {"\x0e", num(-107) + "\x0a" + num(1) + "\x16\x0e",
                         num(-106) + "\x0a" + num(2) + "\x16\x0e",
                         num(-107) + "\x1d" + num(3) + "\x16\x0e"};
        // A subroutine pushes a number and returns (0x0b). Subroutine numbers are biased by 107 in
        // so short an index, so -107 calls entry 0 and -106 entry 1. The number pushed becomes the
        // extra operand of hmoveto (0x16), read as the width less nominalWidthX.
        s.gsubrs = {num(33) + "\x0b"};
        // Default width 500 (0x14) and nominal width 100 (0x15). Without CIDs the advances are
        // thus 500, 100 + 11, 100 + 22 and 100 + 33.
        s.privates = {op_int(500) + "\x14" + op_int(100) + "\x15"};
        s.local_subrs = {{num(11) + "\x0b", num(22) + "\x0b"}};
        if (cid) {
            s.privates.push_back(op_int(700) + "\x14" + op_int(200) + "\x15");
            s.local_subrs.push_back({num(44) + "\x0b", num(55) + "\x0b"});
            // Glyphs 0 and 1 use Font DICT 0, glyphs 2 and 3 use DICT 1. Glyph 2 then calls the
            // second DICT's entry 1 and gets 200 + 55 = 255, so mixing up the DICTs or their Subrs
            // changes its advance.
            s.fd_ranges = {{0, 0}, {2, 1}};
        }
        std::string prog = build(s);
        Bits keep;
        keep.set(2);
        keep.set(3);
        int kept;
        std::string sub = subset_of(cff_subset, prog, keep, &kept);
        ASSERT_EQ(kept, 3) << cid;
        CffFont f, o;
        ASSERT_TRUE(cff_open(u(sub), sub.size(), &f));
        ASSERT_TRUE(cff_open(u(prog), prog.size(), &o));
        EXPECT_EQ(f.num_glyphs, 4u);
        EXPECT_EQ(f.cid_keyed, cid);
        // Glyph 1 is included although it was not kept: its charset entry must survive the
        // emptying.
        for (uint32_t g = 0; g < 4; g++) EXPECT_EQ(cff_glyph_sid(&f, g), cff_glyph_sid(&o, g)) << g;
        uint32_t gids[] = {0, 1, 2, 3}, upem;
        double before[4], after[4];
        ASSERT_EQ(cff_advances(u(prog), prog.size(), gids, 4, before, &upem), 4);
        ASSERT_EQ(cff_advances(u(sub), sub.size(), gids, 4, after, &upem), 4);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[1], 500);  // emptied: endchar, the default width
        EXPECT_EQ(after[2], before[2]);
        EXPECT_EQ(after[3], before[3]);
        // Checks the source program against the widths worked out by hand; otherwise equal but
        // wrong advances before and after would pass.
        EXPECT_EQ(before[2], cid ? 200 + 55 : 100 + 22);
        if (!cid) {
            GlyphName na[256], nb[256];
            uint16_t ga[256], gb[256];
            EXPECT_EQ(cff_builtin_encoding(&f, nb, gb), cff_builtin_encoding(&o, na, ga));
            EXPECT_EQ(name(nb[0x43]), "C");
        } else {
            unsigned char a[8192], b[8192];
            EXPECT_EQ(cff_cid_set(&f, b), cff_cid_set(&o, a));
            EXPECT_EQ(memcmp(a, b, sizeof a), 0);
        }
        // Every truncation of the program fails cleanly.
        for (size_t n = 0; n < prog.size(); n++) {
            // The result is not compared; what counts is that the call returns for each length
            // from 0 up and leaves a Buf that can be freed.
            Buf out;
            buf_init(&out);
            cff_subset(u(prog), n, keep.b, &out);
            buf_free(&out);
        }
    }
}

// The same glyph set and name must give the same tag, while changing either one must change it.
TEST(Subset, TagFollowsTheGlyphSetAndTheFont) {
    Bits a, b;
    a.set(3);
    a.set(70);
    b.set(3);
    char ta[8], ta2[8], tb[8], tn[8];
    subset_tag(a.b, "Helvetica", 9, ta);
    subset_tag(a.b, "Helvetica", 9, ta2);
    subset_tag(b.b, "Helvetica", 9, tb);
    subset_tag(a.b, "Times-Roman", 11, tn);
    EXPECT_STREQ(ta, ta2);
    EXPECT_STRNE(ta, tb);
    EXPECT_STRNE(ta, tn);
    for (const char *t : {ta, tb, tn}) {
        // Six capitals and a plus sign, which with the terminator fill the 8-byte arrays exactly.
        ASSERT_EQ(strlen(t), 7u);
        for (int i = 0; i < 6; i++) EXPECT_TRUE(t[i] >= 'A' && t[i] <= 'Z') << t;
        EXPECT_EQ(t[6], '+');
    }
}
