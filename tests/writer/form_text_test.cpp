// Text of forms in fonts the pages name: the font is redirected to the
// embedded font inside the form's resources too, so the form's text must be
// re-encoded like the page's, and its glyphs must reach the embedded font's
// widths and ToUnicode map. Forms whose fonts are not redirected are copied
// as they are; content that cannot be read fails the conversion.
#include <gtest/gtest.h>

#include <string>

#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

using namespace std::string_literals;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

wu::OutFile convert(const std::string &name, const std::string &pdf, std::string *out_path) {
    std::string in = fx::write_temp(name + ".pdf", pdf);
    std::string path = fx::temp_dir() + "/" + name + "-out.pdf";
    EXPECT_EQ(pdfa_convert_2b(in.c_str(), path.c_str()), 1) << pdfa_last_error();
    wu::OutFile f = wu::parse_out(fx::read_file(path));
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(wu::check_refs(f), "");
    EXPECT_EQ(wu::unreferenced(f), "");
    if (out_path) *out_path = path;
    return f;
}

// Whether a "first last width" run of the /W array in the CID font's
// dictionary covers glyph g.
bool has_width(const std::string &cidfont, int g) {
    size_t at = cidfont.find("/W [");
    if (at == std::string::npos) return false;
    const char *p = cidfont.c_str() + at + 4;
    long first, last, width;
    int used;
    while (sscanf(p, "%ld %ld %ld%n", &first, &last, &width, &used) == 3) {
        if (first <= g && g <= last) return true;
        p += used;
    }
    return false;
}

// The output object whose dictionary holds the given text, or 0.
int64_t find_obj(const wu::OutFile &f, const std::string &part) {
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++)
        if (f.offsets[k] >= 0 && has(wu::dict(f, k), part)) return k;
    return 0;
}

// The page shows "Hi" in the Helvetica font 5; the form 6 (compressed, with
// parameters for its filter) shows "Footer" in the same font object and
// draws the form 7, whose indirect resources 8 name that font again.
std::string shared_font_doc() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R >> >> >>");
    b.stream(4, "BT /F1 12 Tf 10 150 Td (Hi) Tj ET /Fm Do");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.flate_stream(
        6, "BT /F1 10 Tf 10 20 Td (Footer) Tj ET /In Do",
        "/DecodeParms << /Predictor 1 >> /Type /XObject /Subtype /Form /BBox [0 0 100 50] "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /In 7 0 R >> >>");
    b.stream(7, "BT /F1 8 Tf 10 5 Td (Inner) Tj ET",
             "/Type /XObject /Subtype /Form /BBox [0 0 100 40] /Resources 8 0 R");
    b.obj(8, "<< /Font << /F1 5 0 R >> >>");
    return b.finish();
}

TEST(FormText, FormsShowingTextInAPageFontAreReEncoded) {
    std::string path;
    wu::OutFile f = convert("shared_font", shared_font_doc(), &path);
    int64_t outer = find_obj(f, "/BBox [0 0 100 50]");
    int64_t inner = find_obj(f, "/BBox [0 0 100 40]");
    ASSERT_GT(outer, 0);
    ASSERT_GT(inner, 0);

    // Written compressed anew: FlateDecode alone, no parameters, and a
    // /Length that delimits the new data. Glyph indices of the embedded font: F 41 (the byte ")",
    // escaped), o 82, t 87, e 72, r 85; I 44, n 81.
    std::string d = wu::dict(f, outer);
    EXPECT_TRUE(has(d, "/Filter /FlateDecode ")) << d;
    EXPECT_FALSE(has(d, "/DecodeParms")) << d;
    EXPECT_FALSE(has(d, "/Predictor")) << d;
    EXPECT_TRUE(has(d, "/Length " + std::to_string(wu::raw_data(f, outer).size()) + " ")) << d;
    EXPECT_TRUE(wu::is_embedded_font(f, wu::ref_of(d, "F1"))) << d;
    EXPECT_EQ(wu::ref_of(d, "In"), inner) << d;
    // Helvetica's F and t are a thousandth wider than the embedded font's
    // widths say: a TJ number before the word's last glyph keeps its extent.
    EXPECT_EQ(wu::data(f, outer),
              "BT /F1 10 Tf 10 20 Td [(\0\\)\0R\0R\0W\0H)-2(\0U)] TJ ET /In Do"s);
    EXPECT_TRUE(
        has(wu::dict(f, inner), "/Length " + std::to_string(wu::raw_data(f, inner).size()) + " "));
    EXPECT_EQ(wu::data(f, inner), "BT /F1 8 Tf 10 5 Td [(\0,\0Q\0Q\0H)-1(\0U)] TJ ET"s);

    // The widths and the ToUnicode map cover the forms' glyphs as well as the
    // page's (H 43, i 76).
    const int64_t font = wu::embedded_font(f);
    std::string w = wu::dict(f, wu::ref_of(wu::dict(f, font), "DescendantFonts ["));
    // A redirected font's group names the widths its face's groups share.
    if (int64_t shared = wu::ref_of(w, "W"); shared > 0) w = "/W " + wu::dict(f, shared);
    for (int g : {41, 43, 44, 72, 76, 81, 82, 85, 87})
        EXPECT_TRUE(has_width(w, g)) << g << " in " << w;
    std::string tu = wu::data(f, wu::ref_of(wu::dict(f, font), "ToUnicode"));
    for (const char *pair : {"<0029> <0046>", "<0052> <006F>", "<0057> <0074>", "<0048> <0065>",
                             "<0055> <0072>", "<002C> <0049>", "<0051> <006E>", "<002B> <0048>"})
        EXPECT_TRUE(has(tu, pair)) << pair << " in " << tu;

    if (!fx::have_tool("qpdf") || !fx::have_tool("pdftotext"))
        GTEST_SKIP() << "qpdf or pdftotext not installed";
    std::string out;
    EXPECT_EQ(fx::run("qpdf --check '" + path + "' 2>&1", &out), 0) << out;
    std::string text;
    fx::run("pdftotext '" + path + "' - 2>/dev/null", &text);
    EXPECT_TRUE(has(text, "Hi")) << text;
    EXPECT_TRUE(has(text, "Footer")) << text;
    EXPECT_TRUE(has(text, "Inner")) << text;
}

