// Carried composite fonts: a CIDFontType2 font without /CIDToGIDMap gets
// /Identity, and in part 1 the descriptor of a subset gets a /CIDSet of
// the CIDs its program holds (in place of its own where that differs);
// part 2 leaves a descriptor's /CIDSet out. The program is the compiled-in Liberation
// Sans (681 glyphs, all with outlines but glyphs 1 to 3: .null, the
// carriage return and the space, which it holds all the same).
#include <gtest/gtest.h>

#include <string>

#include "data/embedded.h"
#include "support/cff_build.h"
#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

struct Font {
    const char *what;
    const char *name;        // /BaseFont and /FontName
    const char *map;         // the /CIDToGIDMap entry, "" for none
    const char *descriptor;  // more of the descriptor
    bool readable;           // the program is the font, not junk
};

// A Type 0 font whose descendant (6) shows "A a" with the descriptor 7, the
// program 8 and, when the font names it, the CIDToGIDMap 9: CID 0 to glyph
// 0, 1 to A (36), 2 to the space (3), 3 to a (68), 4 to glyph 0. Without a
// map the CIDs are the glyphs. w: a /W in place of the one that agrees with
// the program; cff: a CID-keyed CFF program in place of Liberation Sans
// (the descendant a CIDFontType0); cmap: an embedded CMap program (object
// 11) in place of /Identity-H. With a simple font: the resources name first
// a TrueType font (13, with the descriptor 14) over the same program, which
// the output keeps.
std::string cid_doc(const Font &f, const std::string &w = "", const std::string &cff = "",
                    const std::string &cmap = "", bool simple = false) {
    fx::PdfBuilder b;
    bool map = f.map[0] != 0;
    wu::one_page(
        b, simple ? "<< /Font << /F1 13 0 R /F0 5 0 R >> >>" : "<< /Font << /F0 5 0 R >> >>",
        std::string(simple ? "BT /F1 12 Tf 10 150 Td (Aa) Tj ET " : "") +
            "BT /F0 24 Tf 10 100 Td " + (map ? "<000100020003>" : "<002400030044>") + " Tj ET");
    if (simple) {
        // A is 667 wide, a 556; the codes between are not shown.
        std::string widths = "667";
        for (int c = 66; c < 97; c++) widths += " 0";
        b.obj(13,
              "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 65 "
              "/LastChar 97 /Widths [" +
                  widths + " 556] /Encoding /WinAnsiEncoding /FontDescriptor 14 0 R >>");
        b.obj(14,
              "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-1000 "
              "-500 2000 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 1409 /StemV "
              "80 /FontFile2 8 0 R >>");
    }
    b.obj(5,
          std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + f.name +
              " /Encoding " + (cmap.empty() ? "/Identity-H" : "11 0 R") +
              " /DescendantFonts [6 0 R] >>");
    b.obj(6,
          std::string("<< /Type /Font /Subtype /CIDFontType") + (cff.empty() ? "2" : "0") +
              " /BaseFont /" + f.name +
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 7 0 R /DW 1000 /W " +
              (!w.empty() ? w + " " : map ? "[1 [667 278 556]] " : "[3 [278] 36 [667] 68 [556]] ") +
              f.map + " >>");
    b.obj(7,
          std::string("<< /Type /FontDescriptor /FontName /") + f.name +
              " /Flags 32 /FontBBox [-1000 -500 2000 1000] /ItalicAngle 0 /Ascent 905 "
              "/Descent -212 /CapHeight 1409 /StemV 80 /FontFile" + (cff.empty() ? "2" : "3") +
              " 8 0 R " + f.descriptor + " >>");
    std::string program = f.readable
        ? std::string((const char *)g_font_liberation_sans, g_font_liberation_sans_len)
        : std::string("not a TrueType program");
    if (cff.empty())
        b.flate_stream(8, program, "/Length1 " + std::to_string(program.size()));
    else
        b.flate_stream(8, cff, "/Subtype /CIDFontType0C");
    b.stream(9, std::string("\0\0\0\x24\0\x03\0\x44\0\0", 10));
    b.stream(10, "\x80");
    if (!cmap.empty()) b.stream(11, cmap);
    return b.finish();
}

// The data of the stream that /CIDSet of the descriptor names, or "none".
std::string cidset_of(const wu::OutFile &f) {
    int64_t d = wu::object_with(f, "/Type /FontDescriptor /FontName /ABCDEF+");
    if (!d) d = wu::object_with(f, "/FontName /LiberationSans ");
    std::string t = wu::dict(f, d);
    size_t at = t.find("/CIDSet ");
    if (at == std::string::npos) return "none";
    return wu::data(f, std::stoll(t.substr(at + 8)));
}

