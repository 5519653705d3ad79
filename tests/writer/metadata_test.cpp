// The input's own description (title, author, subject, keywords, creator,
// dates) in the output's information dictionary and XMP packet: read from
// either place of the input, read back equal by independent tools, and the
// two places of the output in agreement as PDF/A asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pdfa.h"
#include "reader/doc.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

struct Converted {
    std::string path;  // the output, kept on disk for the tools
    std::string info;  // the information dictionary's text
    std::string xmp;   // the packet, inflated
};

Converted convert(const std::string &pdf, int level, const std::string &name) {
    std::string in = fx::write_temp(name + ".pdf", pdf);
    Converted c;
    c.path = fx::temp_dir() + "/" + name + "-p" + std::to_string(level) + ".pdf";
    int rc = level == 1 ? pdfa_convert_1b(in.c_str(), c.path.c_str())
                        : pdfa_convert_2b(in.c_str(), c.path.c_str());
    EXPECT_EQ(rc, 1) << pdfa_last_error();
    if (rc != 1) return c;
    wu::OutFile f = wu::parse_out(fx::read_file(c.path));
    c.info = wu::dict(f, wu::ref_of(f.trailer, "Info"));
    int64_t meta = wu::ref_of(wu::dict(f, wu::root(f)), "Metadata");
    c.xmp = wu::data(f, meta);  // inflated when compressed
    // pdfa_check reads the claimed part from the packet.
    EXPECT_EQ(pdfa_check(c.path.c_str()), level);
    return c;
}

// The values pdfinfo prints for the keys of the information dictionary
// (dates as it reads them with -isodates).
std::string pdfinfo_line(const std::string &path, const std::string &key) {
    std::string out;
    fx::run("pdfinfo -isodates -enc UTF-8 " + path + " 2>/dev/null", &out);
    size_t at = out.find("\n" + key + ":");
    if (at == std::string::npos) at = out.rfind(key + ":", 0) == 0 ? 0 : std::string::npos;
    if (at == std::string::npos) return "(none)";
    at = out.find(':', at) + 1;
    while (at < out.size() && out[at] == ' ') at++;
    return out.substr(at, out.find('\n', at) - at);
}

