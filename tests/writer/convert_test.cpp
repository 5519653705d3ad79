// The conversion driver and page wrapping, checked on the files they write:
// layout and numbering, cross-reference table and trailer, page geometry,
// content, failures, determinism and the safe replacement of the output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "pdfa.h"
#include "reader/doc.h"
#include "support/fixture.h"
#include "support/writer_util.h"
#include "writer/convert.h"
#include "writer/collect/page_content.h"

namespace {

struct Result {
    int rc;
    std::string err;
    wu::OutFile f;
};

Result convert(const std::string &pdf, int level = 2) {
    static int n = 0;
    std::string in = fx::write_temp("conv" + std::to_string(n) + ".pdf", pdf);
    std::string out = fx::temp_dir() + "/conv" + std::to_string(n++) + "-out.pdf";
    int rc = level == 1 ? pdfa_convert_1b(in.c_str(), out.c_str())
                        : pdfa_convert_2b(in.c_str(), out.c_str());
    Result r{rc, pdfa_last_error(), {}};
    if (rc) {
        r.f = wu::parse_out(fx::read_file(out));
        EXPECT_EQ(r.f.error, "") << "structure of " << out;
        EXPECT_EQ(wu::check_refs(r.f), "");
        EXPECT_EQ(wu::unreferenced(r.f), "");
    }
    unlink(out.c_str());
    return r;
}

// A one-page document with the given page dictionary entries and extra objects.
std::string one_page(const std::string &page_entries) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R " + page_entries + " >>");
    b.stream(4, "0 0 m 10 10 l S");
    return b.finish();
}

