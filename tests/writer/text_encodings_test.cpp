// Text keeps its characters: one small document per way a simple font
// says what its codes stand for, converted, with the glyphs the output
// shows and what pdftotext reads back from it; and the fonts that are kept
// with their programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "data/faces_data.h"
#include "font/faces.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "pdfa.h"
#include "reader/lexer.h"
#include "support/cff_build.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

using namespace std::string_literals;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

std::string be16(uint32_t v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

int gid(uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); }

std::string file_or_empty(const std::string &path) {
    return fx::file_exists(path) ? fx::read_file(path) : "";
}

// A CFF program (a /FontFile3 of subtype /Type1C) whose encoding gives
// codes 0x61 and 0x62 the glyphs its charset names alpha and beta.
std::string symbol_cff() {
    cffb::Plan p;
    p.strings = {"alpha", "beta"};
    p.glyphs = 3;
    p.charset = std::string(1, '\0') + cffb::be16(391) + cffb::be16(392);
    p.encoding = std::string("\x00\x02\x61\x62", 4);
    return cffb::build(p);
}

// A symbolic TrueType program: its (3,0) cmap maps codes 0x61 and 0x62
// (as F061, F062) to glyphs 1 and 2, which its post table names alpha and
// beta.
std::string symbolic_ttf() {
    std::string cmap4 = be16(4) + be16(32) + be16(0) + be16(4) + be16(4) + be16(1) + be16(0) +
        be16(0xF062) + be16(0xFFFF) + be16(0) + be16(0xF061) + be16(0xFFFF) +
        be16((uint32_t)(1 - 0xF061) & 0xFFFF) + be16(1) + be16(0) + be16(0);
    std::string cmap = be16(0) + be16(1) + be16(3) + be16(0) + be32(12) + cmap4;
    std::string post = be32(0x00020000) + std::string(28, '\0') + be16(3) + be16(0) + be16(258) +
        be16(259) +
        "\x05"
        "alpha"
        "\x04"
        "beta";
    std::string maxp = be32(0x00005000) + be16(3);
    std::string head = std::string(18, '\0') + be16(1000) + std::string(34, '\0');
    std::vector<std::pair<std::string, std::string>> tables = {
        {"cmap", cmap}, {"head", head}, {"maxp", maxp}, {"post", post}};
    std::string dir =
        be32(0x00010000) + be16((uint32_t)tables.size()) + be16(0) + be16(0) + be16(0);
    uint32_t off = 12 + 16 * (uint32_t)tables.size();
    std::string data;
    for (auto &[tag, t] : tables) {
        dir += tag + be32(0) + be32(off + (uint32_t)data.size()) + be32((uint32_t)t.size());
        data += t;
        while (data.size() % 4) data += '\0';
    }
    return dir + data;
}

struct EncodingCase {
    const char *name;
    std::string font;                                      // object 5
    std::vector<std::pair<int64_t, std::string>> objects;  // plain objects
    std::vector<std::pair<int64_t, std::string>> streams;  // data, dictionary extra
    std::string codes;                                     // hex string shown in /F1
    std::vector<uint32_t> glyph_chars;                     // what the output's glyphs show
    std::string read_back;                                 // pdftotext, UTF-8
    std::string program;    // a font program the case needs (empty: skip the case)
    std::string tounicode;  // object 8, when the case has one
    int face = FACE_SANS;   // the face that shows the font
};

std::string doc_of(const EncodingCase &c) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>");
    b.stream(4, "BT /F1 14 Tf 10 40 Td <" + c.codes + "> Tj ET");
    b.obj(5, c.font);
    for (auto &[n, body] : c.objects) b.obj(n, body);
    for (auto &[n, extra] : c.streams) b.stream(n, n == 8 ? c.tounicode : c.program, extra);
    return b.finish();
}

std::string tounicode(const std::string &entries) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n" +
        entries + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

std::string descriptor(const std::string &name, int flags, const std::string &file) {
    return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
        " /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
        "/StemV 80" +
        (file.empty() ? "" : " " + file) + " >>";
}

class TextEncodings : public ::testing::Test {};

}  // namespace