TEST(CarriedCidFonts, CidToGidMapAndPartOneCidSet) {
    // Under /Identity, every glyph the program holds: CIDs 0 to 680, in 86
    // bytes, the spaces (glyphs 1 to 3, without outlines) among them; under
    // the map, CIDs 0 to 3 (CID 2 is glyph 3, a space; CID 4 maps to 0).
    const std::string identity = "identity";
    struct Row {
        Font font;
        std::string part1, part2;  // the CIDSet's data, or "none"
    } rows[] = {
        {{"subset with a map", "ABCDEF+LiberationSans", "/CIDToGIDMap 9 0 R", "", true},
         std::string("\xF0", 1),
         "none"},
        {{"subset without a map", "ABCDEF+LiberationSans", "", "", true}, identity, "none"},
        {{"not a subset", "LiberationSans", "", "", true}, "none", "none"},
        {{"program unreadable", "ABCDEF+LiberationSans", "", "", false}, "none", "none"},
        // A set that names CID 0 alone, as a producer writes for the CIDs
        // its text uses: part 1 writes the program's, part 2 leaves it out.
        {{"CIDSet wrong", "ABCDEF+LiberationSans", "", "/CIDSet 10 0 R", true}, identity, "none"},
        {{"CIDSet wrong, not a subset", "LiberationSans", "", "/CIDSet 10 0 R", true},
         identity,
         "none"},
        {{"CIDSet wrong, program unreadable", "ABCDEF+LiberationSans", "", "/CIDSet 10 0 R", false},
         "\x80",
         "none"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.font.what);
        for (int part : {1, 2}) {
            SCOPED_TRACE(part);
            wu::Converted c = wu::convert_keep("cidfont", cid_doc(r.font), part);
            ASSERT_EQ(c.rc, 1) << c.err;
            std::string font =
                wu::dict(c.f,
                         wu::object_with(
                             c.f, "/Subtype /CIDFontType2 /BaseFont /" + std::string(r.font.name)));
            EXPECT_TRUE(has(font, r.font.map[0] ? "/CIDToGIDMap " : "/CIDToGIDMap /Identity"))
                << font;
            EXPECT_EQ(font.find("/CIDToGIDMap"), font.rfind("/CIDToGIDMap")) << font;
            std::string got = cidset_of(c.f), want = part == 1 ? r.part1 : r.part2;
            if (want != identity) {
                EXPECT_EQ(got, want);
                continue;
            }
            ASSERT_EQ(got.size(), 86u);
            EXPECT_EQ((unsigned char)got[0], 0xFF);
            EXPECT_EQ((unsigned char)got[85], 0x80) << "CID 680 is the last";
        }
    }
}

// A kept simple font that the resources name first takes its number after
// those of the objects found inside the carried ones: the CID font's
// descriptor is found by its number all the same, and gets its CIDSet.
TEST(CarriedCidFonts, PartOneCidSetBesideAKeptSimpleFont) {
    Font f{"subset", "ABCDEF+LiberationSans", "", "", true};
    wu::Converted c = wu::convert_keep("cidfont-simple", cid_doc(f, "", "", "", true), 1);
    ASSERT_EQ(c.rc, 1) << c.err;
    int64_t simple = wu::object_with(c.f, "/Subtype /TrueType /BaseFont /LiberationSans");
    ASSERT_GT(simple, 0) << "the simple font is kept";
    std::string got = cidset_of(c.f);
    ASSERT_EQ(got.size(), 86u);
    EXPECT_EQ((unsigned char)got[0], 0xFF);
}

// The /W array of a CIDFont dictionary's text.
std::string w_of(const std::string &font) {
    size_t at = font.find("/W [");
    if (at == std::string::npos) return "none";
    int depth = 0;
    for (size_t i = at + 3; i < font.size(); i++) {
        depth += font[i] == '[' ? 1 : font[i] == ']' ? -1 : 0;
        if (depth == 0) return font.substr(at + 3, i - at - 2);
    }
    return "unclosed";
}

// A CID-keyed CFF program: glyph 0 .notdef, glyph 1 CID 5 (advance 500),
// glyph 2 CID 9 (advance 700), one Font DICT with an empty Private DICT.
std::string cid_cff() {
    cffb::Plan p;
    p.cid = true;
    p.glyphs = 3;
    p.charset = std::string(1, '\0') + cffb::be16(5) + cffb::be16(9);
    auto width = [](int w) { return std::string("\x1c") + cffb::be16((uint32_t)w) + "\x0e"; };
    p.charstrings = {width(250), width(500), width(700)};
    p.privates = {""};
    p.fd_ranges = {{0, 0}};
    return cffb::build(p);
}