TEST(ConvertLayout, OnePageWithoutResources) {
    Result r = convert(one_page("/MediaBox [0 0 612 792] /Contents 4 0 R"));
    ASSERT_EQ(r.rc, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Object streams came with PDF 1.5.
    EXPECT_EQ(r.f.bytes.substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_TRUE(r.f.packed);
    EXPECT_EQ(r.f.size, 17);
    EXPECT_EQ(
        wu::dict(r.f, 1),
        "<< /Type /Catalog /Pages 2 0 R /Metadata 15 0 R /OutputIntents [ 14 0 R ] >>\nendobj\n");
    EXPECT_EQ(wu::dict(r.f, 2), "<< /Type /Pages /Count 1 /Kids [3 0 R]>>\nendobj\n");
    EXPECT_NE(r.f.trailer.find("/Root 1 0 R /Info 16 0 R"), std::string::npos);
    // Objects appear in number order. No text shows the embedded font, so
    // its numbers (6..10) stay free, as do 12 and 13, which nothing names.
    int64_t last = 0;
    for (int64_t k = 1; k < 17; k++) {
        if ((k >= 6 && k <= 10) || k == 12 || k == 13) {
            EXPECT_LT(r.f.offsets[k], 0) << k;
            continue;
        }
        ASSERT_GE(r.f.offsets[k], 0) << k;
        EXPECT_GT(r.f.offsets[k], last) << k;
        last = r.f.offsets[k];
    }
    // The content, unfiltered in the input, is written compressed.
    const std::string form = wu::dict(r.f, 4);
    EXPECT_EQ(form.rfind("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode "
                         "/Length ",
                         0),
              0u)
        << form;
    EXPECT_TRUE(form.find(" /Resources << >> >> ") != std::string::npos) << form;
    EXPECT_EQ(wu::data(r.f, 4), "0 0 m 10 10 l S");
    // The new page names its form, content stream and the profile.
    EXPECT_EQ(wu::dict(r.f, 3),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources "
              "<< /ColorSpace << /DefaultRGB [ /ICCBased 11 0 R ] >> /XObject << /P0 4 0 R >> >> "
              ">>\nendobj\n");
    EXPECT_EQ(
        wu::obj(r.f, 5),
        "5 0 obj\n<< /Length 26 >>\nstream\nq 1 0 0 1 0 0 cm /P0 Do Q\n\nendstream\nendobj\n");
}

// The file identifier is a digest of the input file and the part: the
// same for every conversion of one input to one part, different for the
// other part and for an input that differs in one byte.
TEST(ConvertLayout, TrailerIdIsTheDigestOfTheInputAndThePart) {
    const std::string in = one_page("/Contents 4 0 R");
    std::string changed = in;
    changed[changed.find("10 10 l")] = '9';
    auto id_of = [](const Result &r) {
        size_t at = r.f.trailer.find("/ID [<");
        return at == std::string::npos ? std::string() : r.f.trailer.substr(at + 6, 32);
    };
    std::string ids[2];
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        Result r = convert(in, part), again = convert(in, part);
        ASSERT_EQ(r.rc, 1) << r.err;
        std::string id = id_of(r);
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        // The embedded font is not shown: part 1 adds no CIDSet for it.
        std::string want =
            "trailer\n<< /Size 17 /Root 1 0 R /Info 16 0 R /ID [<" + id + "><" + id + ">] >>\n";
        EXPECT_EQ(r.f.trailer, want);
        EXPECT_EQ(id_of(again), id);
        if (part == 1) {
            std::string tail = r.f.bytes.substr(r.f.bytes.rfind("startxref"));
            EXPECT_EQ(tail, "startxref " + std::to_string(r.f.xref) + "\n%%EOF\n");
        }
        EXPECT_EQ(r.f.packed, part == 2);
        Result other = convert(changed, part);
        ASSERT_EQ(other.rc, 1) << other.err;
        EXPECT_NE(id_of(other), id);
        ids[part - 1] = id;
    }
    EXPECT_NE(ids[0], ids[1]);
}

// Part 2 writes every object that is no stream into an object stream of
// at most a hundred and ends in a cross-reference stream; part 1, which
// forbids both, writes each object in the file and a table. The objects
// read the same either way, and qpdf finds nothing wrong with either.
TEST(ConvertLayout, PartTwoWritesDictionariesIntoObjectStreams) {
    fx::PdfBuilder b;
    std::string states;
    for (int k = 0; k < 250; k++)
        states += "/G" + std::to_string(k) + " " + std::to_string(10 + k) + " 0 R ";
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
             "/Resources << /ExtGState << " + states + ">> >> >>");
    b.stream(4, "/G7 gs 0 0 m 10 10 l S");
    for (int k = 0; k < 250; k++)
        b.obj(10 + k, "<< /Type /ExtGState /LW " + std::to_string(k) + " >>");
    const std::string pdf = b.finish();
    Result two = convert(pdf, 2), one = convert(pdf, 1);
    ASSERT_EQ(two.rc, 1) << two.err;
    ASSERT_EQ(one.rc, 1) << one.err;
    ASSERT_TRUE(two.f.packed);
    EXPECT_FALSE(one.f.packed);
    EXPECT_EQ(one.f.raw.find("/ObjStm"), std::string::npos);
    EXPECT_GE(two.f.object_streams, 3);
    for (int64_t k = 1; k < two.f.size; k++) {
        if (two.f.offsets[k] < 0) continue;
        const bool stream = wu::obj(two.f, k).size() > wu::dict(two.f, k).size() + 20;
        EXPECT_EQ(two.f.compressed[k], !stream) << k;
    }
    const int64_t C = wu::first_carried(two.f);
    ASSERT_EQ(C, wu::first_carried(one.f));
    for (int64_t k = C; k < C + 250; k++) EXPECT_EQ(wu::dict(two.f, k), wu::dict(one.f, k)) << k;
    EXPECT_NE(wu::all_dicts(two.f).find("<< /Type /ExtGState /LW 249 >>"), std::string::npos);
    if (fx::have_tool("qpdf")) {
        for (const Result *r : {&two, &one}) {
            std::string path = fx::write_temp("packed.pdf", r->f.raw), log;
            EXPECT_EQ(fx::run("qpdf --check '" + path + "' 2>&1", &log), 0) << log;
            EXPECT_NE(log.find("No syntax or stream encoding errors"), std::string::npos) << log;
        }
    }
}

