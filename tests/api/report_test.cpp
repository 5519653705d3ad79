// The JSON report: its exact text for the main cases, the name and error
// cleaning, the feature flags, and well-formed JSON for any input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "api/util.h"
#include "pdfa.h"
#include "support/fixture.h"

namespace {

const char kNotPdfa[] = "not PDF/A compliant \xE2\x80\x94 run pdfa_convert_1b or pdfa_convert_2b";

std::string report(const std::string &path) { return pdfa_report(path.c_str()); }

std::string features(bool oi, bool xmp, bool icc, bool fonts) {
    auto tf = [](bool v) { return v ? "true" : "false"; };
    return std::string("  \"features\": {\n    \"has_output_intent\": ") + tf(oi) +
        ",\n    \"has_xmp_metadata\": " + tf(xmp) + ",\n    \"has_icc_profile\": " + tf(icc) +
        ",\n    \"fonts_embedded\": " + tf(fonts) + "\n  },\n";
}

// One object per case (and object 9 when given), in a document that
// otherwise has no font.
std::string doc_with(const std::string &body, const std::string &obj9 = "") {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.obj(4, body);
    if (!obj9.empty()) b.obj(9, obj9);
    return b.finish(1);
}

}  // namespace

TEST(Report, NullPath) {
    pdfa_cleanup();
    EXPECT_EQ(std::string(pdfa_report(nullptr)),
              "{\n  \"file\": \"\",\n  \"loaded\": false,\n  \"error\": \"NULL path argument\",\n"
              "  \"verdict\": \"bad argument\"\n}\n");
    EXPECT_STREQ(pdfa_last_error(), "NULL path argument");
}

TEST(Report, LoadedFile) {
    std::string path = fx::write_temp("report-plain.pdf", fx::simple_doc(3));
    pdfa_cleanup();
    EXPECT_EQ(report(path),
              "{\n  \"file\": \"" + path +
                  "\",\n  \"loaded\": true,\n  \"pdf_version\": \"1.4\",\n"
                  "  \"encrypted\": false,\n  \"page_count\": 3,\n"
                  "  \"object_count\": 9,\n  \"is_pdfa\": false,\n"
                  "  \"pdfa_level\": 0,\n  \"pdfa_conformance\": \"\",\n" +
                  features(false, false, false, false) + "  \"verdict\": \"" + kNotPdfa +
                  "\"\n}\n");
    EXPECT_STREQ(pdfa_last_error(), "");
}

TEST(Report, MissingFile) {
    std::string path = fx::temp_dir() + "/absent.pdf";
    EXPECT_EQ(report(path),
              "{\n  \"file\": \"" + path +
                  "\",\n  \"loaded\": false,\n  \"pdf_version\": \"\",\n"
                  "  \"encrypted\": false,\n  \"page_count\": 0,\n"
                  "  \"object_count\": 0,\n  \"is_pdfa\": false,\n"
                  "  \"pdfa_level\": 0,\n  \"pdfa_conformance\": \"\",\n" +
                  features(false, false, false, true) + "  \"error\": \"cannot open " + path +
                  "\",\n  \"verdict\": \"unreadable\"\n}\n");
}

TEST(Report, EncryptedFile) {
    std::string path = fx::write_temp("report-enc.pdf", apitest::encrypted_doc());
    EXPECT_EQ(report(path),
              "{\n  \"file\": \"" + path +
                  "\",\n  \"loaded\": false,\n  \"pdf_version\": \"1.6\",\n"
                  "  \"encrypted\": true,\n  \"password_needed\": true,\n  \"page_count\": 0,\n"
                  "  \"object_count\": 4,\n  \"is_pdfa\": false,\n"
                  "  \"pdfa_level\": 0,\n  \"pdfa_conformance\": \"\",\n" +
                  features(false, false, false, true) +
                  "  \"error\": \"encrypted PDFs are not supported: " + path +
                  "\",\n  \"verdict\": \"unreadable\"\n}\n");
}