// /W takes the program's advances where it disagrees with them by more
// than a unit (WeasyPrint writes 0 for glyphs it places by other means),
// through the CIDToGIDMap or the CFF charset; a range with such a CID is
// written out as a list; a charstring width one unit off comes a hundredth
// of a unit nearer (validators find it a little over one). Liberation Sans:
// the space (3) 277.832, A and B (36, 37) 666.992, a (68) 556.152.
TEST(CarriedCidFonts, WidthsTakeTheProgramsAdvances) {
    struct Row {
        const char *what;
        const char *map;
        std::string cff, w, want;
    } rows[] = {
        {"TrueType, /Identity", "", "", "[3 [0] 36 [100 0] 68 [556]]",
         "[3 [277.8320] 36 [666.9920 666.9920] 68 [556]]"},
        {"TrueType, a range", "", "", "[3 3 0 36 37 667]", "[3 [277.8320] 36 37 667]"},
        // CID 1 is A, 2 the space, 4 glyph 0 (.notdef: left alone).
        {"TrueType, through the map", "/CIDToGIDMap 9 0 R", "", "[1 [667 0 556 50]]",
         "[1 [667 277.8320 556 50]]"},
        {"TrueType, widths that agree", "", "", "[3 [278] 36 36 667]", "[3 [278] 36 36 667]"},
        {"CFF", "", cid_cff(), "[5 [100] 9 9 699]", "[5 [500] 9 [699.0100]]"},
        {"CFF, a range over CIDs it lacks", "", cid_cff(), "[5 9 100]",
         "[5 [500 100 100 100 700]]"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        for (int part : {1, 2}) {
            SCOPED_TRACE(part);
            Font f{r.what, "ABCDEF+LiberationSans", r.map, "", true};
            wu::Converted c = wu::convert_keep("cidfont-widths", cid_doc(f, r.w, r.cff), part);
            ASSERT_EQ(c.rc, 1) << c.err;
            std::string font = wu::dict(
                c.f, wu::object_with(c.f, "/Subtype /CIDFontType" +
                                              std::string(r.cff.empty() ? "2" : "0") +
                                              " /BaseFont /ABCDEF+"));
            EXPECT_EQ(w_of(font), r.want) << font;
        }
    }
}

// An embedded CMap that maps every two-byte code to the CID of its value
// (FOP's, whose stream dictionary has no /CIDSystemInfo) is named
// /Identity-H; any other CMap stays.
TEST(CarriedCidFonts, IdentityCMapNamed) {
    auto cmap = [](const std::string &body) {
        return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
               "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Identity) def "
               "/Supplement 0 def end def /CMapName /fop-ucs-H def " +
            body + " endcmap CMapName currentdict /CMap defineresource pop end end";
    };
    const std::string space = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
    struct Row {
        const char *what;
        std::string program;
        bool identity;
    } rows[] = {
        {"one range", cmap(space + "1 begincidrange <0000> <FFFF> 0 endcidrange"), true},
        {"ranges and a single CID",
         cmap(space + "2 begincidrange <0100> <FFFF> 256 <0000> <00FE> 0 endcidrange "
                      "1 begincidchar <00FF> 255 endcidchar"),
         true},
        {"a code left out",
         cmap(space + "1 begincidrange <0000> <FFFE> 0 endcidrange"), false},
        {"CIDs offset", cmap(space + "1 begincidrange <0000> <FFFF> 1 endcidrange"), false},
        {"vertical",
         cmap("/WMode 1 def " + space + "1 begincidrange <0000> <FFFF> 0 endcidrange"), false},
        {"one-byte codes",
         cmap("1 begincodespacerange <00> <FF> endcodespacerange "
              "1 begincidrange <00> <FF> 0 endcidrange"),
         false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Font f{r.what, "ABCDEF+LiberationSans", "", "", true};
        wu::Converted c = wu::convert_keep("cidfont-cmap", cid_doc(f, "", "", r.program));
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string font = wu::dict(c.f, wu::object_with(c.f, "/Subtype /Type0 /BaseFont /ABCDEF+"));
        EXPECT_EQ(has(font, "/Encoding /Identity-H"), r.identity) << font;
        EXPECT_EQ(wu::ref_of(font, "Encoding") > 0, !r.identity) << font;
    }
}

// PDFBox Preflight finds nothing wrong with the carried fonts.
TEST(CarriedCidFonts, PartOneFontsPassPreflight) {
    if (!fx::have_preflight()) GTEST_SKIP() << "PDFBox Preflight is not installed";
    for (const char *map : {"/CIDToGIDMap 9 0 R", ""}) {
        SCOPED_TRACE(map);
        Font f{"subset", "ABCDEF+LiberationSans", map, "", true};
        wu::Converted c = wu::convert_keep("cidfont-preflight", cid_doc(f), 1);
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string out;
        fx::preflight_a1b(c.path, &out);
        EXPECT_FALSE(has(out, "\n3.1")) << out;
        EXPECT_TRUE(has(out, "is a valid PDF/A-1b file")) << out;
    }
}

}  // namespace