TEST(ConvertLayout, ThreePagesWithSevenCarriedObjects) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /A 10 0 R /B 11 0 R /C 12 0 R "
          ">> >> >>");
    b.obj(4,
          "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /A 12 0 R /D 13 0 R >> >> >>");
    b.obj(5,
          "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /E 14 0 R /F 15 0 R /G 16 0 R "
          ">> >> >>");
    for (int k = 10; k <= 16; k++)
        b.obj(k, "<< /Type /ExtGState /CA 0." + std::to_string(k - 9) + " >>");
    Result r = convert(b.finish());
    ASSERT_EQ(r.rc, 1) << r.err;
    EXPECT_EQ(r.f.size, 30);  // F = 12, C = 23
    EXPECT_EQ(wu::dict(r.f, 2), "<< /Type /Pages /Count 3 /Kids [3 0 R 6 0 R 9 0 R]>>\nendobj\n");
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(wu::dict(r.f, 23 + k),
                  "<< /Type /ExtGState /CA 0." + std::to_string(k + 1) + " >>\nendobj\n");
    EXPECT_NE(wu::dict(r.f, 7).find("/Resources << /ExtGState << /A 25 0 R /D 26 0 R >> >>"),
              std::string::npos);
    // Carried objects follow the information dictionary.
    EXPECT_GT(r.f.offsets[23], r.f.offsets[22]);
}

TEST(ConvertLayout, TwoConversionsAreIdenticalAndLevelsDifferOnlyInMetadata) {
    std::string pdf = fx::simple_doc(3);
    Result a = convert(pdf), b = convert(pdf), one = convert(pdf, 1);
    ASSERT_EQ(a.rc, 1) << a.err;
    EXPECT_EQ(a.f.bytes, b.f.bytes);
    ASSERT_EQ(one.rc, 1);
    // Up to the embedded font's program: its descriptors name a CIDSet in
    // part 1 only.
    int64_t program = 3 * 3 + 3 + 2;
    for (int64_t k = 1; k < program; k++) EXPECT_EQ(wu::obj(a.f, k), wu::obj(one.f, k)) << k;
    EXPECT_NE(a.f.bytes, one.f.bytes);
}

struct Geo {
    const char *entries;  // page dictionary entries
    const char *parent_rotate;
    const char *bbox, *matrix, *mediabox, *line;
};