TEST(Report, ClaimedPartAndConformanceText) {
    struct Row {
        const char *part;
        const char *level_lines;
    } rows[] = {
        {"1",
         "  \"is_pdfa\": true,\n  \"pdfa_level\": 1,\n  \"pdfa_conformance\": \"ISO 19005-1\",\n"},
        {"2",
         "  \"is_pdfa\": true,\n  \"pdfa_level\": 2,\n  \"pdfa_conformance\": \"ISO 19005-2\",\n"},
        {"3",
         "  \"is_pdfa\": true,\n  \"pdfa_level\": 3,\n  \"pdfa_conformance\": \"ISO 19005-3\",\n"},
    };
    for (const Row &r : rows) {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        b.stream(4,
                 std::string("<x:xmpmeta><rdf:Description pdfaid:part=\"") + r.part +
                     "\" pdfaid:conformance=\"B\"/></x:xmpmeta>",
                 "/Type /Metadata /Subtype /XML");
        std::string text = report(fx::write_temp("claims.pdf", b.finish(1)));
        EXPECT_NE(text.find(r.level_lines), std::string::npos) << text;
        EXPECT_NE(
            text.find(features(false, true, false, true) + "  \"verdict\": \"compliant\"\n}\n"),
            std::string::npos)
            << text;
    }
}

TEST(Report, FileNameCleaning) {
    std::string dir = fx::temp_dir();
    std::string odd = dir + "/a\"b\\c\td.pdf";
    std::string text = report(odd);
    EXPECT_NE(text.find("\"file\": \"" + dir + "/a_b_c_d.pdf\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"error\": \"cannot open " + dir + "/a_b_c_d.pdf\""), std::string::npos);

    std::string long_path = "/" + std::string(299, 'n');
    text = report(long_path);
    EXPECT_NE(text.find("\"file\": \"" + long_path.substr(0, 254) + "\",\n"), std::string::npos);

    // The cut never splits a character: 127 two-byte characters after the
    // slash end at byte 255, so the last whole one ends at byte 253.
    std::string accents = "/";
    for (int i = 0; i < 150; i++) accents += "\xC3\xA9";
    text = report(accents);
    EXPECT_NE(text.find("\"file\": \"" + accents.substr(0, 253) + "\",\n"), std::string::npos);

    // Bytes that are not UTF-8 are shown as U+FFFD, in the name and in the
    // error text: a lone continuation byte, an overlong form, a surrogate, a
    // sequence cut short and 0xFF.
    std::string bad = dir + "/b\x80\xC0\xAF\xED\xA0\x80\xE2\x80x\xFF.pdf";
    std::string shown = dir +
        "/b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
        "\xEF\xBF\xBDx\xEF\xBF\xBD.pdf";
    text = report(bad);
    EXPECT_NE(text.find("\"file\": \"" + shown + "\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"error\": \"cannot open " + shown + "\""), std::string::npos) << text;
}

TEST(Report, LongErrorTextIsShortened) {
    // The closing lines hold at most 470 bytes of error text; a longer one
    // is cut to 467 bytes and marked with "...".
    std::string path = fx::temp_dir() + "/" + std::string(900, 'e');
    std::string text = report(path);
    std::string want = ("cannot open " + path).substr(0, 467) + "...";
    EXPECT_NE(text.find("  \"error\": \"" + want + "\",\n  \"verdict\": \"unreadable\"\n}\n"),
              std::string::npos)
        << text;
}

