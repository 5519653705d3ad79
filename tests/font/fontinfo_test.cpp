// Font analysis, the code -> glyph map of simple fonts, the glyph-use
// tables and the font resource list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/embedded.h"
#include "font/fontinfo.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "reader/doc.h"
#include "support/fixture.h"

namespace {

// An object-stream member: the dictionary is the entry's own bytes.
int analyse_text(const std::string &dict, FontInfo *fi, int64_t num = 9) {
    ObjEntry e;
    memset(&e, 0, sizeof e);
    e.num = num;
    e.start = e.dict_start = e.stream_kw = e.data_start = e.data_end = e.endobj = -1;
    e.in_objstm = 1;
    e.data = (const unsigned char *)dict.data();
    e.len = (int64_t)dict.size();
    return analyse_font(nullptr, 0, &e, fi);
}

// The embedded font's glyph for a character, through its cmap.
int glyph_of(uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); }

// Each test has a glyph-use record of its own, as a conversion has.
class CodeGlyphs : public ::testing::Test {
protected:
    void SetUp() override {
        all = (FaceGlyphs *)calloc(1, sizeof(FaceGlyphs));
        use = &all->of[0];
    }
    void TearDown() override { free(all); }
    bool used(int g) const { return glyph_use_has(use, (uint32_t)g); }
    int used_count() const {
        int n = 0;
        for (int g = 0; g < 65536; g++) n += used(g);
        return n;
    }
    FaceGlyphs *all = nullptr;  // per face; the embedded font's is use
    GlyphUse *use = nullptr;
    FontInfo win{1, kFontSimple, kEncWinAnsi, 0, nullptr, 0, 0};
    FontInfo mac{2, kFontSimple, kEncMacRoman, 0, nullptr, 0, 0};
};

}  // namespace

TEST(AnalyseFont, Cases) {
    struct {
        const char *dict;
        int is_font, kind, encoding;
    } cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 1,
         kFontSimple, kEncWinAnsi},
        {"<</Type/Font/Subtype/TrueType/Encoding/MacRomanEncoding>>", 1, kFontSimple, kEncMacRoman},
        {"<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>", 1,
         kFontType0, 0},
        {"<< /Type /Font /Subtype /Type3 /Encoding << /Differences [0 /a] >> >>", 1, kFontType3, 0},
        {"<< /Type /Font /Subtype /MMType1 /BaseFont /X >>", 1, kFontSimple, kEncWinAnsi},
        {"<< /Type /Font /Subtype /TrueType /Encoding 12 0 R >>", 1, kFontSimple, kEncWinAnsi},
        {"<< /Type /Font /Subtype /Type1 /Encoding /StandardEncoding >>", 1, kFontSimple,
         kEncWinAnsi},
        {"<< /Type /Font /Encoding /MacRomanEncoding >>", 1, kFontSimple, kEncMacRoman},
        {"<< /Type /Font /Subtype /OpenType >>", 1, kFontSimple, kEncWinAnsi},
        // The dictionary's own /Subtype and /Encoding decide, not the first
        // ones in its text: nested entries, strings and comments are passed.
        {"<< /Type /Font /DescendantFonts [<< /Subtype /CIDFontType2 >>] /Subtype /Type0 >>", 1,
         kFontType0, 0},
        {"<< /Type /Font /Note (/Subtype /Type3) /Subtype /TrueType >>", 1, kFontSimple,
         kEncWinAnsi},
        {"<< /Type /Font /Note (/Encoding /MacRomanEncoding) /Encoding /WinAnsiEncoding >>", 1,
         kFontSimple, kEncWinAnsi},
        {"<< /Type /Font %/Encoding /MacRomanEncoding\n/Subtype /Type1 >>", 1, kFontSimple,
         kEncWinAnsi},
        {"<< /Type /Font /Encoding /MacRoman#45ncoding >>", 1, kFontSimple, kEncMacRoman},
        // Names that only begin like a subtype or an encoding are other names.
        {"<< /Type /Font /Subtype /Type0X >>", 1, kFontSimple, kEncWinAnsi},
        {"<< /Type /Font /Encoding /MacRomanX >>", 1, kFontSimple, kEncWinAnsi},
        // No /Type: a font subtype at the top level is enough.
        {"<< /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << >> >>", 1, kFontCID, 0},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X >>", 1, kFontCID, 0},
        {"<< /Subtype /Type0 /BaseFont /X >>", 1, kFontType0, 0},
        // Not fonts: a descriptor (a longer name), a form XObject with inline
        // font resources, graphics states with a font entry, an image.
        {"<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 >>", 0, 0, 0},
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 5 0 R >> "
         "/ProcSet [/PDF /Text] >> /Length 4 >>",
         0, 0, 0},
        {"<< /Subtype /Form /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 >> >> >> >>",
         0, 0, 0},
        {"<< /Type /ExtGState /Font [5 0 R 12] /LW 1 >>", 0, 0, 0},
        {"<< /Font [5 0 R 12] /LW 1 >>", 0, 0, 0},
        {"<< /Subtype /Image /Width 1 /Height 1 >>", 0, 0, 0},
        {"<< /Type /Fonts /Subtype /Type1 >>", 0, 0, 0},
        {"<< /S (/Type /Font) /Subtype /Type1X >>", 0, 0, 0},
        {"<< /S (/Type /Font) /Subtype /Type1X %/Type /Font\n>>", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (auto &c : cases) {
        FontInfo fi;
        memset(&fi, 0x5A, sizeof fi);
        EXPECT_EQ(analyse_text(c.dict, &fi, 17), c.is_font) << c.dict;
        EXPECT_EQ(fi.obj, 17) << c.dict;
        EXPECT_EQ(fi.kind, c.kind) << c.dict;
        EXPECT_EQ(fi.encoding, c.encoding) << c.dict;
    }
}