TEST(PageGeometry, RotationsBoxesAndTranslation) {
    const Geo cases[] = {
        {"/MediaBox [0 0 612 792]", "", "[0 0 612 792]", "", "[0 0 612 792]",
         "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 90", "", "[0 0 612 792]", " /Matrix [0 -1 1 0 0 612]",
         "[0 0 792 612]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 180", "", "[0 0 612 792]", " /Matrix [-1 0 0 -1 612 792]",
         "[0 0 612 792]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 270", "", "[0 0 612 792]", " /Matrix [0 1 -1 0 792 0]",
         "[0 0 792 612]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 450", "", "[0 0 612 792]", " /Matrix [0 -1 1 0 0 612]",
         "[0 0 792 612]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 45", "", "[0 0 612 792]", "", "[0 0 612 792]",
         "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792]", " /Rotate 270", "[0 0 612 792]", " /Matrix [0 1 -1 0 792 0]",
         "[0 0 792 612]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 612 792] /Rotate 0", " /Rotate 90", "[0 0 612 792]", "", "[0 0 612 792]",
         "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        // A box away from the origin: the new page is its extent, and the
        // translation puts its visible corner on the origin.
        {"/MediaBox [0 0 612 792] /CropBox [10 20 300 400]", "", "[10 20 300 400]", "",
         "[0 0 290 380]", "q 1 0 0 1 -10 -20 cm /P0 Do Q\n"},
        {"/CropBox [10 20 300 400] /Rotate 180", "", "[10 20 300 400]",
         " /Matrix [-1 0 0 -1 300 400]", "[0 0 290 380]", "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
        {"/CropBox [10 20 300 400] /Rotate 90", "", "[10 20 300 400]", " /Matrix [0 -1 1 0 0 300]",
         "[0 0 380 290]", "q 1 0 0 1 -20 0 cm /P0 Do Q\n"},
        {"/CropBox [10 20 300 400] /Rotate 270", "", "[10 20 300 400]", " /Matrix [0 1 -1 0 400 0]",
         "[0 0 380 290]", "q 1 0 0 1 0 -10 cm /P0 Do Q\n"},
        {"/MediaBox [0 0 595.3 842]", "", "[0 0 595.3000 842]", "", "[0 0 595.3000 842]",
         "q 1 0 0 1 0 0 cm /P0 Do Q\n"},
    };
    for (const Geo &g : cases) {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1") + g.parent_rotate + " >>");
        b.obj(3, std::string("<< /Type /Page /Parent 2 0 R ") + g.entries + " >>");
        Result r = convert(b.finish());
        ASSERT_EQ(r.rc, 1) << r.err;
        std::string form = wu::dict(r.f, 4);
        EXPECT_EQ(form.substr(0, form.find(" /Length")),
                  std::string("<< /Type /XObject /Subtype /Form /BBox ") + g.bbox + g.matrix)
            << g.entries << g.parent_rotate;
        EXPECT_NE(wu::dict(r.f, 3).find(std::string("/MediaBox ") + g.mediabox), std::string::npos)
            << g.entries;
        EXPECT_EQ(wu::data(r.f, 5), std::string(g.line)) << g.entries;
    }
}

TEST(PageContent, SingleArrayInlineAndFailures) {
    // A single compressed stream that needs no change keeps its bytes.
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    b.flate_stream(4, "0 0 m 20 20 l S");
    Result r = convert(b.finish());
    ASSERT_EQ(r.rc, 1) << r.err;
    EXPECT_EQ(wu::data(r.f, 4), "0 0 m 20 20 l S");
    EXPECT_EQ(wu::raw_data(r.f, 4), fx::zlib_compress("0 0 m 20 20 l S"));

    struct Case {
        const char *contents;
        const char *want;  // null: the conversion fails
    } cases[] = {
        {"/Contents [4 0 R 5 0 R]", "0 0 m\n10 10 l S"},  // joined with a line feed
        {"/Contents [4 0 R 9 0 R]", "0 0 m"},             // the missing one skipped
        {"/Contents [8 0 R 9 0 R]", nullptr},             // nothing decodable
        {"/Contents 6 0 R", "0 0 m\n10 10 l S"},          // an array object
        {"/Contents 7 0 R", nullptr},                     // neither stream nor array
        {"/Contents /Foo", nullptr},
        {"/Contents << /Length 5 >> stream\nBT ET\nendstream", "BT ET"},
        {"/Contents << /Length 99 >> stream\nBT ET\nendstream", nullptr},
        {"", ""},
    };
    for (const Case &c : cases) {
        fx::PdfBuilder d;
        d.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        d.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        d.obj(3, std::string("<< /Type /Page /Parent 2 0 R ") + c.contents + " >>");
        d.stream(4, "0 0 m");
        d.flate_stream(5, "10 10 l S");
        d.obj(6, "[4 0 R 5 0 R]");
        d.obj(7, "<< /A 1 >>");
        d.obj(8, "42");
        Result rr = convert(d.finish());
        if (c.want) {
            ASSERT_EQ(rr.rc, 1) << c.contents << ": " << rr.err;
            EXPECT_EQ(wu::data(rr.f, 4), c.want) << c.contents;
        } else {
            EXPECT_EQ(rr.rc, 0) << c.contents;
            EXPECT_EQ(rr.err, "page 1: cannot read content stream") << c.contents;
        }
    }
}

// Content compressed far beyond 20:1 (grid-like drawings) converts; what
// ends a conversion is the budget of decoded bytes, for a single stream and
// for a stream inside a /Contents array alike.
TEST(PageContent, AnyRatioConvertsAndTheBudgetEndsIt) {
    std::string grid;
    for (int i = 0; grid.size() < 3000000; i++) grid += "0 0 m 10 10 l S\n";
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    b.flate_stream(4, grid);
    b.flate_stream(5, "q");
    b.obj(6, "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 4 0 R] >>");
    const std::string pdf = b.finish();
    ASSERT_GT(grid.size() / fx::zlib_compress(grid).size(), 20u);
    Result r = convert(pdf);
    ASSERT_EQ(r.rc, 1) << r.err;
    EXPECT_TRUE(wu::data(r.f, 4) == grid);

    Doc doc;
    ASSERT_EQ(doc_load(fx::write_temp("budget.pdf", pdf).c_str(), &doc), 0);
    for (int64_t page : {3, 6}) {
        SCOPED_TRACE(page);
        const uint64_t need = grid.size() + (page == 6 ? 1 : 0);
        for (uint64_t budget : {need, need - 1}) {
            Buf scratch = {nullptr, 0, 0}, joined = {nullptr, 0, 0};
            const unsigned char *out = nullptr;
            int64_t len = 0;
            uint64_t left = budget;
            pdfa_cleanup();
            int rc =
                page_content(&doc, doc_find(&doc, page), 1, &scratch, &joined, &out, &len, &left);
            if (budget == need) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(left, 0u);
                EXPECT_EQ(len, (int64_t)(page == 6 ? grid.size() + 2 : grid.size()));
            } else {
                EXPECT_EQ(rc, -1);
                EXPECT_STREQ(pdfa_last_error(), "page 1: content stream too large to decode");
            }
            free(scratch.data);
            free(joined.data);
        }
    }
    doc_free(&doc);
}

TEST(ConvertFailures, MessagesBeforeAnythingIsWritten) {
    Doc doc;
    memset(&doc, 0, sizeof doc);
    std::string out = fx::temp_dir() + "/never.pdf";
    EXPECT_EQ(pdfa_convert_core(&doc, nullptr, 2), 0);
    EXPECT_STREQ(pdfa_last_error(), "NULL output path");
    EXPECT_EQ(pdfa_convert_core(&doc, out.c_str(), 2), 0);
    EXPECT_STREQ(pdfa_last_error(), "document has no pages");
    doc.pages.count = 100001;
    EXPECT_EQ(pdfa_convert_core(&doc, out.c_str(), 2), 0);
    EXPECT_STREQ(pdfa_last_error(), "too many pages (100001)");
    EXPECT_FALSE(fx::file_exists(out));
}

// Entries of a directory except . and ..
std::vector<std::string> dir_entries(const std::string &dir) {
    std::string listing;
    fx::run("ls -A '" + dir + "'", &listing);
    std::vector<std::string> names;
    size_t p = 0;
    while (p < listing.size()) {
        size_t e = listing.find('\n', p);
        names.push_back(listing.substr(p, e - p));
        p = e + 1;
    }
    return names;
}

TEST(SafeOutput, FailuresLeaveTheOutputAndNoTemporaryFile) {
    std::string dir = fx::temp_dir() + "/safe";
    mkdir(dir.c_str(), 0777);
    std::string good = fx::write_temp("safe-good.pdf", one_page("/Contents 4 0 R"));
    std::string bad = fx::write_temp("safe-bad.pdf", one_page("/Contents /Nothing"));
    std::string out = dir + "/out.pdf";
    ASSERT_EQ(pdfa_convert_2b(good.c_str(), out.c_str()), 1);
    std::string before = fx::read_file(out);
    EXPECT_EQ(pdfa_convert_2b(bad.c_str(), out.c_str()), 0);
    EXPECT_EQ(fx::read_file(out), before);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>({"out.pdf"}));

    std::string missing = dir + "/no/such/dir/out.pdf";
    EXPECT_EQ(pdfa_convert_2b(good.c_str(), missing.c_str()), 0);
    EXPECT_EQ(pdfa_last_error(), "cannot write " + missing);

    // A full device takes fewer bytes than the file holds.
    if (fx::file_exists("/dev/full")) {
        EXPECT_EQ(pdfa_convert_2b(good.c_str(), "/dev/full"), 0);
        EXPECT_STREQ(pdfa_last_error(), "short write to /dev/full: No space left on device");
    }
    // A device is written directly, not replaced.
    EXPECT_EQ(pdfa_convert_2b(good.c_str(), "/dev/null"), 1);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>({"out.pdf"}));
}

