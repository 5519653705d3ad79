// Content rewriting: text of simple fonts re-encoded into glyph indices of the
// embedded font, everything else copied unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "font/fontinfo.h"
#include "font/fontmap.h"
#include "content/rewrite.h"
#include "font/showable.h"
#include "font/ttf.h"

namespace {

using std::string;

// A string literal with its NUL bytes.
#define S(x) std::string(x, sizeof(x) - 1)

// The embedded font's glyph for a character, through its cmap.
int gid(uint32_t ch) { return ttf_unicode_to_gid(&embedded_font()->ttf, ch); }

// The two bytes of a glyph index as written raw into a literal string.
string g2(int g) { return string(1, char(g >> 8)) + char(g & 0xFF); }
// Glyphs of ASCII text (none of whose glyph bytes needs an escape).
string glyphs(const string &text) {
    string s;
    for (unsigned char ch : text) {
        int g = gid(ch);
        EXPECT_GE(g, 0);
        for (int b : {g >> 8, g & 0xFF})
            EXPECT_TRUE(b != '(' && b != ')' && b != '\\' && b != '\r') << ch;
        s += g2(g);
    }
    return s;
}
string lit(const string &text) { return "(" + glyphs(text) + ")"; }
// A glyph index as four hexadecimal digits.
string hex4(int g) {
    static const char *d = "0123456789ABCDEF";
    string s;
    for (int sh = 12; sh >= 0; sh -= 4) s += d[(g >> sh) & 15];
    return s;
}
string hexg(const string &text) {
    string s = "<";
    for (unsigned char ch : text) s += hex4(gid(ch));
    return s + ">";
}

class Rewrite : public ::testing::Test {
protected:
    void SetUp() override {
        all = (FaceGlyphs *)calloc(1, sizeof(FaceGlyphs));
        use = &all->of[0];
        add_res("F1", 10);    // WinAnsi simple font
        add_res("F2", 11);    // MacRoman simple font
        add_res("T0", 12);    // Type 0
        add_res("T3", 13);    // Type 3
        add_res("NI", 14);    // no FontInfo for it
        add_res("F1.0", 10);  // names with a point, as some producers write them
        infos = {{10, kFontSimple, kEncWinAnsi, 0, nullptr, 0, 0},
                 {11, kFontSimple, kEncMacRoman, 0, nullptr, 0, 0},
                 {12, kFontType0, 0, 0, nullptr, 0, 0},
                 {13, kFontType3, 0, 0, nullptr, 0, 0}};
    }
    void TearDown() override { free(all); }
    bool used(int g) const { return glyph_use_has(use, (uint32_t)g); }
    void add_res(const char *name, int64_t obj) {
        FontRes r;
        memset(&r, 0, sizeof r);
        strcpy(r.name, name);
        r.obj = obj;
        res.push_back(r);
    }
    string run(const string &in, int64_t *len_out = nullptr) {
        FontResList fl = {res.data(), (int32_t)res.size(), (int32_t)res.size()};
        int64_t len = -7;
        unsigned char *out = rewrite_content((const unsigned char *)in.data(), (int64_t)in.size(),
                                             &fl, infos.data(), (int32_t)infos.size(), all, &len);
        EXPECT_NE(out, nullptr);
        if (!out) return "<null>";
        EXPECT_EQ(out[len], 0);  // NUL-terminated
        string s((const char *)out, (size_t)len);
        free(out);
        if (len_out) *len_out = len;
        return s;
    }
    std::vector<FontRes> res;
    std::vector<FontInfo> infos;
    FaceGlyphs *all = nullptr;  // the glyphs the runs show, as a conversion's
    GlyphUse *use = nullptr;    // the embedded font's of them
};

}  // namespace

TEST_F(Rewrite, LiteralStringInSimpleFont) {
    string out = run("BT /F1 12 Tf 100 700 Td (Hi) Tj ET");
    EXPECT_EQ(out, "BT /F1 12 Tf 100 700 Td " + lit("Hi") + " Tj ET");
    EXPECT_TRUE(used(gid('H')));
    EXPECT_TRUE(used(gid('i')));
    EXPECT_EQ(use->uni[gid('H')], (uint32_t)'H');
    EXPECT_EQ(run("BT /F1 9.5 Tf (Hi) Tj ET"), "BT /F1 9.5 Tf " + lit("Hi") + " Tj ET");
    EXPECT_EQ(run("/F1 .5 Tf (Hi) Tj"), "/F1 .5 Tf " + lit("Hi") + " Tj");
    // A size run into the operator is one token, no size: nothing is selected.
    EXPECT_EQ(run("/F1 12Tf (Hi) Tj"), "/F1 12Tf (Hi) Tj");
    // The string closing at the very last byte is written once.
    EXPECT_EQ(run("/F1 1 Tf (Hi)"), "/F1 1 Tf " + lit("Hi"));
}

