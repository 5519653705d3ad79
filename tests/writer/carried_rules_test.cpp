// What carried objects are made to hold beyond their colours and fonts:
// overprint mode 0 in part 2, no interpolated inline image wherever content
// is drawn, standard blend modes, object metadata only of predefined
// schemas, one entry per key, and no LZW data.
#include <gtest/gtest.h>

#include <string>

#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

using wu::squeezed;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// The data of every stream of the output, inflated where it is Flate.
std::string all_data(const wu::OutFile &f) {
    std::string s;
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++) {
        if (f.offsets[k] < 0) continue;
        s += wu::data(f, k);  // inflated when compressed
        s += "\n";
    }
    return s;
}

const char *kForm = "/Type /XObject /Subtype /Form /BBox [0 0 20 20] ";

// A graphics state's /OPM 1 becomes 0 in part 2, direct in the page's
// resources and carried by reference, with the rest of the state kept;
// part 1, whose rules do not ask it, keeps mode 1.
TEST(CarriedRules, OverprintModeZeroInPartTwo) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /ExtGState << /A << /OPM 1 /OP true >> /B 5 0 R >> >>",
                 "/A gs /B gs 0 0 0 1 k 0 0 9 9 re f");
    b.obj(5, "<< /Type /ExtGState /op true /OPM 1 /LW 2 >>");
    std::string pdf = b.finish();
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        wu::Converted c = wu::convert_keep("opm", pdf, part);
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string all = squeezed(wu::all_dicts(c.f));
        EXPECT_EQ(count(all, "/OPM 1"), part == 1 ? 2u : 0u) << all;
        EXPECT_EQ(count(all, "/OPM 0"), part == 2 ? 2u : 0u) << all;
        EXPECT_TRUE(
            has(all, "/Type /ExtGState /op true /OPM " + std::to_string(part == 1) + " /LW 2"))
            << all;
    }
}

// An inline image that asks to be interpolated (/I or /Interpolate true) is
// drawn without, wherever it is: the page, a form, a tiling pattern, a
// Type 3 glyph procedure, an annotation's appearance. The image data, which
// may hold the same bytes, is left alone.
TEST(CarriedRules, InlineImagesAreNotInterpolated) {
    const std::string img = "BI /W 1 /H 1 /BPC 8 /CS /G /I true ID \x7f EI";
    const std::string img2 = "BI /W 1 /H 1 /Interpolate true /BPC 8 /CS /G ID true EI";
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [9 0 R] "
          "/Resources << /XObject << /X 5 0 R >> /Pattern << /P 6 0 R >> /Font << /T 7 0 R >> "
          ">> >>");
    b.stream(4, "q " + img + " Q /X Do /Pattern cs /P scn 0 0 9 9 re f BT /T 9 Tf (a) Tj ET");
    b.stream(5, img2, kForm);
    b.stream(6, img,
             "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 "
             "/Resources << >>");
    b.obj(7,
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
          "/CharProcs << /a 8 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 "
          "/LastChar 97 /Widths [1] /Resources << >> >>");
    b.stream(8, "1 0 0 0 0 0 d1 " + img);
    b.obj(9, "<< /Type /Annot /Subtype /Square /Rect [0 0 20 20] /F 4 /AP << /N 10 0 R >> >>");
    b.stream(10, img, std::string(kForm) + "/Resources << >>");
    wu::Converted c = wu::convert_keep("inline-interpolate", b.finish(), 2);
    ASSERT_EQ(c.rc, 1) << c.err;
    std::string data = all_data(c.f);
    EXPECT_FALSE(has(data, "/I true")) << data;
    EXPECT_FALSE(has(data, "/Interpolate true")) << data;
    EXPECT_EQ(count(data, "/I false"), 4u) << data;
    EXPECT_EQ(count(data, "/Interpolate false"), 1u) << data;
    EXPECT_TRUE(has(data, "ID true EI")) << data;
}

// A blend mode that is no standard name becomes /Normal in both parts
// (which a viewer blends it as: part 1 takes no transparency from it); in
// an array, the first standard name stands in its place.
TEST(CarriedRules, BlendModesAreStandardNames) {
    struct Case {
        const char *bm, *written;
        int part;
    } cases[] = {
        {"/.5", "/BM /Normal", 1},
        {"/.5", "/BM /Normal", 2},
        {"[/Foo /Multiply]", "/BM /Multiply", 2},
        {"[/Foo]", "/BM /Normal", 1},
        {"/Screen", "/BM /Screen", 2},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(std::string(t.bm) + " part " + std::to_string(t.part));
        fx::PdfBuilder b;
        wu::one_page(b, "<< /ExtGState << /A 5 0 R >> >>", "/A gs 0 0 9 9 re f");
        b.obj(5, std::string("<< /Type /ExtGState /BM ") + t.bm + " >>");
        wu::Converted c = wu::convert_keep("blend", b.finish(), t.part);
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string all = squeezed(wu::all_dicts(c.f));
        EXPECT_TRUE(has(all, std::string("<< /Type /ExtGState ") + t.written + " >>")) << all;
    }
}