TEST(Report, FeatureFlags) {
    struct Row {
        const char *body;
        bool oi, xmp, icc, fonts;
    } rows[] = {
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 9 0 R >>", 0, 0, 0, 0},
        {"<< /Type /Font /Subtype/TrueType /BaseFont /Arial >>", 0, 0, 0, 0},
        // Only the names Type1 and TrueType are those subtypes.
        {"<< /Type /Font /Subtype /Type1C >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /Type1 /FontFile 9 0 R >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /Type0 /DescendantFonts [9 0 R] >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /MMType1 >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /Type3 >>", 0, 0, 0, 1},
        {"<< /Type /XObject /Subtype /Form /Resources << /Font << /F1 9 0 R >> >> >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /Type1X >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /TrueTypeX >>", 0, 0, 0, 1},
        {"<< /Type /Font /Subtype /Tr#75eType >>", 0, 0, 0, 0},
        // The subtype is the dictionary's own, not one nested deeper.
        {"<< /Type /Font /X << /Subtype /Type1 >> /Subtype /Type3 >>", 0, 0, 0, 1},
        // Names inside strings and comments are text, not keys or values.
        {"<< /Type /Font /Subtype /TrueType /Note (/FontFile2 9 0 R) >>", 0, 0, 0, 0},
        {"<< /Type /Font /Subtype /TrueType %/FontFile2 9 0 R\n >>", 0, 0, 0, 0},
        {"<< /Info (/Font /Subtype /Type1) >>", 0, 0, 0, 1},
        {"<< /Info (/OutputIntents [] /Metadata 9 0 R /ICCBased) >>", 0, 0, 0, 1},
        {"<< /Info <2F4D65746164617461> %/ICCBased\n >>", 0, 0, 0, 1},
        // Names spelled with # escapes are the names they spell.
        {"<< /Type /Font /Subtype /TrueType /Font#46ile2 9 0 R >>", 0, 0, 0, 1},
        {"<< /Meta#64ata 9 0 R /CS [/#49CCBased 9 0 R] >>", 0, 1, 1, 1},
        {"<< /Font /X /Subtype /Type >>", 0, 0, 0, 1},
        {"<< /Type /OutputIntent /S /GTS_PDFA1 >>", 1, 0, 0, 1},
        {"<< /OutputIntents [] >>", 1, 0, 0, 1},
        {"<< /OutputIntentX 1 >>", 0, 0, 0, 1},
        {"<< /Metadata 9 0 R >>", 0, 1, 0, 1},
        {"[/ICCBased 9 0 R]", 0, 0, 0, 1},
        {"<< /CS [/ICCBased 9 0 R] /Metadata 8 0 R /OutputIntents [] >>", 1, 1, 1, 1},
    };
    for (const Row &r : rows) {
        std::string text = report(fx::write_temp("features.pdf", doc_with(r.body)));
        EXPECT_NE(text.find(features(r.oi, r.xmp, r.icc, r.fonts)), std::string::npos)
            << r.body << "\n"
            << text;
    }
}

// A simple font's program is named by its font descriptor: a font whose
// descriptor names one is embedded, one whose descriptor names none is not.
TEST(Report, EmbeddedSimpleFontsThroughTheirDescriptor) {
    const char *font = "<< /Type /Font /Subtype /TrueType /BaseFont /A /FontDescriptor 9 0 R >>";
    const char *type1 = "<< /Type /Font /Subtype /Type1 /BaseFont /B /FontDescriptor 9 0 R >>";
    struct Row {
        const char *font, *descriptor;
        bool embedded;
    } rows[] = {
        {font, "<< /Type /FontDescriptor /FontName /A /FontFile2 8 0 R >>", true},
        {type1, "<< /Type /FontDescriptor /FontName /B /FontFile 8 0 R >>", true},
        {type1, "<< /Type /FontDescriptor /FontName /B /FontFile3 8 0 R >>", true},
        {font, "<< /Type /FontDescriptor /FontName /A /Flags 32 >>", false},
        {font, "<< /Type /FontDescriptor /X << /FontFile2 8 0 R >> >>", false},
        {font, "[/FontFile2]", false},
    };
    for (const Row &r : rows) {
        std::string text = report(fx::write_temp("descriptor.pdf", doc_with(r.font, r.descriptor)));
        EXPECT_NE(text.find(features(false, false, false, r.embedded)), std::string::npos)
            << r.descriptor << "\n"
            << text;
    }
}