// Runs f in a child process as a user other than root where the test runs
// as root (nobody), so that permissions bind; f's result is the exit status.
template <class F>
int as_unprivileged(F f) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(f());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SafeOutput, ReplacedFileKeepsItsOwnerAndAnUnwritableOneStays) {
    // Outside the test's private directory, which the other user could not
    // enter.
    std::string tmpl = "/tmp/pdfa-owners-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    std::string in = dir + "/in.pdf";
    {
        std::string bytes = one_page("/Contents 4 0 R");
        FILE *f = fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        chmod(in.c_str(), 0644);
    }
    std::string out = dir + "/out.pdf";
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1);
    const std::string expected = fx::read_file(out);
    struct stat st;
    if (geteuid() == 0) {
        // Root replacing another user's set-user-ID file: the owner stays,
        // the set-user-ID bit goes.
        ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(out.c_str(), 04755), 0);
        ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1);
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
    // A read-only output in a writable directory is refused as a shell
    // redirection refuses it, and stays as it was; a writable one is
    // replaced.
    std::string ro = dir + "/ro.pdf", rw = dir + "/rw.pdf";
    int rc = as_unprivileged([&] {
        FILE *f = fopen(ro.c_str(), "w");
        if (!f) return 10;
        fputs("old", f);
        fclose(f);
        if (chmod(ro.c_str(), 0444) != 0) return 11;
        if (pdfa_convert_2b(in.c_str(), ro.c_str()) != 0) return 12;
        if (ro + ": Permission denied" != pdfa_last_error()) return 13;
        if (fx::read_file(ro) != "old") return 14;
        if ((f = fopen(rw.c_str(), "w")) == nullptr) return 15;
        fclose(f);
        if (pdfa_convert_2b(in.c_str(), rw.c_str()) != 1) return 16;
        return fx::read_file(rw) == expected ? 0 : 17;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dir_entries(dir),
              std::vector<std::string>({"in.pdf", "out.pdf", "ro.pdf", "rw.pdf"}));
    fx::run("rm -rf '" + dir + "'");
}