// A form whose text is not in a redirected font, or whose data the reader
// cannot decode, keeps its data byte for byte and its filter. (A font that
// only a form names is redirected like the pages' fonts: see FontsEverywhere.)
struct KeptCase {
    const char *name;
    const char *form_font;  // the form's /Font entry
    const char *filter;     // the form's /Filter value
    std::string data;       // the form's stream data as stored
};

TEST(FormText, OtherFormsAreCopiedAsTheyAre) {
    const std::string shown = "BT /T 10 Tf 10 20 Td (a) Tj ET";
    const KeptCase cases[] = {
        {"type3_font_the_page_names", "/T 30 0 R", "/FlateDecode", fx::zlib_compress(shown)},
    };
    for (const KeptCase &c : cases) {
        SCOPED_TRACE(c.name);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources "
              "<< /Font << /F1 5 0 R /T3 30 0 R >> /XObject << /Fm 6 0 R >> >> >>");
        b.stream(4, "BT /F1 12 Tf 10 150 Td (Hi) Tj ET /Fm Do");
        b.obj(5,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        b.stream(6, c.data,
                 std::string("/Filter ") + c.filter +
                     " /Subtype /Form /BBox [0 0 100 50] /Resources << /Font << " + c.form_font +
                     " >> >>");
        b.obj(30,
              "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
              "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 31 0 R >> /Encoding << /Type "
              "/Encoding /Differences [97 /a] >> "
              "/FirstChar 97 /LastChar 97 /Widths [1000] >>");
        b.stream(31, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
        wu::OutFile f = convert(c.name, b.finish(), nullptr);
        int64_t form = find_obj(f, "/BBox [0 0 100 50]");
        ASSERT_GT(form, 0);
        std::string d = wu::dict(f, form);
        EXPECT_TRUE(has(d, "/Length " + std::to_string(c.data.size()) + " /Filter " + c.filter))
            << d;
        EXPECT_EQ(wu::raw_data(f, form), c.data);
    }
}

// Content that cannot be read could not be checked or re-encoded: the
// conversion fails naming it, rather than carry it unread into an output
// that claims PDF/A.
TEST(FormText, ContentThatCannotBeReadFailsTheConversion) {
    const std::string unreadable = "/Filter /JBIG2Decode";
    struct Case {
        const char *name;
        const char *page_res;  // the page's resources
        std::string obj6;      // the form, pattern or glyph procedure
        const char *error;
    } cases[] = {
        {"form", "/XObject << /Fm 6 0 R >>",
         "/Subtype /Form /BBox [0 0 100 50] /Resources << /Font << /F1 5 0 R >> >> " + unreadable,
         "form 6: cannot read content stream"},
        {"form_no_zlib_stream", "/XObject << /Fm 6 0 R >>",
         "/Subtype /Form /BBox [0 0 100 50] /Filter /FlateDecode",
         "form 6: cannot read content stream"},
        {"pattern", "/Pattern << /P 6 0 R >>",
         "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " +
             unreadable,
         "pattern 6: cannot read content stream"},
        {"glyph_procedure", "/Font << /F1 5 0 R /T3 7 0 R >>", unreadable,
         "glyph procedure 6: cannot read content stream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                 "/Resources << /Font << /F1 5 0 R >> " +
                     std::string(c.page_res) + " >> >>");
        b.stream(4, "BT /F1 12 Tf 10 150 Td (Hi) Tj ET");
        b.obj(5,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        b.stream(6, "\x97JB2\x00\x01 data"s, c.obj6);
        b.obj(7,
              "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
              "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 6 0 R >> /Encoding << /Type "
              "/Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] >>");
        std::string in = fx::write_temp(std::string("unread-") + c.name + ".pdf", b.finish());
        std::string out = fx::temp_dir() + "/unread-out.pdf";
        EXPECT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 0);
        EXPECT_STREQ(pdfa_last_error(), c.error);
        EXPECT_FALSE(fx::file_exists(out));
    }
}

}  // namespace