// Every report must parse as JSON, whatever failed. Python's json module is
// the independent parser; its strict mode rejects raw control characters, and
// the bytes are decoded as strict UTF-8.
TEST(Report, EveryReportIsWellFormedJson) {
    if (!fx::have_tool("python3")) GTEST_SKIP() << "python3 not installed";
    std::string dir = fx::temp_dir();
    mkdir((dir + "/a-directory.pdf").c_str(), 0755);
    std::vector<std::string> paths = {
        dir + "/missing.pdf",
        dir + "/" + std::string(3000, 'x'),
        dir + "/q\"u\\o\te\n\r\x01\x1f.pdf",
        dir + "/bad\xff.pdf",
        dir + "/\xC3(\xA9\xF0\x9F\x98\xED\xBF\xBF\xF4\x90\x80\x80.pdf",
        dir + "/a-directory.pdf",
        fx::write_temp("j-empty.pdf", ""),
        fx::write_temp("j-text.pdf", "hello, no objects here"),
        fx::write_temp("j-enc.pdf", apitest::encrypted_doc()),
        fx::write_temp("j-nopages.pdf",
                       fx::PdfBuilder()
                           .obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
                           .obj(2, "<< /Type /Pages /Kids [] /Count 0 >>")
                           .finish(1)),
        fx::write_temp("j-trunc.pdf", fx::simple_doc(2).substr(0, 200)),
        fx::write_temp("j-catalog.pdf", fx::PdfBuilder().obj(1, "<< /Type /Catalog >>").finish(1)),
        fx::write_temp("j-ok.pdf", fx::simple_doc()),
    };
    // Multi-byte characters at every offset around the cut points.
    for (int shift = 0; shift < 4; shift++) {
        std::string p = dir + "/" + std::string((size_t)shift, 's');
        for (int i = 0; i < 400; i++) {
            p += (i % 2) ? "\xE2\x80\x94" : "\xF0\x9F\x98\x80";
            if (i == 60) paths.push_back(p);
        }
        paths.push_back(p);
    }
    std::string list;
    for (size_t i = 0; i < paths.size(); i++) {
        std::string file =
            fx::write_temp("report-" + std::to_string(i) + ".json", report(paths[i]));
        list += " '" + file + "'";
    }
    fx::write_temp("report-null.json", pdfa_report(nullptr));
    list += " '" + dir + "/report-null.json'";

    std::string script =
        fx::write_temp("check_json.py",
                       "import json, sys\n"
                       "bad = 0\n"
                       "for f in sys.argv[1:]:\n"
                       "    try:\n"
                       "        d = json.loads(open(f, 'rb').read().decode('utf-8'))\n"
                       "        assert isinstance(d, dict) and 'verdict' in d and 'loaded' in d\n"
                       "    except Exception as e:\n"
                       "        bad += 1\n"
                       "        print(f, e)\n"
                       "print('bad', bad)\n"
                       "sys.exit(1 if bad else 0)\n");
    std::string out;
    EXPECT_EQ(fx::run("python3 '" + script + "'" + list, &out), 0) << out;
}

// Needs the converter.
TEST(Report, ConvertedFileIsCompliant) {
    std::string in = fx::write_temp("rep-conv-in.pdf", apitest::text_doc());
    std::string out = fx::temp_dir() + "/rep-conv-out.pdf";
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1) << pdfa_last_error();
    std::string text = report(out);
    for (const char *line :
         {"  \"loaded\": true,\n  \"pdf_version\": \"1.7\",\n  \"encrypted\": false,\n"
          "  \"page_count\": 1,\n",
          "  \"is_pdfa\": true,\n  \"pdfa_level\": 2,\n  \"pdfa_conformance\": \"ISO 19005-2\",\n",
          "    \"has_output_intent\": true,\n    \"has_xmp_metadata\": true,\n"
          "    \"has_icc_profile\": true,\n",
          "  \"verdict\": \"compliant\"\n}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Packets as LaTeX's pdfx and other producers write them: the part as the
// text of a pdfaid:part element in a description of its own, the stream
// compressed, the output intent an object of its own. pdfa_check and the
// report give the declared part, whatever the intent says.
TEST(Report, ElementFormPacketsOfEachPart) {
    for (int part : {1, 2, 3}) {
        SCOPED_TRACE("part " + std::to_string(part));
        std::string xmp =
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.1.0\">\n"
            "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "    <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "      <dc:format>application/pdf</dc:format>\n"
            "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">pdfaid:part=\"9\"</rdf:li>"
            "</rdf:Alt></dc:title>\n"
            "    </rdf:Description>\n"
            "    <rdf:Description rdf:about=\"\"\n"
            "        xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
            "      <pdfaid:part>" +
            std::to_string(part) +
            "</pdfaid:part>\n"
            "      <pdfaid:conformance>B</pdfaid:conformance>\n"
            "    </rdf:Description>\n"
            "  </rdf:RDF>\n"
            "</x:xmpmeta>\n" +
            std::string(200, ' ') + "\n<?xpacket end=\"w\"?>";
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R /OutputIntents [5 0 R] >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        b.flate_stream(4, xmp, "/Type /Metadata /Subtype /XML");
        b.obj(5, "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) >>");
        std::string path = fx::write_temp("element-" + std::to_string(part) + ".pdf", b.finish(1));
        EXPECT_EQ(pdfa_check(path.c_str()), part);
        std::string text = report(path);
        EXPECT_NE(
            text.find("  \"is_pdfa\": true,\n  \"pdfa_level\": " + std::to_string(part) +
                      ",\n  \"pdfa_conformance\": \"ISO 19005-" + std::to_string(part) + "\",\n"),
            std::string::npos)
            << text;
    }
}