TEST_F(TextEncodings, EachSourceOfACodesCharacters) {
    const std::string urw = "/usr/share/fonts/";
    const std::string symbol_t1 = file_or_empty(urw + "type1/urw-base35/StandardSymbolsPS.t1");
    const std::string cff = symbol_cff();
    const std::string any_ttf =
        file_or_empty(urw + "truetype/liberation/LiberationSerif-Regular.ttf");
    const std::string cmap = tounicode(
        "3 beginbfchar <01> <0048> <02> <00E9> <03> <00660069> endbfchar\n"
        "1 beginbfrange <04> <05> [<03B1> <0436>] endbfrange");
    const EncodingCase cases[] = {
        // LibreOffice's subsets: codes 1, 2, 3 ... in the order the glyphs
        // first appear, named by the ToUnicode map alone; a code standing
        // for two characters shows both (the program left out: the font is
        // redirected, to the serif face its name gives).
        {"tounicode_codes_from_one",
         "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSerif /FirstChar 1 "
         "/LastChar 5 /Widths [722 444 556 500 700] /FontDescriptor 6 0 R /ToUnicode 8 0 R >>",
         {{6, descriptor("ABCDEF+LiberationSerif", 32, "")}},
         {{8, ""}},
         "0102030405",
         {'H', 0xE9, 'f', 'i', 0x3B1, 0x436},
         "Héfiαж",
         any_ttf,
         cmap,
         FACE_SERIF},
        // TeX fonts: /Differences with TeX glyph names over the built-in
        // encoding; ff has no glyph of its own and is shown as f f, and the
        // fi glyph reads back as its letters, as the input's does.
        {"differences_with_tex_names",
         "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 11 /LastChar 123 "
         "/Encoding << /Type /Encoding /Differences [11 /ff /fi 16 /dotlessi 39 /quoteright 123 "
         "/endash] >> >>",
         {},
         {},
         "0B0C10277B",
         {'f', 'f', 0xFB01, 0x131, 0x2019, 0x2013},
         "fffiı’–",
         "-",
         ""},
        {"winansi_encoding",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         {},
         {},
         "809396",
         {0x20AC, 0x201C, 0x2013},
         "€“–",
         "-",
         ""},
        {"macroman_base_encoding",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
         "/MacRomanEncoding >> >>",
         {},
         {},
         "8EA5D0",
         {0xE9, 0x2022, 0x2013},
         "é•–",
         "-",
         ""},
        {"standard_encoding_by_default",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
         {},
         {},
         "27AEB1",
         {0x2019, 0xFB01, 0x2013},
         "’fi–",
         "-",
         "",
         FACE_SERIF},
        // Symbol's own encoding, by /BaseFont, the program not embedded.
        {"builtin_symbol",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
         {},
         {},
         "6162B3",
         {0x3B1, 0x3B2, 0x2265},
         "αβ≥",
         "-",
         "",
         FACE_SYMBOL},
        // The built-in encoding of an embedded Type 1 program, from its
        // clear-text part.
        {"embedded_type1_clear_text",
         "<< /Type /Font /Subtype /Type1 /BaseFont /StandardSymbolsPS /FirstChar 97 /LastChar 98 "
         "/Widths [631 549] /FontDescriptor 6 0 R >>",
         {{6, descriptor("StandardSymbolsPS", 4, "/FontFile 7 0 R")}},
         {{7, "/Length1 " + std::to_string(symbol_t1.size()) + " /Length2 0 /Length3 0"}},
         "6162",
         {0x3B1, 0x3B2},
         "αβ",
         symbol_t1,
         ""},
        // A CFF program's encoding and charset.
        {"embedded_cff",
         "<< /Type /Font /Subtype /Type1 /BaseFont /StandardSymbolsPS /FirstChar 97 /LastChar 98 "
         "/Widths [631 549] /FontDescriptor 6 0 R >>",
         {{6, descriptor("StandardSymbolsPS", 4, "/FontFile3 7 0 R")}},
         {{7, "/Subtype /Type1C"}},
         "6162",
         {0x3B1, 0x3B2},
         "αβ",
         cff,
         ""},
        // A symbolic TrueType program: its (3,0) cmap and post names.
        {"symbolic_truetype",
         "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolicOne /FirstChar 97 /LastChar 98 "
         "/Widths [600 600] /FontDescriptor 6 0 R >>",
         {{6, descriptor("SymbolicOne", 4, "/FontFile2 7 0 R")}},
         {{7, "/Length1 " + std::to_string(symbolic_ttf().size())}},
         "6162",
         {0x3B1, 0x3B2},
         "αβ",
         symbolic_ttf(),
         ""},
    };
    const bool tools = fx::have_tool("pdftotext");
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.program.empty()) {
            ADD_FAILURE() << "the font program this case embeds is not installed";
            continue;
        }
        wu::Converted out = wu::convert_keep(c.name, doc_of(c));
        ASSERT_EQ(out.rc, 1) << out.err;
        // A font with a program that can be read is kept, its codes as they
        // were (the symbolic TrueType program has no outlines to keep);
        // every other one is redirected, and the page's form (object 4)
        // shows the embedded font's glyphs.
        bool embedded = false;
        for (auto &[n, body] : c.objects) embedded |= has(body, "/FontFile");
        const bool kept = embedded && std::string(c.name) != "symbolic_truetype";
        if (kept) {
            EXPECT_EQ(wu::data(out.f, 4), "BT /F1 14 Tf 10 40 Td <" + c.codes + "> Tj ET");
            EXPECT_FALSE(wu::is_embedded_font(out.f, wu::ref_of(wu::dict(out.f, 4), "F1"), 6));
        } else {
            // The Symbol face's cmap maps the codes of its own encoding.
            std::vector<int> want;
            const TtfFont *face = &face_font(c.face)->ttf;
            if (c.face == FACE_SYMBOL)
                for (size_t i = 0; i + 1 < c.codes.size(); i += 2)
                    want.push_back(ttf_unicode_to_gid(face, std::stoul(c.codes.substr(i, 2), 0, 16)));
            else
                for (uint32_t u : c.glyph_chars) want.push_back(ttf_unicode_to_gid(face, u));
            EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, 4)), want) << wu::data(out.f, 4);
            int64_t f1 = wu::ref_of(wu::dict(out.f, 4), "F1");
            EXPECT_TRUE(c.face == FACE_SANS ? wu::is_embedded_font(out.f, f1, 6)
                                            : wu::is_face_font(out.f, f1, face_ps_name(c.face)))
                << wu::dict(out.f, 4);
        }
        if (!tools) continue;
        std::string text;
        fx::run("pdftotext -q '" + out.path + "' - | tr -d ' \\n\\f'", &text);
        EXPECT_EQ(text, c.read_back);
    }
}

