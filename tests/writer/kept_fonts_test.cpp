// Fonts whose programs are embedded are kept and made valid as carried: one
// small document per kind of program (Type 1, CFF, OpenType CFF, TrueType),
// each a subset by its name without /CharSet (or with a wrong one), with a
// /Widths entry that differs from the program's advance and a code that
// shows no glyph of the program; the TrueType one symbolic with a cmap of
// three subtables. Composite fonts' CIDSets are in
// cidfont_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font/cff.h"
#include "font/cff_widths.h"
#include "pdfa.h"
#include "support/cff_build.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

std::string file_or_empty(const std::string &path) {
    return fx::file_exists(path) ? fx::read_file(path) : "";
}

uint32_t rd32(const std::string &s, size_t at) {
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
        (uint32_t)(unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
}

// The 'CFF ' table of an OpenType program: a bare CFF program.
std::string cff_table(const std::string &otf) {
    if (otf.size() < 12) return "";
    uint32_t n = (uint32_t)(unsigned char)otf[4] << 8 | (unsigned char)otf[5];
    for (uint32_t i = 0; i < n && 12 + 16 * (i + 1) <= otf.size(); i++) {
        size_t rec = 12 + 16 * i;
        if (otf.compare(rec, 4, "CFF ") == 0) return otf.substr(rd32(otf, rec + 8), rd32(otf, rec + 12));
    }
    return "";
}

struct Kind {
    const char *what;
    const char *subtype;  // of the font
    const char *file;     // the descriptor's key for the program
    std::string file_dict;
    std::string program;
    bool charset;  // a Type 1 subset: its descriptor needs /CharSet
    int flags;     // the descriptor's
    // What C's /Widths entry, 721 (one unit under the advance 722 of Nimbus
    // Sans, 1.17 under Liberation Sans'), becomes: one unit off from an
    // OpenType hmtx advance is within the unit; from a charstring width
    // (which validators scale by 0.001 in floating point and find a little
    // over one) the bare CFF program's glyph takes the entry's advance, and
    // the Type 1 program's entry comes a hundredth of a unit nearer.
    double c_width;
};

// Codes A and B, and 127, which StandardEncoding (the Type 1 and CFF
// fonts') leaves out and no cmap of the symbolic TrueType font maps: the
// program has no glyph for it. /Widths gives A 100 (the program: 667), B
// its own 667 and C 721; 127 advances 500.
// How the descriptor is written: an object of its own, one whose /FontName
// is an indirect object (as VTeX writes it), or within the font dictionary
// (as BaKoMa TeX writes it).
enum Layout { kOwnObject, kNameRef, kInline };

std::string doc(const Kind &k, const std::string &descriptor_extra,
                const std::string &content = "BT /F1 20 Tf 10 40 Td (AB\\177) Tj ET",
                Layout layout = kOwnObject) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /F1 5 0 R >> >>", content);
    std::string widths = "100 667 721";
    for (int c = 68; c < 127; c++) widths += " 0";
    widths += " 500";
    std::string desc = std::string("<< /Type /FontDescriptor /FontName ") +
        (layout == kNameRef ? "8 0 R " : "/ABCDEF+NimbusSans-Regular ") + "/Flags " +
        std::to_string(k.flags) + " /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 730 " +
        "/Descent -220 /CapHeight 730 /StemV 80 /" + k.file + " 7 0 R" + descriptor_extra + " >>";
    b.obj(5, std::string("<< /Type /Font /Subtype /") + k.subtype +
                 " /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 /LastChar 127 /Widths [" +
                 widths + "] /FontDescriptor " + (layout == kInline ? desc : "6 0 R") + " >>");
    if (layout != kInline) b.obj(6, desc);
    b.stream(7, k.program, k.file_dict);
    if (layout == kNameRef) b.obj(8, "/ABCDEF+NimbusSans-Regular");
    return b.finish();
}

// The number of subtables of a TrueType program's cmap, -1 when it has none.
int cmap_subtables(const std::string &ttf) {
    if (ttf.size() < 12) return -1;
    uint32_t n = (uint32_t)(unsigned char)ttf[4] << 8 | (unsigned char)ttf[5];
    for (uint32_t i = 0; i < n && 12 + 16 * (i + 1) <= ttf.size(); i++) {
        size_t rec = 12 + 16 * i;
        if (ttf.compare(rec, 4, "cmap") != 0) continue;
        size_t at = rd32(ttf, rec + 8);
        if (at + 4 > ttf.size()) return -1;
        return (unsigned char)ttf[at + 2] << 8 | (unsigned char)ttf[at + 3];
    }
    return -1;
}