// Pages whose content makes an output of several megabytes, which goes to
// its file in pieces; the last page's content is unreadable when broken.
std::string many_pages(bool broken) {
    const int n = 40;
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < n; i++) kids += std::to_string(3 + 2 * i) + " 0 R ";
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    for (int i = 0; i < n; i++) {
        std::string content;
        // Numbers that follow no pattern, so that the pages compress little.
        uint32_t x = 12345u + (uint32_t)i;
        for (; content.size() < 150000;) {
            x = x * 1103515245u + 12345u;
            content += std::to_string(x >> 8) + " " + std::to_string(x & 0xFFFF) + " m\n";
        }
        bool last = i == n - 1;
        b.obj(3 + 2 * i,
              "<< /Type /Page /Parent 2 0 R /Contents " +
                  (broken && last ? std::string("/Nothing") : std::to_string(4 + 2 * i) + " 0 R") +
                  " >>");
        b.flate_stream(4 + 2 * i, content);
    }
    return b.finish();
}

TEST(SafeOutput, AnOutputWrittenInPiecesIsTheOutputWrittenWhole) {
    std::string dir = fx::temp_dir() + "/pieces";
    mkdir(dir.c_str(), 0777);
    std::string good = fx::write_temp("pieces-good.pdf", many_pages(false));
    std::string bad = fx::write_temp("pieces-bad.pdf", many_pages(true));
    std::string out = dir + "/out.pdf";
    ASSERT_EQ(pdfa_convert_2b(good.c_str(), out.c_str()), 1) << pdfa_last_error();
    const std::string pieces = fx::read_file(out);
    ASSERT_GT(pieces.size(), 2000000u);
    wu::OutFile f = wu::parse_out(pieces);
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(wu::check_refs(f), "");
    EXPECT_EQ(wu::unreferenced(f), "");

    // A FIFO is no file to replace: the output is built whole and written
    // to it at the end, and it must be the same bytes.
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string whole;
    std::thread reader([&] { whole = fx::read_file(fifo); });
    EXPECT_EQ(pdfa_convert_2b(good.c_str(), fifo.c_str()), 1) << pdfa_last_error();
    reader.join();
    unlink(fifo.c_str());
    EXPECT_TRUE(whole == pieces) << whole.size() << " against " << pieces.size();

    // A conversion that fails after pieces went to the new file removes it
    // and leaves the old output as it was.
    EXPECT_EQ(pdfa_convert_2b(bad.c_str(), out.c_str()), 0);
    EXPECT_STREQ(pdfa_last_error(), "page 40: cannot read content stream");
    EXPECT_TRUE(fx::read_file(out) == pieces);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>({"out.pdf"}));

    // A piece that does not fit (the file size limit here) fails the
    // conversion with the short write and the system's reason, in a child
    // that the limit binds.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
        int rc = pdfa_convert_2b(good.c_str(), out.c_str());
        _exit(rc == 0 && ("short write to " + out + ": File too large") == pdfa_last_error() ? 0
                                                                                        : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fx::read_file(out) == pieces);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>({"out.pdf"}));
}