// One value of the packet by an XPath over local names, read by xmllint.
std::string xmp_value(const std::string &xmp, const std::string &xpath) {
    std::string path = fx::write_temp("packet.xml", xmp), out;
    fx::run("xmllint --xpath \"string(" + xpath + ")\" " + path + " 2>&1", &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string one_page(const std::string &catalog_extra, const std::string &trailer_extra,
                     const std::string &extra_objects_at_5) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    b.stream(4, "0 0 m 100 100 l S");
    if (!extra_objects_at_5.empty()) b.raw(extra_objects_at_5);
    return b.finish(1, trailer_extra);
}

// UTF-16BE of s (given as UTF-8), with its mark, as a hexadecimal string.
std::string utf16_hex(const std::u32string &s) {
    std::string h = "<FEFF";
    char buf[16];
    for (char32_t u : s) {
        if (u >= 0x10000) {
            snprintf(buf, sizeof buf, "%04X%04X", 0xD800 + ((u - 0x10000) >> 10),
                     0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            snprintf(buf, sizeof buf, "%04X", (unsigned)u);
        }
        h += buf;
    }
    return h + ">";
}

struct Case {
    const char *name;
    std::string pdf;
    // Expected, as pdfinfo prints them (UTF-8) and as the packet holds them.
    const char *title, *author, *subject, *keywords, *creator;
    const char *create_xmp, *modify_xmp;
};

std::vector<Case> cases() {
    std::vector<Case> v;
    // The information dictionary: a UTF-16 title beyond the BMP, escapes,
    // markup characters, a time zone, and a date given to the year only.
    v.push_back({"info",
                 one_page("", "/Info 5 0 R",
                          "5 0 obj\n<< /Title " + utf16_hex(U"Gr\u00fc\u00dfe \u2603 \U0001D11E") +
                              " /Author (Ann \\(ed.\\) & <Bob>) /Subject (line one\\nline two)"
                              " /Keywords (a, b; \"c\") /Creator (TeX) /Producer (pdfTeX)"
                              " /CreationDate (D:20200102030405+02'00') /ModDate (D:2021) >>\n"
                              "endobj\n"),
                 "Gr\u00fc\u00dfe \u2603 \U0001D11E", "Ann (ed.) & <Bob>", "line one",
                 "a, b; \"c\"", "TeX", "2020-01-02T03:04:05+02:00", "2021-01-01T00:00:00"});
    // No dictionary: the packet, in element and attribute forms, with the
    // old prefix of the XMP basic schema; the authors of a list joined.
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
        "xap:CreateDate=\"2019-05-06T07:08:09.25Z\" xap:CreatorTool=\"Writer &amp; Co\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Titel</rdf:li>"
        "<rdf:li xml:lang=\"x-default\">From &lt;XMP&gt; &#x2014; "
        "here</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>"
        "<pdf:Keywords>k1 k2</pdf:Keywords>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    b.stream(4, "0 0 m 100 100 l S");
    b.flate_stream(5, packet, "/Type /Metadata /Subtype /XML");
    v.push_back({"packet", b.finish(), "From <XMP> \u2014 here", "A, B", "(none)", "k1 k2",
                 "Writer & Co", "2019-05-06T07:08:09Z", "2026-01-01T00:00:00Z"});
    // A dictionary written in the trailer itself, in PDFDocEncoding (0x80 is
    // the bullet, 0xA0 the euro sign); an empty entry is none.
    v.push_back({"direct", one_page("", "/Info << /Title (\x80 12 \xA0) /Author () >>", ""),
                 "\u2022 12 \u20ac", "(none)", "(none)", "(none)", "quorvine-pdfa",
                 "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"});
    return v;
}

// pdfinfo's text of a multi-line value is its first line.
std::string first_line(const std::string &s) { return s.substr(0, s.find('\n')); }

TEST(Metadata, TheInputsDescriptionReadsBackEqualInBothPlaces) {
    if (!fx::have_tool("pdfinfo") || !fx::have_tool("xmllint"))
        GTEST_SKIP() << "pdfinfo or xmllint not installed";
    for (const Case &c : cases()) {
        for (int level : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " part " + std::to_string(level));
            Converted o = convert(c.pdf, level, c.name);
            ASSERT_FALSE(o.xmp.empty());
            EXPECT_EQ(pdfinfo_line(o.path, "Title"), c.title ? c.title : "(none)");
            EXPECT_EQ(pdfinfo_line(o.path, "Author"), c.author);
            EXPECT_EQ(pdfinfo_line(o.path, "Subject"), first_line(c.subject));
            EXPECT_EQ(pdfinfo_line(o.path, "Keywords"), c.keywords);
            EXPECT_EQ(pdfinfo_line(o.path, "Creator"), c.creator);
            EXPECT_EQ(pdfinfo_line(o.path, "Producer"), "quorvine-pdfa 1.0.0");

            const std::string any = "//*[local-name()='Description']";
            EXPECT_EQ(xmp_value(o.xmp, any + "/*[local-name()='title']//*[local-name()='li']"),
                      std::string(c.title));
            std::string author = c.author;
            EXPECT_EQ(xmp_value(o.xmp, any + "/*[local-name()='creator']//*[local-name()='li']"),
                      author == "(none)" ? "" : author);
            EXPECT_EQ(xmp_value(o.xmp, "//@*[local-name()='Keywords']"),
                      std::string(c.keywords) == "(none)" ? "" : c.keywords);
            EXPECT_EQ(xmp_value(o.xmp, "//@*[local-name()='CreatorTool']"), c.creator);
            EXPECT_EQ(xmp_value(o.xmp, "//@*[local-name()='CreateDate']"), c.create_xmp);
            EXPECT_EQ(xmp_value(o.xmp, "//@*[local-name()='ModifyDate']"), c.modify_xmp);
            if (std::string(c.name) == "info") {
                // The line end of the subject survives the packet's parser.
                EXPECT_EQ(
                    xmp_value(o.xmp, any + "/*[local-name()='description']//*[local-name()='li']"),
                    "line one\nline two");
                EXPECT_NE(o.info.find("/CreationDate (D:20200102030405+02'00')"), std::string::npos)
                    << o.info;
            }
            if (level == 1 && fx::have_preflight()) {
                std::string out;
                fx::preflight_a1b(o.path, &out);
                EXPECT_NE(out.find("is a valid PDF/A-1b file"), std::string::npos) << out;
            }
            unlink(o.path.c_str());
        }
    }
}

// Dates and texts that cannot be carried as they are: a date that is no
// date is left out (the fixed one takes its place), and control characters,
// which XML cannot hold, become spaces in both places alike.
TEST(Metadata, DatesThatAreNoDatesAndControlCharacters) {
    std::string pdf = one_page("", "/Info 5 0 R",
                               "5 0 obj\n<< /Title (a\\001b\\000) /CreationDate (D:20201340000000)"
                               " /ModDate (yesterday) >>\nendobj\n");
    Converted o = convert(pdf, 2, "odd");
    EXPECT_NE(o.info.find("/Title (a b)"), std::string::npos) << o.info;
    EXPECT_NE(o.info.find("/CreationDate (D:20260101000000Z) /ModDate (D:20260101000000Z)"),
              std::string::npos)
        << o.info;
    EXPECT_NE(o.xmp.find("x-default\">a b</rdf:li>"), std::string::npos) << o.xmp;
    unlink(o.path.c_str());
}

// A title whose text reads as objects ("endobj 2 0 obj << /Type /Pages
// ...", escaped in the input): written into the information dictionary with the o of "obj" and
// the s of "stream" escaped, so that the output reads back whole with
// every reader, ours among them, which scans for objects.
TEST(Metadata, TextThatReadsAsObjectsStaysText) {
    std::string pdf = one_page("", "/Info 5 0 R",
                               "5 0 obj\n<< /Title (x end\\157bj\\n2 0 \\157bj\\n<< /Type /Pages "
                               "/Kids [] /Count 0 >> \\163tream) >>\nendobj\n");
    for (int level : {1, 2}) {
        Converted o = convert(pdf, level, "objects-in-title");
        EXPECT_NE(o.info.find("/Title (x end\\157bj\\n2 0 \\157bj\\n<<"), std::string::npos)
            << o.info;
        EXPECT_NE(o.info.find("\\163tream)"), std::string::npos) << o.info;
        Doc d;
        ASSERT_EQ(doc_load(o.path.c_str(), &d), 0);
        EXPECT_EQ(d.pages.count, 1);
        doc_free(&d);
        unlink(o.path.c_str());
    }
}

}  // namespace