// The embedded font shows neither CJK nor a code without any character: a
// font whose program is embedded is carried as it is, its text in its own
// codes; a font without its program is redirected all the same, the white
// square standing in, and marked so that readers still get the character.
TEST_F(TextEncodings, FontsTheEmbeddedFontCannotShow) {
    const std::string ttf =
        file_or_empty("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
    ASSERT_FALSE(ttf.empty()) << "fonts-liberation is not installed";
    // Codes 0x41 and 0x42 show the program's A and B, which the map says
    // stand for 中 and A.
    const std::string cmap = tounicode("2 beginbfchar <41> <4E2D> <42> <0041> endbfchar");
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "not embedded");
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
              "/Resources << /Font << /F1 5 0 R >> >> >>");
        b.stream(4, "BT /F1 14 Tf 10 40 Td <4241> Tj ET");
        b.obj(5,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Mixed /FirstChar 65 /LastChar 66 "
              "/Widths [1000 722] /FontDescriptor 6 0 R /ToUnicode 8 0 R >>");
        b.obj(6, descriptor("ABCDEF+Mixed", 4, embedded ? "/FontFile2 7 0 R" : ""));
        b.stream(7, ttf, "/Length1 " + std::to_string(ttf.size()));
        b.stream(8, cmap);
        wu::Converted out = wu::convert_keep(embedded ? "kept" : "square", b.finish());
        ASSERT_EQ(out.rc, 1) << out.err;
        std::string form = wu::dict(out.f, 4), content = wu::data(out.f, 4);
        if (embedded) {
            // Carried under a number of its own, program and map with it.
            EXPECT_FALSE(wu::is_embedded_font(out.f, wu::ref_of(form, "F1"), 6)) << form;
            EXPECT_EQ(content, "BT /F1 14 Tf 10 40 Td <4241> Tj ET");
            bool program = false;
            for (int64_t k = 1; k < (int64_t)out.f.offsets.size(); k++)
                program |= has(wu::dict(out.f, k), "/FontFile2") &&
                    has(wu::dict(out.f, k), "/FontName /ABCDEF+Mixed");
            EXPECT_TRUE(program);
        } else {
            EXPECT_TRUE(wu::is_embedded_font(out.f, wu::ref_of(form, "F1"), 6)) << form;
            EXPECT_EQ(wu::shown_glyphs(content), (std::vector<int>{gid('A'), gid(0x25A1)}))
                << content;
            // The word reads as its own characters, the square's included.
            EXPECT_TRUE(has(content, "/ActualText<FEFF00414E2D>")) << content;
        }
        for (int g : wu::shown_glyphs(content)) EXPECT_NE(g, 0);
        if (!fx::have_tool("pdftotext")) continue;
        std::string text;
        fx::run("pdftotext -q '" + out.path + "' - | tr -d ' \\n\\f'", &text);
        EXPECT_EQ(text, "A中");
    }
}