// Objects read from a file: the dictionary ends at the stream keyword, so the
// bytes of a stream (a font program, a form's content) are never examined.
TEST(AnalyseFont, FileObjectsUseTheirDictionaryRange) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .obj(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Font << /F1 4 0 R "
             ">> >> >>")
        .obj(4, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /MacRomanEncoding >>")
        .stream(5, "/Type /Font /Subtype /Type1", "/Length1 27")
        .obj(6, "<< /Subtype /Type3 >>");
    std::string path = fx::write_temp("fontinfo_range.pdf", b.finish());
    Doc doc;
    memset(&doc, 0, sizeof doc);
    ASSERT_EQ(doc_load(path.c_str(), &doc), 0);
    FontInfo fi;
    const ObjEntry *e = doc_find(&doc, 4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(analyse_font(doc.data, doc.len, e, &fi), 1);
    EXPECT_EQ(fi.obj, 4);
    EXPECT_EQ(fi.kind, kFontSimple);
    EXPECT_EQ(fi.encoding, kEncMacRoman);
    ASSERT_NE(e = doc_find(&doc, 5), nullptr);
    EXPECT_EQ(analyse_font(doc.data, doc.len, e, &fi), 0);
    ASSERT_NE(e = doc_find(&doc, 6), nullptr);
    EXPECT_EQ(analyse_font(doc.data, doc.len, e, &fi), 1);
    EXPECT_EQ(fi.kind, kFontType3);
    // An entry without a dictionary.
    ObjEntry none = *e;
    none.dict_start = -1;
    EXPECT_EQ(analyse_font(doc.data, doc.len, &none, &fi), 0);
    doc_free(&doc);
}

TEST_F(CodeGlyphs, WinAnsiCodesMarkGlyphsAndFirstCharacter) {
    const int a = glyph_of('A'), e_acute = glyph_of(0xE9), en_dash = glyph_of(0x2013),
              euro = glyph_of(0x20AC), space = glyph_of(' ');
    ASSERT_GT(a, 0);
    EXPECT_EQ(code_to_gid(&win, 0x41, all), a);
    EXPECT_TRUE(used(a));
    EXPECT_EQ(use->uni[a], 0x41u);
    EXPECT_EQ(code_to_gid(&win, 0xE9, all), e_acute);
    EXPECT_EQ(code_to_gid(&win, 0x96, all), en_dash);
    EXPECT_EQ(use->uni[en_dash], 0x2013u);
    EXPECT_EQ(code_to_gid(&win, 0x80, all), euro);
    // Undefined in WinAnsi: no glyph, nothing recorded.
    for (int c : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(code_to_gid(&win, c, all), -1);
    EXPECT_EQ(used_count(), 4);
    // Space and no-break space share a glyph in the font; the first
    // character recorded stays.
    ASSERT_EQ(glyph_of(0xA0), space);
    EXPECT_EQ(code_to_gid(&win, 0x20, all), space);
    EXPECT_EQ(code_to_gid(&win, 0xA0, all), space);
    EXPECT_EQ(use->uni[space], 0x20u);
}

// A character the embedded font cannot show, or a control code, shows the
// white square: glyph 0 (.notdef) is never referenced.
TEST_F(CodeGlyphs, CharactersWithoutGlyphShowTheWhiteSquare) {
    const int square = glyph_of(0x25A1);
    ASSERT_GT(square, 0);
    for (int c : {0x00, 0x0A, 0x7F}) EXPECT_EQ(code_to_gid(&win, c, all), square) << c;
    EXPECT_FALSE(used(0));
    EXPECT_EQ(use->uni[square], 0x25A1u);
    EXPECT_EQ(used_count(), 1);
}

TEST_F(CodeGlyphs, MacRomanCodes) {
    EXPECT_EQ(code_to_gid(&mac, 0x8E, all), glyph_of(0xE9));    // é
    EXPECT_EQ(code_to_gid(&mac, 0xDB, all), glyph_of(0x20AC));  // €
    // The Apple logo (U+F8FF) is not in the font.
    ASSERT_LE(glyph_of(0xF8FF), 0);
    EXPECT_EQ(code_to_gid(&mac, 0xF0, all), glyph_of(0x25A1));
    for (int c = 0; c < 256; c++) EXPECT_GT(code_to_gid(&mac, c, all), 0) << c;
    EXPECT_EQ(code_to_gid(&mac, 256, all), -1);
    EXPECT_FALSE(used(0));
}

// A pass without a record (no output) shows codes and marks nothing.
TEST_F(CodeGlyphs, WithoutRecordNothingIsMarked) {
    code_to_gid(&win, 0x41, all);
    EXPECT_EQ(code_to_gid(&win, 0x42, nullptr), glyph_of('B'));
    EXPECT_EQ(used_count(), 1);
    EXPECT_FALSE(used(glyph_of('B')));
}

TEST(FontResList, PushGrowsAndChecksNames) {
    FontResList l = {nullptr, 0, 0};
    EXPECT_EQ(fontreslist_push(&l, "F1", 5), 1);
    EXPECT_EQ(l.cap, 16);
    EXPECT_EQ(fontreslist_push(&l, "", 6), 0);
    std::string n63(63, 'a'), n64(64, 'b');
    EXPECT_EQ(fontreslist_push(&l, n63.c_str(), 7), 1);
    EXPECT_EQ(fontreslist_push(&l, n64.c_str(), 8), 0);
    EXPECT_EQ(l.count, 2);
    for (int i = 0; i < 15; i++) EXPECT_EQ(fontreslist_push(&l, "X", 100 + i), 1);
    EXPECT_EQ(l.count, 17);
    EXPECT_EQ(l.cap, 32);
    EXPECT_STREQ(l.items[0].name, "F1");
    EXPECT_EQ(l.items[0].obj, 5);
    EXPECT_EQ(l.items[1].name, n63);
    EXPECT_EQ(l.items[1].obj, 7);
    EXPECT_EQ(l.items[16].obj, 114);
    free(l.items);
}
