// Stream data in the output: page content that needs no change keeps the
// input's encoded bytes, what the conversion changes or decodes is written
// compressed, and the filters PDF/A forbids do not reach the output.
#include <gtest/gtest.h>

#include <string>

#include "pdfa.h"
#include "support/fixture.h"
#include "support/inflate_util.h"
#include "support/writer_util.h"

namespace {

using Result = wu::Converted;

// Each conversion's files under a name of its own.
Result convert(const std::string &pdf, int level = 2) {
    static int n = 0;
    return wu::convert_keep("sd" + std::to_string(n++), pdf, level);
}

bool has(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

const std::string kDrawing = "0 0 m 20 20 l S 1 0 0 RG 5 5 10 10 re f\n";

TEST(StreamData, PageContentCopiedOrCompressed) {
    const std::string z = fx::zlib_compress(kDrawing);
    std::string cut = z.substr(0, z.size() - 6);
    struct Case {
        const char *name;
        std::string dict, data;  // the content stream as the input has it
        int level;
        bool copied;       // the output's bytes are the input's zlib stream
        std::string want;  // what the output's content decodes to
        std::string contents = "4 0 R";  // the page's /Contents
    } cases[] = {
        {"flate, unchanged", "/Filter /FlateDecode", z, 2, true, kDrawing},
        // A /Length that counts the end of line before endstream.
        {"flate with its end of line", "/Filter /FlateDecode", z + "\r\n", 2, true, kDrawing},
        {"flate, one-element array", "/Filter [/FlateDecode]", z, 1, true, kDrawing},
        // /Contents an array of that one stream, direct or an object of its own.
        {"array of the one stream", "/Filter /FlateDecode", z, 2, true, kDrawing, "[4 0 R]"},
        {"array object of the one stream", "/Filter /FlateDecode", z, 1, true, kDrawing, "5 0 R"},
        {"array of the stream twice", "/Filter /FlateDecode", z, 2, false,
         kDrawing + "\n" + kDrawing, "[4 0 R 4 0 R]"},
        {"unfiltered", "", kDrawing, 2, false, kDrawing},
        {"lzw", "/Filter /LZWDecode", fxf::lzw_encode(kDrawing), 2, false, kDrawing},
        {"ascii85 then flate", "/Filter [/ASCII85Decode /FlateDecode]",
         fxf::a85_encode(z) + "~>", 2, false, kDrawing},
        // Damage part-way: what decodes is kept, the damaged stream is not.
        {"flate cut short", "/Filter /FlateDecode", cut, 2, false, ""},
        // The colour pass renames the operand in part 1: changed content.
        {"renamed DeviceCMYK", "/Filter /FlateDecode",
         fx::zlib_compress("/DeviceCMYK cs 1 0 0 0 sc 0 0 9 9 re f"), 1, false,
         "/DefaultCMYK cs 1 0 0 0 sc 0 0 9 9 re f"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + c.contents +
                     " >>");
        b.stream(4, c.data, c.dict);
        b.obj(5, "[4 0 R]");
        Result r = convert(b.finish(), c.level);
        ASSERT_EQ(r.rc, 1) << r.err;
        const std::string form = wu::dict(r.f, wu::page_form(r.f, 0));
        const std::string raw = wu::raw_data(r.f, wu::page_form(r.f, 0));
        // One filter whichever the input had: FlateDecode.
        EXPECT_TRUE(has(form, "/Filter /FlateDecode /Length " + std::to_string(raw.size())))
            << form;
        EXPECT_FALSE(has(form, "LZW") || has(form, "ASCII85") || has(form, "DecodeParms"));
        EXPECT_EQ(raw == z, c.copied);
        std::string got = fx::zlib_uncompress(raw);
        if (c.want.empty()) {
            EXPECT_EQ(got, kDrawing.substr(0, got.size()));
            EXPECT_GT(got.size(), 0u);
            EXPECT_LT(got.size(), kDrawing.size());
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

// A page whose encoded content is large is first decoded through a window:
// without the bytes k and K it needs no change and keeps its stream; with a
// k operator it is read whole, and uses the resources' DefaultCMYK. These
// pages have no resources, and their forms name no font: not even a page
// with text, which is read whole to know what it selects.
TEST(StreamData, LargePagesDecodedThroughAWindow) {
    std::string drawing;
    uint32_t x = 3;
    while (drawing.size() < (3u << 20)) {
        x = x * 1103515245u + 12345u;
        drawing += std::to_string(x % 6007) + " " + std::to_string((x >> 9) % 8009) + " m " +
            std::to_string((x >> 3) % 6011) + " 0 l S\n";
    }
    struct Case {
        const char *name, *before;  // what the content has before the drawing
        bool cmyk;                  // /DefaultCMYK on the page
    } cases[] = {
        {"drawing alone", "", false},
        {"with k", "0 0 0 1 k\n", true},
        {"with text that selects a font", "BT /F1 9 Tf (x) Tj ET\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string z = fx::zlib_compress(c.before + drawing);
        ASSERT_GT(z.size(), 256u << 10);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R >>");
        b.stream(4, z, "/Filter /FlateDecode");
        Result r = convert(b.finish(), 1);
        ASSERT_EQ(r.rc, 1) << r.err;
        EXPECT_TRUE(wu::raw_data(r.f, wu::page_form(r.f, 0)) == z);
        EXPECT_EQ(has(wu::dict(r.f, wu::page(r.f, 0)), "/DefaultCMYK"), c.cmyk);
        EXPECT_FALSE(has(wu::dict(r.f, wu::page_form(r.f, 0)), "/Font"))
            << wu::dict(r.f, wu::page_form(r.f, 0));
    }
}

// The output's content is a function of the input: compressed twice, the
// same bytes.
TEST(StreamData, CompressedContentIsDeterministic) {
    fx::PdfBuilder b;
    std::string big;
    for (int k = 0; big.size() < 200000; k++)
        big += std::to_string(k % 977) + " " + std::to_string(k % 613) + " m 9 9 l S\n";
    wu::one_page(b, "<< >>", big);
    std::string pdf = b.finish();
    Result a = convert(pdf), c = convert(pdf);
    ASSERT_EQ(a.rc, 1) << a.err;
    ASSERT_EQ(c.rc, 1) << c.err;
    EXPECT_EQ(a.f.bytes, c.f.bytes);
    const std::string raw = wu::raw_data(a.f, wu::page_form(a.f, 0));
    EXPECT_LT(raw.size(), big.size() / 4);
    EXPECT_EQ(fx::zlib_uncompress(raw), big);
}

// An image: LZW data is decoded (its predictor undone) and written Flate;
// JPEG 2000 data is kept in part 2 and refused in part 1.
TEST(StreamData, ImageFilters) {
    const std::string samples("\x10\x20\x30\x11\x21\x31\x12\x22\x32\x13\x23\x33", 12);
    auto doc = [](const std::string &image_dict, const std::string &image_data) {
        fx::PdfBuilder b;
        wu::one_page(b, "<< /XObject << /Im 5 0 R >> >>", "q 10 0 0 10 0 0 cm /Im Do Q");
        b.stream(5, image_data,
                 "/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                 "/ColorSpace /DeviceRGB " +
                     image_dict);
        return b.finish();
    };
    std::string predicted = fxf::png_predict(samples, 6, 3, std::string(1, 2));  // Up rows
    Result r = convert(doc("/Filter /LZWDecode /DecodeParms << /Predictor 12 /Colors 3 /Columns 2 >>",
                           fxf::lzw_encode(predicted)));
    ASSERT_EQ(r.rc, 1) << r.err;
    int64_t im = wu::ref_of(wu::dict(r.f, wu::page_form(r.f, 0)), "Im");
    ASSERT_GT(im, 0);
    std::string d = wu::dict(r.f, im);
    EXPECT_TRUE(has(d, "/Filter /FlateDecode")) << d;
    EXPECT_FALSE(has(d, "LZW") || has(d, "DecodeParms") || has(d, "Predictor")) << d;
    EXPECT_TRUE(has(d, "/Length " + std::to_string(wu::raw_data(r.f, im).size()))) << d;
    EXPECT_EQ(wu::data(r.f, im), samples);

    const std::string jpx = "\x00\x00\x00\x0cjP  \r\n\x87\n not decoded by the writer";
    std::string jpx_doc = doc("/Filter /JPXDecode", jpx);
    Result two = convert(jpx_doc, 2);
    ASSERT_EQ(two.rc, 1) << two.err;
    im = wu::ref_of(wu::dict(two.f, wu::page_form(two.f, 0)), "Im");
    EXPECT_TRUE(has(wu::dict(two.f, im), "/Filter /JPXDecode"));
    EXPECT_EQ(wu::raw_data(two.f, im), jpx);
    Result one = convert(jpx_doc, 1);
    EXPECT_EQ(one.rc, 0);
    EXPECT_EQ(one.err.rfind("JPEG 2000 images are not allowed in PDF/A-1: ", 0), 0u) << one.err;
}

}  // namespace
