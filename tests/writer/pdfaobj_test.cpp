// The PDF/A objects F+5..F+10 for both parts (the metadata packet by what
// it says), and a small
// file built from them and the font objects that independent PDF/A and PDF
// tools accept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "check/xmp_part.h"
#include "codec/inflate.h"
#include "data/embedded.h"
#include "font/fontinfo.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "support/fixture.h"
#include "writer/file/docmeta.h"
#include "writer/file/pdfaobj.h"
#include "writer/fonts/fontobj.h"
#include "writer/file/out.h"

namespace {

constexpr int64_t F = 6;  // one page: 3 x 1 + 3
const DocMeta kNoMeta{};  // an input that describes nothing of itself

std::string profile() { return std::string((const char *)g_icc_esrgb, g_icc_esrgb_len); }

// Owns an Out for the length of a test and frees it on leaving scope; all() and object() return
// copies that outlive it. nobj is one more than the highest object number, since offsets are
// indexed by the number itself.
struct Built {
    Out o{};
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit Built(int64_t nobj) { EXPECT_EQ(out_init(&o, nobj), 0); }
    ~Built() { out_free(&o); }
    std::string all() const { return std::string((const char *)o.buf.data, o.buf.len); }
    // Object num up to the next object's offset (or the end of the buffer).
    std::string object(int64_t num) const {
        // A negative offset marks an object that was not written. The end is found from the next
        // number's offset, so this holds only while objects are written in ascending order. For
        // object 16 with nobj 17 there is no next entry, and the end of the buffer is used.
        int64_t begin = o.offsets[num], end = (int64_t)o.buf.len;
        EXPECT_GE(begin, 0) << "object " << num << " has no offset";
        if (begin < 0) return "";
        if (num + 1 < o.nobj && o.offsets[num + 1] >= 0) end = o.offsets[num + 1];
        return std::string((const char *)o.buf.data + begin, (size_t)(end - begin));
    }
};

// The value of the attribute name="..." in the packet, or "" without one.
std::string attr_value(const std::string &xml, const std::string &name) {
    size_t at = xml.find(" " + name + "=\"");
    if (at == std::string::npos) at = xml.find("\n" + name + "=\"");
    if (at == std::string::npos) return "";
    at += name.size() + 3;
    return xml.substr(at, xml.find('"', at) - at);
}

// The text of the information dictionary entry /key (...), or "".
std::string info_text(const std::string &info, const std::string &key) {
    size_t at = info.find("/" + key + " (");
    if (at == std::string::npos) return "";
    at += key.size() + 3;
    return info.substr(at, info.find(')', at) - at);
}

// A PDF date D:YYYYMMDDHHmmSSZ as XMP writes it, YYYY-MM-DDTHH:mm:SSZ.
std::string xmp_date(const std::string &pdf) {
    if (pdf.size() != 17 || pdf.compare(0, 2, "D:") != 0 || pdf[16] != 'Z') return "bad " + pdf;
    return pdf.substr(2, 4) + "-" + pdf.substr(6, 2) + "-" + pdf.substr(8, 2) + "T" +
        pdf.substr(10, 2) + ":" + pdf.substr(12, 2) + ":" + pdf.substr(14, 2) + "Z";
}

// The packet of each part, as the metadata stream holds it (inflated).
std::string written_packet(int part, std::string *info) {
    Built b(F + 11);
    write_pdfa_objects(&b.o, F, part, &kNoMeta);
    EXPECT_FALSE(b.o.failed);
    *info = b.object(F + 10);
    std::string meta = b.object(F + 9);
    const std::string head = std::to_string(F + 9) + " 0 obj\n<< /Type /Metadata /Subtype /XML ";
    const std::string tail = "\nendstream\nendobj\n";
    EXPECT_EQ(meta.rfind(head, 0), 0u) << meta;
    size_t data_at = meta.find(">>\nstream\n");
    if (data_at == std::string::npos || meta.size() < data_at + 10 + tail.size()) return "";
    std::string dict = meta.substr(0, data_at);
    std::string data = meta.substr(data_at + 10, meta.size() - data_at - 10 - tail.size());
    EXPECT_EQ(meta.substr(meta.size() - tail.size()), tail);
    EXPECT_NE(dict.find("/Length " + std::to_string(data.size()) + " "), std::string::npos) << dict;
    // Part 1 forbids a filter on the metadata stream; part 2 compresses it.
    if (part == 1) {
        EXPECT_EQ(dict.find("/Filter"), std::string::npos) << dict;
        return data;
    }
    EXPECT_NE(dict.find("/Filter /FlateDecode"), std::string::npos) << dict;
    std::string z = fx::zlib_uncompress(data);
    unsigned char back[4096];
    uint64_t produced = 0;
    EXPECT_EQ(inflate_decompress((const unsigned char *)data.data(), data.size(), back, sizeof back,
                                 &produced),
              0);
    EXPECT_EQ(std::string((const char *)back, produced), z);
    return z;
}

TEST(PdfaObjects, ProfileIntentAndInfoObjectsForBothParts) {
    const std::string icc = profile();
    for (int part : {1, 2}) {
        SCOPED_TRACE("part " + std::to_string(part));
        Built b(F + 11);
        out_str(&b.o, "%PDF-1.4\n");
        write_pdfa_objects(&b.o, F, part, &kNoMeta);
        ASSERT_FALSE(b.o.failed);
        EXPECT_EQ(b.o.offsets[F + 5], 9);
        // F + 6 and F + 7 stay free: nothing names a colour space or a
        // second copy of the profile there.
        EXPECT_LT(b.o.offsets[F + 6], 0);
        EXPECT_LT(b.o.offsets[F + 7], 0);
        for (int64_t n : {F + 5, F + 8, F + 9, F + 10})
            EXPECT_EQ(b.object(n).rfind(std::to_string(n) + " 0 obj\n", 0), 0u) << n;

        // The profile, compressed.
        auto inflated = [&](int64_t n, const std::string &entries) {
            std::string obj = b.object(n);
            size_t at = obj.find(" >>\nstream\n");
            std::string head = std::to_string(n) + " 0 obj\n<< " + entries + "/Length ";
            EXPECT_EQ(obj.compare(0, head.size(), head), 0) << obj.substr(0, 80);
            EXPECT_NE(obj.substr(0, at).find(" /Filter /FlateDecode"), std::string::npos);
            size_t from = at + 11, to = obj.rfind("\nendstream\nendobj\n");
            return fx::zlib_uncompress(obj.substr(from, to - from));
        };
        EXPECT_EQ(inflated(F + 5, "/N 3 "), icc);
        EXPECT_EQ(b.object(F + 8),
                  "14 0 obj\n<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier "
                  "(sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) /DestOutputProfile 11 0 R "
                  ">>\nendobj\n");
        EXPECT_EQ(b.object(F + 10),
                  "16 0 obj\n<< /Producer (quorvine-pdfa 1.0.0)\n   /Creator (quorvine-pdfa)\n"
                  "   /CreationDate (D:20260101000000Z) /ModDate (D:20260101000000Z) "
                  ">>\nendobj\n");

    }
}

// What the packet must say: the part and conformance B under the PDF/A
// identification schema, the producer, creator tool and dates of the
// information dictionary, in an xpacket wrapper; the packets of the two
// parts differ in the part number alone.
TEST(PdfaObjects, PacketAgreesWithTheInformationDictionary) {
    std::string packets[3];
    for (int part : {1, 2}) {
        SCOPED_TRACE("part " + std::to_string(part));
        std::string info, xmp = written_packet(part, &info);
        packets[part] = xmp;
        EXPECT_EQ(
            xmp.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0u);
        EXPECT_NE(xmp.find("<?xpacket end=\"w\"?>"), std::string::npos);
        EXPECT_NE(xmp.find("xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""), std::string::npos);
        EXPECT_EQ(attr_value(xmp, "pdfaid:part"), std::to_string(part));
        EXPECT_EQ(attr_value(xmp, "pdfaid:conformance"), "B");
        EXPECT_EQ(xmp_declared_part((const unsigned char *)xmp.data(), (int64_t)xmp.size()), part);
        EXPECT_EQ(attr_value(xmp, "dc:format"), "application/pdf");
        EXPECT_EQ(attr_value(xmp, "pdf:Producer"), info_text(info, "Producer"));
        EXPECT_EQ(attr_value(xmp, "xmp:CreatorTool"), info_text(info, "Creator"));
        EXPECT_EQ(attr_value(xmp, "xmp:CreateDate"), xmp_date(info_text(info, "CreationDate")));
        EXPECT_EQ(attr_value(xmp, "xmp:ModifyDate"), xmp_date(info_text(info, "ModDate")));
        EXPECT_NE(info_text(info, "Producer"), "");
    }
    ASSERT_EQ(packets[1].size(), packets[2].size());
    int differing = 0;
    for (size_t i = 0; i < packets[1].size(); i++) differing += packets[1][i] != packets[2][i];
    EXPECT_EQ(differing, 1);
}

TEST(PdfaObjects, PacketIsWellFormedXml) {
    if (!fx::have_tool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    for (int part : {1, 2}) {
        std::string info, path = fx::write_temp("packet.xml", written_packet(part, &info));
        std::string out;
        EXPECT_EQ(fx::run("xmllint --noout " + path + " 2>&1", &out), 0) << out;
        // Read by a namespace-aware parser, the part is the identification
        // schema's.
        EXPECT_EQ(fx::run("xmllint --xpath \"string(//@*[local-name()='part' and "
                          "namespace-uri()='http://www.aiim.org/pdfa/ns/id/'])\" " +
                              path + " 2>&1",
                          &out),
                  0);
        EXPECT_EQ(out.substr(0, out.find_last_not_of("\n") + 1), std::to_string(part)) << out;
    }
}

// A one-page file whose page shows "abcd" in the embedded font and paints in
// device RGB, made of the objects under test plus a catalog, page tree, page
// and content; the trailer carries the /ID that part 1 requires.
std::string small_file(int part) {
    constexpr int64_t f = 5;
    GlyphUse glyphs_storage;
    memset(&glyphs_storage, 0, sizeof glyphs_storage);
    GlyphUse *glyphs = &glyphs_storage;
    std::string codes;
    for (char ch = 'a'; ch <= 'd'; ch++) {
        int g = ttf_unicode_to_gid(&embedded_font()->ttf, (uint32_t)ch);
        EXPECT_GT(g, 0) << ch;
        glyph_use_mark(glyphs, (uint32_t)g, (uint32_t)ch);
        char hex[8];
        snprintf(hex, sizeof hex, "%04X", g);
        codes += hex;
    }
    // The font's CIDSet (part 1) after the fixed objects.
    constexpr int64_t size = f + 12;
    Built b(size);
    out_str(&b.o, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    out_begin_obj(&b.o, 1);
    out_str(&b.o,
            "<< /Type /Catalog /Pages 2 0 R /Metadata 14 0 R /OutputIntents [ 13 0 R ] "
            ">>\nendobj\n");
    out_begin_obj(&b.o, 2);
    out_str(&b.o, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n");
    out_begin_obj(&b.o, 3);
    out_str(&b.o,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
            "/F1 5 0 R >> /ColorSpace << /DefaultRGB [ /ICCBased 10 0 R ] >> >> /Contents 4 0 R "
            ">>\nendobj\n");
    const std::string content =
        "0 0.5 1 rg 72 600 200 50 re f\nBT /F1 24 Tf 72 700 Td <" + codes + "> Tj ET\n";
    out_begin_obj(&b.o, 4);
    out_fmt(&b.o, "<< /Length %zu >>\nstream\n%s\nendstream\nendobj\n", content.size(),
            content.c_str());
    const FaceObjects fo = {f, part == 1 ? f + 11 : 0, 0, 1};
    EXPECT_EQ(write_face_objects(&b.o, 0, &fo, glyphs), 0);
    write_pdfa_objects(&b.o, f, part, &kNoMeta);
    EXPECT_FALSE(b.o.failed);
    uint64_t xref = b.o.buf.len;
    out_fmt(&b.o, "xref\n0 %ld\n0000000000 65535 f \n", (long)size);
    for (int64_t n = 1; n < size; n++)
        if (b.o.offsets[n] < 0)
            out_str(&b.o, "0000000000 00001 f \n");
        else
            out_fmt(&b.o, "%010ld 00000 n \n", (long)b.o.offsets[n]);
    out_fmt(&b.o,
            "trailer\n<< /Size %ld /Root 1 0 R /Info 15 0 R /ID [ "
            "<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff> ] >>\n"
            "startxref\n%llu\n%%%%EOF\n",
            (long)size, (unsigned long long)xref);
    return b.all();
}

TEST(PdfaObjects, SmallFileIsAcceptedByPdfTools) {
    if (!fx::have_tool("qpdf") || !fx::have_tool("pdftotext"))
        GTEST_SKIP() << "qpdf or pdftotext not installed";
    for (int part : {1, 2}) {
        SCOPED_TRACE("part " + std::to_string(part));
        std::string path =
            fx::write_temp("objects" + std::to_string(part) + ".pdf", small_file(part));
        std::string out;
        // qpdf exits with a non-zero code for warnings as well as errors, so this accepts neither.
        EXPECT_EQ(fx::run("qpdf --check " + path + " 2>&1", &out), 0) << out;
        // Poppler reads the text through the ToUnicode map, and says
        // nothing about the font or the profile.
        EXPECT_EQ(fx::run("pdftotext " + path + " - 2>" + path + ".err", &out), 0);
        // Only the start is compared, since pdftotext adds line and page breaks after the text.
        EXPECT_EQ(out.substr(0, 4), "abcd") << out;
        EXPECT_EQ(fx::read_file(path + ".err"), "");
    }
}

// PDFBox Preflight (part 1 only) finds no error at all in the small file.
TEST(PdfaObjects, SmallPartOneFileIsValidPdfA1b) {
    if (!fx::have_preflight()) GTEST_SKIP() << "PDFBox Preflight is not installed";
    if (g_icc_esrgb_len == 0) GTEST_SKIP() << "the ICC profile is not generated yet";
    std::string path = fx::write_temp("preflight.pdf", small_file(1));
    std::string out;
    int rc = fx::preflight_a1b(path, &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("is a valid PDF/A-1b file"), std::string::npos) << out;
}

}  // namespace