TEST(SafeOutput, PermissionsSymlinksAndConvertingOntoItself) {
    std::string dir = fx::temp_dir() + "/safe2";
    mkdir(dir.c_str(), 0777);
    std::string in = fx::write_temp("safe2-in.pdf", one_page("/Contents 4 0 R"));
    std::string out = dir + "/new.pdf";
    mode_t old = umask(027);
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::string expected = fx::read_file(out);
    // Replacing a file keeps its permission bits (a private file stays
    // private) but not set-user-ID or set-group-ID, which would then hold
    // for the file's new bytes.
    for (auto [m, kept] : {std::pair<mode_t, mode_t>{0600u, 0600u}, {0604u, 0604u},
                           {04755u, 0755u}, {06750u, 0750u}, {01644u, 01644u}}) {
        ASSERT_EQ(chmod(out.c_str(), m), 0);
        ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1);
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kept) << std::oct << m;
    }

    // A symbolic link (relative, and dangling before the first write) is
    // written through: the link stays, its target gets the file.
    std::string link = dir + "/link.pdf";
    ASSERT_EQ(symlink("target.pdf", link.c_str()), 0);
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), link.c_str()), 1);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fx::read_file(dir + "/target.pdf"), expected);
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), link.c_str()), 1);  // and again, now that it exists
    EXPECT_EQ(fx::read_file(dir + "/target.pdf"), expected);

    // Converting a file onto itself replaces it with its conversion.
    std::string self = dir + "/self.pdf";
    fx::run("cp '" + in + "' '" + self + "'");
    ASSERT_EQ(pdfa_convert_2b(self.c_str(), self.c_str()), 1) << pdfa_last_error();
    EXPECT_EQ(fx::read_file(self), expected);
    EXPECT_EQ(dir_entries(dir),
              std::vector<std::string>({"link.pdf", "new.pdf", "self.pdf", "target.pdf"}));

    // The longest names a directory allows are written: the temporary file
    // has a short name of its own.
    std::string dir3 = fx::temp_dir() + "/safe3";
    mkdir(dir3.c_str(), 0777);
    for (size_t n : {250u, 255u}) {
        std::string name = std::string(n - 4, 'n') + ".pdf";
        ASSERT_EQ(pdfa_convert_2b(in.c_str(), (dir3 + "/" + name).c_str()), 1) << pdfa_last_error();
        EXPECT_EQ(fx::read_file(dir3 + "/" + name), expected);
    }
    EXPECT_EQ(dir_entries(dir3).size(), 2u);
}

}  // namespace