TEST_F(Rewrite, FontSelection) {
    struct {
        const char *in;
        string out;
    } cases[] = {
        // A negative size mirrors the text: the font is selected all the same.
        {"/F1 -12 Tf (Hi) Tj", "/F1 -12 Tf " + lit("Hi") + " Tj"},
        // Not recognised as a selection: the current font (none) stays.
        {"/F1 12 Tfx (Hi) Tj", "/F1 12 Tfx (Hi) Tj"},
        {"/F1 1.2.3 Tf (Hi) Tj", "/F1 1.2.3 Tf (Hi) Tj"},
        {"(Hi) Tj", "(Hi) Tj"},
        // Tf without a size leaves the font as it was.
        {"/F1 12 Tf /F9 Tf (Hi) Tj", "/F1 12 Tf /F9 Tf " + lit("Hi") + " Tj"},
        // Names not in the list, a prefix of a listed name, or a resource
        // without a FontInfo clear the current font.
        {"/F1 12 Tf /F9 12 Tf (Hi) Tj", "/F1 12 Tf /F9 12 Tf (Hi) Tj"},
        {"/F1 12 Tf /F10 12 Tf (Hi) Tj", "/F1 12 Tf /F10 12 Tf (Hi) Tj"},
        {"/F1 12 Tf /NI 12 Tf (Hi) Tj", "/F1 12 Tf /NI 12 Tf (Hi) Tj"},
        // A name runs over every regular byte: /F1.0 is its own resource,
        // and /F1.x is none.
        {"/F1.0 12 Tf (Hi) Tj", "/F1.0 12 Tf " + lit("Hi") + " Tj"},
        {"/F1.x 12 Tf (Hi) Tj", "/F1.x 12 Tf (Hi) Tj"},
        // BT, ET, q and Q do not reset it.
        {"BT /F1 12 Tf ET q BT (Hi) Tj ET Q", "BT /F1 12 Tf ET q BT " + lit("Hi") + " Tj ET Q"},
        // Switching between the two encodings: 0x8E is Z-caron in WinAnsi, e-acute in MacRoman.
        {"/F2 12 Tf (\x8E) Tj /F1 12 Tf (\x8E) Tj",
         "/F2 12 Tf (" + g2(gid(0xE9)) + ") Tj /F1 12 Tf (" + g2(gid(0x17D)) + ") Tj"},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
}

TEST_F(Rewrite, TextInArraysAndHexStrings) {
    struct {
        const char *in;
        string out;
    } cases[] = {
        {"/F1 1 Tf [(Hi) -250 (there)] TJ",
         "/F1 1 Tf [" + lit("Hi") + " -250 " + lit("there") + "] TJ"},
        // Operators and names inside an array are its elements (poppler),
        // or end it and act (MuPDF, in a text object): they are left out,
        // and a Q or Tf among them selects nothing.
        {"/F1 1 Tf [<48> 5 (i) /N [(x)] 1 0 R] TJ",
         "/F1 1 Tf [" + hexg("H") + " 5 " + lit("i") + "  [" + lit("x") + "] 1 0 ] TJ"},
        {"/F2 1 Tf q /F1 1 Tf [ Q /F2 1 Tf ] pop (\x8E) Tj",
         "/F2 1 Tf q /F1 1 Tf [   1  ] pop (" + g2(gid(0x17D)) + ") Tj"},
        {"/F1 1 Tf <4869> Tj", "/F1 1 Tf " + hexg("Hi") + " Tj"},
        {"/F1 1 Tf <48 6\n9\t> Tj", "/F1 1 Tf " + hexg("Hi") + " Tj"},
        {"/F1 1 Tf <4a6b> Tj", "/F1 1 Tf " + hexg("Jk") + " Tj"},
        {"/F1 1 Tf <486> Tj", "/F1 1 Tf " + hexg("H`") + " Tj"},  // odd digit: 6 -> 0x60
        {"/F1 1 Tf <> Tj", "/F1 1 Tf <> Tj"},
        // An array holding a string with a bracket ends at its own "]".
        {"/F1 1 Tf [(a]) 3] TJ (b) Tj", "/F1 1 Tf [" + lit("a]") + " 3] TJ " + lit("b") + " Tj"},
        // Unterminated strings run to the end of the content.
        {"/F1 1 Tf (Hi", "/F1 1 Tf (" + glyphs("Hi")},
        {"/F1 1 Tf <48", "/F1 1 Tf <" + hexg("H").substr(1, 4)},
        {"/F1 1 Tf [(Hi", "/F1 1 Tf [(" + glyphs("Hi")},
        {"/F1 1 Tf (H\\", "/F1 1 Tf (" + glyphs("H")},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
}

// Type 0 text is in the font's own two-byte codes, Type 3 text in its own
// glyph procedures: neither is touched, nor is text under no font.
TEST_F(Rewrite, OtherFontsKeepTheirText) {
    for (const char *sel : {"/T0 12 Tf ", "/T3 12 Tf ", "/NI 12 Tf ", ""}) {
        string in = string(sel) + "(Hi) Tj [(a) 5 <0041>] TJ <0102> Tj";
        EXPECT_EQ(run(in), in) << sel;
    }
    for (int g = 0; g < 65536; g++) ASSERT_FALSE(used(g));
}

TEST_F(Rewrite, UndefinedCodesShowTheWhiteSquare) {
    // 0x81 has no character in WinAnsi: U+25A1 in both bytes, so the glyphs
    // after it keep their alignment, and never glyph 0.
    const int square = gid(0x25A1);
    ASSERT_GT(square, 0);
    EXPECT_EQ(run("/F1 1 Tf (\x81H) Tj"), "/F1 1 Tf (" + g2(square) + glyphs("H") + ") Tj");
    EXPECT_FALSE(used(0));
    EXPECT_EQ(use->uni[square], 0x25A1u);
    EXPECT_EQ(run("/F1 1 Tf (\\201) Tj <81> Tj"),
              "/F1 1 Tf (" + g2(square) + ") Tj <" + hex4(square) + "> Tj");
}

TEST_F(Rewrite, EscapesInLiteralStrings) {
    struct {
        const char *in;
        string out_inner;  // between the parentheses
    } cases[] = {
        {"(a\\101b)", glyphs("aAb")},
        {"(a\\1b)", glyphs("a") + g2(gid(0x25A1)) + glyphs("b")},  // code 1: no glyph in the font
        {"(\\0612)", glyphs("12")},                                // at most three octal digits
        {"(\\501)", glyphs("A")},                                  // value modulo 256
        {"(x\\qa)", glyphs("xqa")},  // unknown escape: the backslash is ignored
        {"(a\\\nb)", glyphs("a") + "\\\n" + glyphs("b")},  // line continuation
        {"(a\\\r\nb)", glyphs("a") + "\\\r\n" + glyphs("b")},
        {"(a\\\rb)", glyphs("a") + "\\\r\n" + glyphs("b")},
        {"(\\t\\n)", g2(gid(0x25A1)) + g2(gid(0x25A1))},
        // Glyph bytes equal to "(", ")" or "\" are escaped: E is glyph 0x28,
        // F 0x29, y 0x5C; "*" is glyph 13, a CR, which would read back as LF.
        {"(EFy*)", S("\0\\(\0\\)\0\\\\\0\\r")},
        {"(\\(\\)\\\\)", glyphs("()\\")},
        {"(a(b)c)", glyphs("a(b)c")},
        // An end of line inside a string is one line feed (code 10, no glyph).
        {"(a\r\nb)", glyphs("a") + g2(gid(0x25A1)) + glyphs("b")},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(string("/F1 1 Tf ") + c.in + " Tj"), "/F1 1 Tf (" + c.out_inner + ") Tj")
            << c.in;
}

// A selection or string inside a string, comment or dictionary is not one.
TEST_F(Rewrite, StringsCommentsAndDictionariesAreSkippedWhole) {
    struct {
        const char *in;
        string out;
    } cases[] = {
        {"(a(b)/F1 12 Tf) Tj (Hi) Tj", "(a(b)/F1 12 Tf) Tj (Hi) Tj"},
        {"(a\\)/F1 12 Tf) Tj (Hi) Tj", "(a\\)/F1 12 Tf) Tj (Hi) Tj"},
        {"% /F1 12 Tf (not a string\n(Hi) Tj", "% /F1 12 Tf (not a string\n(Hi) Tj"},
        {"/F1 1 Tf % (not a string\r(Hi) Tj", "/F1 1 Tf % (not a string\r" + lit("Hi") + " Tj"},
        {"/F1 1 Tf /Span << /ActualText (Hi) /A <48> /D << /E (x) >> >> BDC (Hi) Tj EMC",
         "/F1 1 Tf /Span << /ActualText (Hi) /A <48> /D << /E (x) >> >> BDC " + lit("Hi") +
             " Tj EMC"},
        {"/F1 1 Tf /P << /S (>>) /H <41>>> BDC (i) Tj",
         "/F1 1 Tf /P << /S (>>) /H <41>>> BDC " + lit("i") + " Tj"},
        {"/F1 1 Tf << /Open (x", "/F1 1 Tf << /Open (x"},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
}

// Content streams hold no indirect references: reference-like text and the
// operands of RG stay as they are.
TEST_F(Rewrite, NumbersAreNeverRenumbered) {
    const char *in = "/X 5 0 R 5 R 5 0 RG 1 0 0 RG [5 0] << /A 5 0 R >> 5 0";
    EXPECT_EQ(run(in), in);
}

TEST_F(Rewrite, ColourSpaceNamesStay) {
    const char *in =
        "/DeviceRGB cs 1 0 0 sc /DeviceCMYK CS 0 0 0 1 SC /DeviceGray cs /DeviceRGBX cs";
    EXPECT_EQ(run(in), in);
}

// The data of an inline image is binary: nothing in it is a string, an array
// or a reference, and its parameters (an indexed lookup string) are not text.
TEST_F(Rewrite, InlineImageDataCopiedUnchanged) {
    string data = S("(<[\x00\xFF 5 0 R xEIy EIx\n)");
    string in =
        "BT /F1 12 Tf (A) Tj ET q BI /W 8 /H 1 /CS /G /BPC 8 ID " + data + " EI Q BT (A) Tj ET";
    string want = "BT /F1 12 Tf " + lit("A") + " Tj ET q BI /W 8 /H 1 /CS /G /BPC 8 ID " + data +
        " EI Q BT " + lit("A") + " Tj ET";
    EXPECT_EQ(run(in), want);

    string idx =
        S("/F1 1 Tf BI /W 1 /H 1 /CS [/I /RGB 1 (\x01\x02\x03\x04\x05\x06)] /BPC 8 ID \0 EI");
    EXPECT_EQ(run(idx + " (A) Tj"), idx + " " + lit("A") + " Tj");
    string idx2 = "/F1 1 Tf BI /CS [/I /RGB 0 <4142>] ID \n\x01\nEI";
    EXPECT_EQ(run(idx2), idx2);

    // The EI may end the content, or be followed by a delimiter.
    EXPECT_EQ(run("/F1 1 Tf BI ID ((( EI"), "/F1 1 Tf BI ID ((( EI");
    EXPECT_EQ(run("/F1 1 Tf BI ID (( EI(A) Tj"), "/F1 1 Tf BI ID (( EI" + lit("A") + " Tj");
    // Without its EI the image runs to the end.
    EXPECT_EQ(run("/F1 1 Tf BI ID (A) Tj"), "/F1 1 Tf BI ID (A) Tj");
    // An ID after a delimiter is not recognised; its EI still ends the parameters.
    EXPECT_EQ(run("/F1 1 Tf BI /D [0 1]ID \nzz\nEI (A) Tj"),
              "/F1 1 Tf BI /D [0 1]ID \nzz\nEI " + lit("A") + " Tj");
    // IDX and xID are not the operator.
    EXPECT_EQ(run("/F1 1 Tf IDX (A) xID (A)"), "/F1 1 Tf IDX " + lit("A") + " xID " + lit("A"));
}

// The scan that decides whether a font is kept notes the codes that the
// content shows in each simple font with a map, and reads the content as the
// rewriting does: which font a string is shown in, and which strings are text.
TEST_F(Rewrite, ScanNotesTheCodesShownInEachFont) {
    FontMap *map1 = (FontMap *)calloc(1, sizeof(FontMap));
    FontMap *map2 = (FontMap *)calloc(1, sizeof(FontMap));
    ASSERT_TRUE(map1 && map2);
    infos[0].map = map1;  // F1 and F1.0
    infos[1].map = map2;  // F2
    struct {
        const char *in;
        const char *f1, *f2;  // the codes noted in each, in order
    } cases[] = {
        {"BT /F1 12 Tf (AB) Tj /F2 9 Tf [(C) -5 <4445>] TJ ET", "AB", "CDE"},
        {"/F1.0 1 Tf (A) ' 1 2 (B) \" (\\103\\\\) Tj", "ABC\\", ""},
        // q and Q save and restore the font; Tf needs a name and a number.
        {"/F1 9 Tf q /F2 9 Tf (A) Tj Q (B) Tj", "B", "A"},
        {"/F1 9 Tf /F2 Tf (A) Tj /T0 9 Tf (B) Tj Q (C) Tj", "A", ""},
        // Runs of regular bytes that are no number are operators: they end
        // the operands.
        {"/F1 1.2.3 Tf (A) Tj /F1 - Tf (B) Tj /F1 9Tf (C) Tj /F1 -.5 Tf(D)Tj", "D", ""},
        {"/F1 +5 Tf (A) Tj /F2 5. Tf (B) Tj /F1 5 x Tf (C) Tj", "A", "BC"},
        // Names and numbers inside arrays are no operands; operators in them
        // still act, but a Tf counts only with its name and number right
        // before it, as readers take it. Dictionaries hide everything,
        // strings included.
        {"/F1 [/F2 9] Tf (A) Tj [/F1 9 Tf] (B) Tj", "", ""},
        {"/F1 9 Tf [/F2 9 Tf] (A) Tj /F2 9 [Tf] (B) Tj", "AB", ""},
        {"/F1 9 << /F2 3 Tf (A) >> Tf (B) Tj /P <</S (C)>> BDC (D) Tj", "", ""},
        {"/F1 9 Tf (A) Tj /F2 9 /X Tf (B) Tj /F2 9 (x) Tf (C) Tj /F2 % c\n 9 Tf (D) Tj", "ABCx",
         "D"},
        {"/F1 9 Tf <</A <</B (C)>> >> (D) Tj >> (E) Tj", "DE", ""},
        // Comments, inline image data and the strings' own bytes hide
        // operators and strings.
        {"/F1 9 Tf % /F2 9 Tf (A) Tj\r(B) Tj %\n(C)", "BC", ""},
        {"/F1 9 Tf BI /W 1 /CS [/I /RGB 0 (A)] ID ((( /F2 9 Tf EI (B) Tj", "B", ""},
        {"/F1 9 Tf BI ID \n/F2 9 Tf (A) EI(B)", "B", ""},
        {"/F1 9 Tf (A (/F2 9 Tf) \\) /F2 9 Tf) Tj (B)", "A (/F29Tf)B", ""},
        // Stray delimiters are passed over.
        {"/F1 9 Tf ) > { } (A) /F2 1 Tf ]]] <41> >>> (B)", "A", "AB"},
        // Unterminated strings run to the end.
        {"/F1 9 Tf (AB", "AB", ""},
        {"/F1 9 Tf <414", "A@", ""},
    };
    for (auto &c : cases) {
        memset(map1->shown, 0, sizeof map1->shown);
        memset(map2->shown, 0, sizeof map2->shown);
        FontResList fl = {res.data(), (int32_t)res.size(), (int32_t)res.size()};
        content_note_shown((const unsigned char *)c.in, (int64_t)strlen(c.in), &fl, infos.data(),
                           (int32_t)infos.size());
        for (int f = 0; f < 2; f++) {
            const unsigned char *shown = (f ? map2 : map1)->shown;
            string want, got;
            for (const char *p = f ? c.f2 : c.f1; *p; p++) want += *p;
            for (int code = 0; code < 256; code++)
                if (shown[code >> 3] >> (code & 7) & 1) got += (char)code;
            std::sort(want.begin(), want.end());
            want.erase(std::unique(want.begin(), want.end()), want.end());
            EXPECT_EQ(got, want) << c.in << " font " << (f ? "F2" : "F1");
        }
    }
    infos[0].map = infos[1].map = nullptr;
    free(map1);
    free(map2);
}

TEST_F(Rewrite, EmptyAndUntouchedContent) {
    int64_t len = -1;
    EXPECT_EQ(run("", &len), "");
    EXPECT_EQ(len, 0);
    string in = "q 1 0 0 1 0 0 cm /Im0 Do Q < > / /1 ] ) <";
    EXPECT_EQ(run(in), in);

    // Without font list or FontInfo array, text stays.
    const string t = "/F1 1 Tf (Hi) Tj";
    int64_t n = -1;
    unsigned char *out = rewrite_content((const unsigned char *)t.data(), (int64_t)t.size(),
                                         nullptr, nullptr, 0, all, &n);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(string((const char *)out, (size_t)n), t);
    free(out);
}

// Content larger than the first output block grows the buffer.
TEST_F(Rewrite, LargeContent) {
    string in = "BT /F1 10 Tf\n";
    string want = in;
    for (int i = 0; i < 60000; i++) {
        in += "[(Hello) -20 (World)] TJ 5 0 R\n";
        want += "[" + lit("Hello") + " -20 " + lit("World") + "] TJ 5 0 R\n";
    }
    int64_t len = 0;
    string out = run(in, &len);
    EXPECT_GT(len, 1 << 20);
    EXPECT_TRUE(out == want);
}