// Object metadata stays where its packet declares only predefined schemas
// and uses only their properties of the edition the part refers to; it is
// left out, and its packet not written, where it declares another schema
// (InDesign's own), uses a property the schema does not define, or cannot
// be read as one.
TEST(CarriedRules, ObjectMetadataOnlyOfPredefinedSchemas) {
    auto packet = [](const std::string &decls, const std::string &body) {
        return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
               "xmlns:x='adobe:ns:meta/' x:xmptk='t'><rdf:RDF "
               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
               "rdf:about='' " +
            decls + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    };
    const std::string mm =
        "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
        "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'";
    const std::string history =
        "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:action>saved"
        "</stEvt:action></rdf:li></rdf:Seq></xmpMM:History>";
    const std::string plain = packet(
        "xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:stRef='http://ns.adobe.com/xap/1.0/sType/ResourceRef#' dc:format='image/jpeg'",
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>A</rdf:li></rdf:Alt></dc:title>");
    const std::string own = packet("xmlns:idPriv='http://ns.adobe.com/xmp/InDesign/private'", "");
    const std::string events = packet(mm + " xmpMM:DocumentID='d'", history);
    // Later than the 2004 edition: part 2 validators take it, part 1's not.
    const std::string original =
        packet(mm, "<xmpMM:OriginalDocumentID>d</xmpMM:OriginalDocumentID>");
    const std::string unknown = packet(mm + " xmpMM:Colour='red'", "");
    const std::string unbound = packet("", "<xmpMM:DocumentID>d</xmpMM:DocumentID>");
    // The tags of an image format are its properties, whatever they are.
    const std::string tiff =
        packet("xmlns:tiff='http://ns.adobe.com/tiff/1.0/' tiff:Anything='1'", "");
    struct Case {
        std::string packet;
        int part;
        bool kept;
    } cases[] = {{plain, 2, true},          {plain, 1, true},    {own, 2, false},
                 {events, 1, true},         {original, 2, true}, {original, 1, false},
                 {unknown, 2, false},       {unbound, 2, false}, {tiff, 1, true},
                 {"not a packet", 2, false}};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.packet + " part " + std::to_string(t.part));
        fx::PdfBuilder b;
        wu::one_page(b, "<< /XObject << /Im 5 0 R >> >>", "q 9 0 0 9 0 0 cm /Im Do Q");
        b.stream(5, "\x7f",
                 "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /Metadata 6 0 R");
        b.stream(6, t.packet, "/Type /Metadata /Subtype /XML");
        wu::Converted c = wu::convert_keep("object-metadata", b.finish(), t.part);
        ASSERT_EQ(c.rc, 1) << c.err;
        int64_t image = wu::object_with(c.f, "/Subtype /Image");
        ASSERT_GT(image, 0);
        EXPECT_EQ(has(wu::dict(c.f, image), "/Metadata"), t.kept) << wu::dict(c.f, image);
        // The catalog's packet is the only other one.
        int metadata = 0;
        for (int64_t k = 1; k < c.f.size; k++)
            metadata += c.f.offsets[k] >= 0 && has(wu::dict(c.f, k), "/Type /Metadata");
        EXPECT_EQ(metadata, t.kept ? 2 : 1);
    }
}

// A key given twice keeps its last entry only, in a carried object and in
// a dictionary inside one, also where no other rule has anything to change
// there; a rule reads the entry that stays.
TEST(CarriedRules, RepeatedKeysKeepTheLastEntry) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /ExtGState << /A 5 0 R >> /XObject << /Im 6 0 R >> >>",
                 "/A gs q 9 0 0 9 0 0 cm /Im Do Q");
    b.obj(5, "<< /Type /ExtGState /LW 1 /D << /K 1 /K 2 >> /LW 3 >>");
    b.stream(6, "\x7f",
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /Interpolate false /Interpolate true");
    wu::Converted c = wu::convert_keep("repeated-keys", b.finish(), 2);
    ASSERT_EQ(c.rc, 1) << c.err;
    std::string all = squeezed(wu::all_dicts(c.f));
    EXPECT_TRUE(has(all, "<< /Type /ExtGState /D << /K 2 >> /LW 3 >>")) << all;
    std::string image = squeezed(wu::dict(c.f, wu::object_with(c.f, "/Subtype /Image")));
    EXPECT_EQ(count(image, "/Interpolate"), 1u) << image;
    EXPECT_TRUE(has(image, "/Interpolate false")) << image;
}

// LZW data, which PDF/A forbids, is written decoded (9-bit codes: clear,
// the bytes, end of data).
std::string lzw_literal(const std::string &bytes) {
    std::vector<int> codes{256};
    for (unsigned char ch : bytes) codes.push_back(ch);
    codes.push_back(257);
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc = acc << 9 | (uint32_t)code;
        bits += 9;
        while (bits >= 8) {
            out += (char)(acc >> (bits - 8) & 0xff);
            bits -= 8;
        }
    }
    if (bits > 0) out += (char)(acc << (8 - bits) & 0xff);
    return out;
}

TEST(CarriedRules, LzwDataIsWrittenDecoded) {
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        fx::PdfBuilder b;
        wu::one_page(b, "<< /XObject << /Im 5 0 R >> >>", "q 9 0 0 9 0 0 cm /Im Do Q");
        b.stream(5, lzw_literal("\x10\x20\x30\x40"),
                 "/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /Filter /LZWDecode");
        wu::Converted c = wu::convert_keep("lzw", b.finish(), part);
        ASSERT_EQ(c.rc, 1) << c.err;
        int64_t image = wu::object_with(c.f, "/Subtype /Image");
        ASSERT_GT(image, 0);
        // Decoded once and compressed again, its one filter Flate.
        EXPECT_FALSE(has(wu::dict(c.f, image), "LZW")) << wu::dict(c.f, image);
        EXPECT_TRUE(has(wu::dict(c.f, image), "/Filter /FlateDecode")) << wu::dict(c.f, image);
        EXPECT_EQ(fx::zlib_uncompress(wu::raw_data(c.f, image)), "\x10\x20\x30\x40");
    }
}

}  // namespace