// The first three /Widths entries of a font dictionary, -1 for those it
// lacks.
std::vector<double> first_widths(const std::string &font) {
    size_t at = font.find("/Widths [");
    std::vector<double> w(3, -1);
    if (at != std::string::npos) sscanf(font.c_str() + at + 9, "%lf %lf %lf", &w[0], &w[1], &w[2]);
    return w;
}

}  // namespace

TEST(KeptFonts, EachKindKeptAndMadeValid) {
    const std::string urw = "/usr/share/fonts/";
    const std::string t1 = file_or_empty(urw + "type1/urw-base35/NimbusSans-Regular.t1");
    const std::string otf = file_or_empty(urw + "opentype/urw-base35/NimbusSans-Regular.otf");
    const std::string ttf = file_or_empty(urw + "truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(t1.empty() || otf.empty()) << "fonts-urw-base35 is not installed";
    ASSERT_FALSE(ttf.empty()) << "fonts-liberation is not installed";
    const std::string cff = cff_table(otf);
    ASSERT_FALSE(cff.empty());
    const Kind kinds[] = {
        {"Type 1", "Type1", "FontFile",
         "/Length1 " + std::to_string(t1.size()) + " /Length2 0 /Length3 0", t1, true, 32, 721.01},
        {"CFF", "Type1", "FontFile3", "/Subtype /Type1C", cff, true, 32, 721},
        {"OpenType CFF", "Type1", "FontFile3", "/Subtype /OpenType", otf, false, 32, 721},
        // Liberation Sans in the place of Nimbus Sans: its A and B are as
        // wide (1366 of 2048 units); symbolic, its codes are read in its
        // (1,0) cmap.
        {"TrueType", "TrueType", "FontFile2", "/Length1 " + std::to_string(ttf.size()), ttf,
         false, 4, 722.168},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        // The descriptor without /CharSet or with a wrong one, in each
        // layout.
        struct Variant {
            const char *charset;
            Layout layout;
        };
        for (const Variant &v : {Variant{"", kOwnObject}, Variant{" /CharSet (/A)", kOwnObject},
                                 Variant{"", kNameRef}, Variant{"", kInline},
                                 Variant{" /CharSet (/A)", kInline}}) {
            if ((v.charset[0] || v.layout == kNameRef) && !k.charset) continue;
            SCOPED_TRACE(std::string(v.charset) + " layout " + std::to_string(v.layout));
            for (int part : {1, 2}) {
                SCOPED_TRACE(part);
                std::string pdf =
                    doc(k, v.charset, "BT /F1 20 Tf 10 40 Td (AB\\177) Tj ET", v.layout);
                wu::Converted c = wu::convert_keep("kept", pdf, part);
                ASSERT_EQ(c.rc, 1) << c.err;
                int64_t form = wu::page_form(c.f, 0);
                int64_t font = wu::ref_of(wu::dict(c.f, form), "F1");
                std::string fd = wu::dict(c.f, font);
                // Kept: the font's own dictionary and program, not the
                // embedded font.
                ASSERT_TRUE(has(fd, "/BaseFont /ABCDEF+NimbusSans-Regular")) << fd;
                std::string desc = v.layout == kInline
                    ? fd.substr(fd.find("/FontDescriptor <<"))
                    : wu::dict(c.f, wu::ref_of(fd, "FontDescriptor"));
                EXPECT_GT(wu::ref_of(desc, k.file), 0) << desc;
                // A takes the program's advance; B keeps its own entry.
                std::vector<double> w = first_widths(fd);
                EXPECT_NEAR(w[0], 667, 1) << fd;
                EXPECT_EQ(w[1], 667) << fd;
                EXPECT_NEAR(w[2], k.c_width, 0.0005) << fd;
                if (k.file_dict == "/Subtype /Type1C") {
                    int64_t prog = wu::ref_of(desc, k.file);
                    std::string data = wu::data(c.f, prog);
                    EXPECT_TRUE(has(wu::dict(c.f, prog), "/Subtype /Type1C"));
                    CffFont cf;
                    ASSERT_TRUE(cff_open((const unsigned char *)data.data(), data.size(), &cf));
                    uint32_t gids[2] = {(uint32_t)cff_glyph_by_name(&cf, "C", 1),
                                        (uint32_t)cff_glyph_by_name(&cf, "A", 1)};
                    double adv[2];
                    uint32_t upem = 0;
                    cff_advances((const unsigned char *)data.data(), data.size(), gids, 2, adv,
                                 &upem);
                    EXPECT_EQ(adv[0], 721) << "C takes its entry's advance";
                    EXPECT_EQ(adv[1], 667) << "A keeps its own";
                }
                // Code 127 is taken out, its advance kept by a number.
                EXPECT_EQ(wu::data(c.f, form), "BT /F1 20 Tf 10 40 Td [(AB) -500] TJ ET");
                // A Type 1 subset's descriptor names the program's glyphs.
                if (k.charset) {
                    EXPECT_TRUE(has(desc, "/CharSet (/")) << desc;
                    EXPECT_TRUE(has(desc, "/B/") || has(desc, "/B)")) << desc;
                    EXPECT_EQ(desc.find("/CharSet"), desc.rfind("/CharSet")) << desc;
                }
                // A symbolic TrueType program keeps its (1,0) cmap alone,
                // which the codes are read in (PDF/A-1: exactly one).
                if (k.file == std::string("FontFile2")) {
                    int64_t prog = wu::ref_of(desc, k.file);
                    std::string pd = wu::dict(c.f, prog), data = wu::data(c.f, prog);
                    EXPECT_EQ(cmap_subtables(data), 1) << pd;
                    EXPECT_TRUE(has(pd, "/Length1 " + std::to_string(data.size()))) << pd;
                }
                if (part != 2 || !fx::have_tool("pdftotext")) continue;
                std::string text;
                fx::run("pdftotext -q '" + c.path + "' - | tr -d ' \\n\\f'", &text);
                EXPECT_EQ(text, "AB");
            }
        }
    }
}

// Each code still shows the glyph it showed: a kept font's content keeps its
// strings where no code of them lacks a glyph, whatever the font's widths,
// and the page renders as the input's did, its program's cmap cut to the
// subtable the codes are read in.
TEST(KeptFonts, ContentWithoutMissingGlyphsUnchanged) {
    const std::string ttf =
        file_or_empty("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(ttf.empty()) << "fonts-liberation is not installed";
    Kind k{"TrueType", "TrueType", "FontFile2", "/Length1 " + std::to_string(ttf.size()), ttf,
           false, 4, 722.168};
    std::string pdf = doc(k, "", "BT /F1 20 Tf 10 40 Td [(AB) 10 (BA)] TJ ET");
    // A as wide as its glyph (the same number of bytes: the offsets stay).
    pdf.replace(pdf.find("/Widths [100 "), 13, "/Widths [667 ");
    wu::Converted c = wu::convert_keep("kept-unchanged", pdf);
    ASSERT_EQ(c.rc, 1) << c.err;
    EXPECT_EQ(wu::data(c.f, wu::page_form(c.f, 0)), "BT /F1 20 Tf 10 40 Td [(AB) 10 (BA)] TJ ET");
    if (!fx::have_tool("pdftoppm")) return;
    std::string in = fx::write_temp("kept-unchanged-in.pdf", pdf), a, b;
    fx::run("pdftoppm -r 72 -gray '" + in + "' | md5sum", &a);
    fx::run("pdftoppm -r 72 -gray '" + c.path + "' | md5sum", &b);
    EXPECT_EQ(a, b);
}

// A CFF program's built-in encoding may give code 0 a glyph, which readers
// that take code 0 for no code (fontTools) show as .notdef: a font without
// /Encoding gets one that names it, and shows code 0 as before; a font with
// its own /Encoding keeps it.
TEST(KeptFonts, CffCodeZeroNamedByTheDictionary) {
    cffb::Plan pl;
    pl.strings = {"minus", "infinity"};
    pl.charset = std::string(1, '\0') + cffb::be16(391) + cffb::be16(392);
    pl.encoding = std::string("\x00\x02\x00\x01", 4);  // glyph 1: code 0, glyph 2: code 1
    std::string w500 = "\x1c" + cffb::be16(500) + "\x0e";
    pl.charstrings = {w500, w500, w500};
    const std::string cff = cffb::build(pl);
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        fx::PdfBuilder b;
        wu::one_page(b, "<< /Font << /F1 5 0 R >> >>", "BT /F1 20 Tf 10 40 Td <0001> Tj ET");
        b.obj(5, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /CMSY7 ") +
                     (own ? "/Encoding << /Differences [1 /infinity] >> " : "") +
                     "/FirstChar 0 /LastChar 1 /Widths [500 500] /FontDescriptor 6 0 R >>");
        b.obj(6, "<< /Type /FontDescriptor /FontName /CMSY7 /Flags 4 /FontBBox [0 0 500 500] "
                 "/ItalicAngle 0 /Ascent 500 /Descent 0 /CapHeight 500 /StemV 80 "
                 "/FontFile3 7 0 R >>");
        b.stream(7, cff, "/Subtype /Type1C");
        wu::Converted c = wu::convert_keep("kept-code0", b.finish());
        ASSERT_EQ(c.rc, 1) << c.err;
        int64_t form = wu::page_form(c.f, 0);
        std::string fd = wu::dict(c.f, wu::ref_of(wu::dict(c.f, form), "F1"));
        ASSERT_TRUE(has(fd, "/BaseFont /CMSY7")) << fd;
        EXPECT_EQ(has(fd, "/Encoding << /Differences [0 /minus] >>"), !own) << fd;
        EXPECT_EQ(fd.find("/Encoding"), fd.rfind("/Encoding")) << fd;
        EXPECT_EQ(wu::data(c.f, form), "BT /F1 20 Tf 10 40 Td <0001> Tj ET");
    }
}

// WinAnsiEncoding names code 173 hyphen, which some validators take for
// sfthyphen, a glyph Type 1 programs seldom hold: an encoding over
// WinAnsiEncoding that leaves 173 to it says hyphen itself.
TEST(KeptFonts, WinAnsiCode173NamedHyphen) {
    const std::string t1 = file_or_empty("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    ASSERT_FALSE(t1.empty()) << "fonts-urw-base35 is not installed";
    const std::string wa = "<< /BaseEncoding /WinAnsiEncoding /Differences [";
    struct Row {
        std::string encoding, want;  // want: "" when the font keeps its own
    } rows[] = {
        {"/WinAnsiEncoding", wa + "173 /hyphen] >>"},
        {wa + "2 /fi] >>", wa + "2 /fi 173 /hyphen] >>"},
        {"<< /BaseEncoding /WinAnsiEncoding >>", wa + "173 /hyphen] >>"},
        {wa + "172 /A /hyphen] >>", ""},
        {"/MacRomanEncoding", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.encoding);
        fx::PdfBuilder b;
        wu::one_page(b, "<< /Font << /F1 5 0 R >> >>", "BT /F1 20 Tf 10 40 Td (\\255) Tj ET");
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding " +
                     r.encoding + " /FirstChar 173 /LastChar 173 /Widths [333] /FontDescriptor 6 0 R >>");
        b.obj(6, "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 "
                 "/FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 730 /Descent -220 "
                 "/CapHeight 730 /StemV 80 /FontFile 7 0 R >>");
        b.stream(7, t1, "/Length1 " + std::to_string(t1.size()) + " /Length2 0 /Length3 0");
        wu::Converted c = wu::convert_keep("kept-173", b.finish());
        ASSERT_EQ(c.rc, 1) << c.err;
        int64_t form = wu::page_form(c.f, 0);
        std::string fd = wu::dict(c.f, wu::ref_of(wu::dict(c.f, form), "F1"));
        EXPECT_TRUE(has(fd, "/Encoding " + (r.want.empty() ? r.encoding : r.want))) << fd;
        EXPECT_EQ(wu::data(c.f, form), "BT /F1 20 Tf 10 40 Td (\\255) Tj ET");
    }
}

// A CFF charset that gives a glyph a SID past the String INDEX (Acrobat's
// subsets do) names nothing: the kept program's glyph takes a standard
// string no encoding names, and the subset's /CharSet names it.
TEST(KeptFonts, CffCharsetNamingNothingMended) {
    cffb::Plan pl;
    pl.strings = {"alpha"};
    pl.charset = std::string(1, '\0') + cffb::be16(391) + cffb::be16(461);
    pl.encoding = std::string("\x00\x02\x61\x62", 4);
    std::string w500 = "\x1c" + cffb::be16(500) + "\x0e";
    pl.charstrings = {w500, w500, w500};
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /F1 5 0 R >> >>", "BT /F1 20 Tf 10 40 Td (a) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Greek /FirstChar 97 /LastChar 97 "
             "/Widths [500] /FontDescriptor 6 0 R >>");
    b.obj(6, "<< /Type /FontDescriptor /FontName /ABCDEF+Greek /Flags 4 /FontBBox [0 0 500 500] "
             "/ItalicAngle 0 /Ascent 500 /Descent 0 /CapHeight 500 /StemV 80 /FontFile3 7 0 R >>");
    b.stream(7, cffb::build(pl), "/Subtype /Type1C");
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        wu::Converted c = wu::convert_keep("kept-charset", b.finish(), part);
        ASSERT_EQ(c.rc, 1) << c.err;
        int64_t form = wu::page_form(c.f, 0);
        std::string fd = wu::dict(c.f, wu::ref_of(wu::dict(c.f, form), "F1"));
        std::string desc = wu::dict(c.f, wu::ref_of(fd, "FontDescriptor"));
        EXPECT_TRUE(has(desc, "/CharSet (/alpha/001.000)")) << desc;
        std::string prog = wu::data(c.f, wu::ref_of(desc, "FontFile3"));
        CffFont cf;
        ASSERT_TRUE(cff_open((const unsigned char *)prog.data(), prog.size(), &cf));
        EXPECT_EQ(cffb::name(cff_sid_name(&cf, cff_glyph_sid(&cf, 2))), "001.000");
        EXPECT_EQ(cff_glyph_by_name(&cf, "alpha", 5), 1);
        EXPECT_EQ(wu::data(c.f, form), "BT /F1 20 Tf 10 40 Td (a) Tj ET");
    }
}
