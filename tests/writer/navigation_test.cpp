// The document's navigation and form in the output: outline items, named
// destinations and page labels that read back as the input's, the catalog's
// viewing entries, and filled form fields whose values show.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/nav_util.h"
#include "support/render_util.h"

namespace {

using nu::has;

// Three pages (objects 10, 11, 12; the second turned a quarter and cropped),
// an outline of two items and a child, named destinations in a tree of two
// levels and in the older dictionary, and page labels.
std::string navigation_doc(const std::string &catalog_extra, const std::string &open = "43 0 R") {
    fx::PdfBuilder b;
    b.obj(1,
          "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 30 0 R /JavaScript 40 "
          "0 R /EmbeddedFiles 41 0 R >> /Dests << /third [12 0 R /Fit] >> /PageLabels << /Nums [0 "
          "<< /S /r >> 1 << /S "
          "/D /P (A-) /St 7 >>] >> /StructTreeRoot 42 0 R /MarkInfo << /Marked true >> "
          "/OpenAction " +
              open + " " + catalog_extra + " >>");
    b.obj(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 /MediaBox [0 0 400 500] >>");
    b.obj(10, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R >>");
    b.obj(11,
          "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Rotate 90 /CropBox [50 0 400 500] >>");
    b.obj(12, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R >>");
    b.stream(13, "0 0 m 10 10 l S");
    b.obj(20, "<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 3 >>");
    b.obj(21,
          "<< /Title (One) /Parent 20 0 R /Next 22 0 R /First 23 0 R /Last 23 0 R /Count 1 /Dest "
          "[11 0 R /FitH 300] /SE 42 0 R >>");
    b.obj(22, "<< /Title (Two) /Parent 20 0 R /Prev 21 0 R /A << /S /GoTo /D (second) >> >>");
    b.obj(23, "<< /Title (One.1) /Parent 21 0 R /A 24 0 R >>");
    b.obj(24, "<< /S /GoTo /D [12 0 R /XYZ 10 20 null] /Next << /S /JavaScript /JS (x) >> >>");
    b.obj(30, "<< /Kids [31 0 R 32 0 R] >>");
    b.obj(31, "<< /Limits [(first) (first)] /Names [(first) 34 0 R] >>");
    b.obj(32,
          "<< /Limits [(second) (second)] /Names [(second) << /D [11 0 R /XYZ 60 100 0] >>] >>");
    b.obj(34, "[10 0 R /FitR 10 20 30 40]");
    b.obj(40, "<< /Names [(js) << /S /JavaScript /JS (x) >>] >>");
    b.obj(41, "<< /Names [] >>");
    b.obj(42, "<< /Type /StructTreeRoot >>");
    b.obj(43, "<< /S /JavaScript /JS (x) >>");
    b.obj(50, "(fr)");
    b.obj(51, "[11 0 R /XYZ 60 100 0]");
    b.obj(52, "<< /S /GoTo /D [12 0 R /Fit] >>");
    return b.finish(1);
}

TEST(Navigation, OutlineNamedDestinationsAndLabelsAreCarried) {
    nu::Converted out = nu::convert(
        "navigation",
        navigation_doc("/PageMode /UseOutlines /PageLayout /TwoPageLeft /ViewerPreferences << "
                       "/DisplayDocTitle true >> /Lang <FEFF00640065002D00430048>"),
        1);
    std::string cat = wu::dict(out.f, 1);
    // The items: page 11 is the second page (6 0 R), turned: /FitH becomes
    // /FitV at the line's place on the new page (y - 0); page 12 is 9 0 R,
    // a page that the transform leaves as it is, so its coordinates are
    // copied as they stand.
    std::string one =
        wu::dict(out.f, nu::ref_of(wu::dict(out.f, nu::ref_of(cat, "Outlines")), "First"));
    EXPECT_TRUE(has(one, "/Title (One)") && has(one, "/Dest [ 6 0 R /FitV 300 ]")) << one;
    EXPECT_FALSE(has(one, "/SE")) << one;
    std::string sub = wu::dict(out.f, nu::ref_of(one, "First"));
    std::string act = wu::dict(out.f, nu::ref_of(sub, "A"));
    EXPECT_TRUE(has(act, "<< /S /GoTo /D [9 0 R /XYZ 10 20 null] >>")) << act;  // its script went
    EXPECT_EQ(out.counts.outline_items, 3);
    // The named destinations: the tree's nodes and values, the older
    // dictionary; in a turned page (60, 100) lands at (100 - 0, 400 - 60).
    EXPECT_TRUE(has(cat, "/Names << /Dests ")) << cat;
    std::string root = wu::dict(out.f, nu::ref_of(cat, "Dests"));
    std::vector<int64_t> kids = nu::array_refs(root, "Kids");
    ASSERT_EQ(kids.size(), 2u) << root;
    std::string leaf1 = wu::dict(out.f, kids[0]), leaf2 = wu::dict(out.f, kids[1]);
    EXPECT_TRUE(has(wu::dict(out.f, wu::refs(leaf1).at(0)), "[3 0 R /FitR 10 20 30 40]")) << leaf1;
    EXPECT_TRUE(has(leaf2, "(second) << /D [ 6 0 R /XYZ 100 340 0 ] >>")) << leaf2;
    EXPECT_TRUE(has(cat, "/Dests << /third [9 0 R /Fit] >>")) << cat;
    // Viewing entries; /TwoPageLeft is not of PDF 1.4, the language tag is
    // written plainly; structure, scripts, embedded files and an opening
    // action that is a script are not carried.
    EXPECT_TRUE(has(cat, "/PageMode /UseOutlines")) << cat;
    EXPECT_FALSE(has(cat, "/PageLayout")) << cat;
    EXPECT_TRUE(has(cat, "/ViewerPreferences << /DisplayDocTitle true >>")) << cat;
    EXPECT_TRUE(has(cat, "/Lang (de-CH)")) << cat;
    for (const char *gone :
         {"/StructTreeRoot", "/MarkInfo", "/OpenAction", "/JavaScript", "/EmbeddedFiles"})
        EXPECT_FALSE(has(out.f.bytes, gone)) << gone;

    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    // Page labels read back as the input's.
    std::string a, b;
    fx::run("qpdf --json=2 --json-key=pagelabels '" + out.in + "'", &a);
    fx::run("qpdf --json=2 --json-key=pagelabels '" + out.path + "'", &b);
    EXPECT_NE(a.find("\"/P\": \"u:A-\""), std::string::npos) << a;
    EXPECT_EQ(a, b);
}

TEST(Navigation, LanguageAndLayoutEntriesAreKeptOnlyWhenValid) {
    struct Case {
        std::string extra;
        int level;
        std::string want;  // in the catalog; empty: none of the entries
    } cases[] = {
        {"/Lang (en-US) /PageLayout /TwoPageLeft", 2, "/PageLayout /TwoPageLeft /Lang (en-US)"},
        {"/Lang (en_US)", 2, ""},
        {"/Lang (en-Switzerland)", 2, ""},  // a subtag of more than eight letters
        {"/Lang 50 0 R", 2, "/Lang (fr)"},
        {"/PageMode /UseAttachments", 2, ""},
    };
    for (const Case &c : cases) {
        nu::Converted out = nu::convert("lang", navigation_doc(c.extra), c.level);
        std::string cat = wu::dict(out.f, 1);
        SCOPED_TRACE(c.extra);
        if (c.want.empty()) {
            EXPECT_FALSE(has(cat, "/Lang") || has(cat, "/PageLayout") || has(cat, "/PageMode"))
                << cat;
        } else {
            EXPECT_TRUE(has(cat, c.want)) << cat;
        }
    }
}

// The document opens where the input's did: a destination is pointed at
// the new page (and turned with it); an action is held to the rules of
// links' actions.
TEST(Navigation, OpeningDestinationIsCarried) {
    struct Case {
        std::string open;
        std::string want;  // in the catalog's entry, or in the object it names; empty: no entry
    } cases[] = {
        {"[12 0 R /Fit]", "/OpenAction [9 0 R /Fit]"},
        {"[11 0 R /XYZ 60 100 0]", "/OpenAction [ 6 0 R /XYZ 100 340 0 ]"},
        {"51 0 R", "[ 6 0 R /XYZ 100 340 0 ]"},  // the object is carried, turned
        {"52 0 R", "/D [9 0 R /Fit]"},
        {"<< /S /Named /N /LastPage >>", "/OpenAction << /S /Named /N /LastPage >>"},
        {"43 0 R", ""},         // a script
        {"[99 0 R /Fit]", ""},  // no such page
        {"<< /S /Launch /F (x) >>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.open);
        nu::Converted out = nu::convert("open", navigation_doc("", c.open), 1);
        std::string cat = wu::dict(out.f, 1);
        if (c.want.empty()) {
            EXPECT_FALSE(has(cat, "/OpenAction")) << cat;
            continue;
        }
        int64_t n = nu::ref_of(cat, "OpenAction");
        std::string where = n > 0 ? wu::dict(out.f, n) : cat;
        EXPECT_TRUE(has(where, c.want)) << where;
        if (n == -1 || !fx::have_preflight()) continue;
        std::string report;
        fx::preflight_a1b(out.path, &report);
        EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
    }
}

// A LibreOffice-like form: empty appearances and /NeedAppearances true.
std::string form_doc(bool need_appearances) {
    fx::PdfBuilder b;
    b.obj(
        1,
        std::string(
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 12 0 R 20 0 "
            "R 21 0 R 24 0 R] /DA (0 g /Helv 0 Tf) /DR << /Font << /Helv 3 0 R >> >> /XFA 9 0 R") +
            (need_appearances ? " /NeedAppearances true" : "") + " >> >>");
    b.obj(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.stream(4, "BT /F1 12 Tf 40 700 Td (Name:) Tj ET");
    b.obj(5,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Resources << /Font << /F1 3 0 R "
          ">> >> /Contents 4 0 R /Annots [10 0 R 13 0 R 14 0 R 20 0 R 21 0 R 24 0 R] >>");
    b.stream(9, "<xdp/>");
    // A text field that is its own widget, filled in.
    b.obj(10,
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V <FEFF00410064006100200042> "
          "/DA (0 0 1 rg /Helv 14 Tf) /Rect [100 690 280 712] /F 4 /AP << /N 11 0 R >> /AA << /K "
          "15 0 R >> >>");
    b.stream(11, "/Tx BMC EMC", "/Type /XObject /Subtype /Form /BBox [0 0 180 22]");
    // A field with two widgets, one of them hidden, and additional actions.
    b.obj(12,
          "<< /FT /Tx /T (City) /V (Berne) /Kids [13 0 R 14 0 R 16 0 R 17 0 R] /AA << /K 15 0 R >> "
          ">>");
    b.obj(13, "<< /Subtype /Widget /Parent 12 0 R /Rect [100 640 280 662] /AP << /N 11 0 R >> >>");
    b.obj(14,
          "<< /Subtype /Widget /Parent 12 0 R /Rect [100 600 280 622] /F 6 /AP << /N 11 0 R >> >>");
    b.obj(15, "<< /S /JavaScript /JS (1) >>");
    // Widgets that no page lists: one hidden, one shown (on no page).
    b.obj(16, "<< /Subtype /Widget /Parent 12 0 R /Rect [0 0 9 9] /F 2 /AP << /N 11 0 R >> >>");
    b.obj(17, "<< /Subtype /Widget /Parent 12 0 R /Rect [0 0 9 9] /F 1 /AP << /N 11 0 R >> >>");
    // A password field keeps what it shows.
    b.obj(
        20,
        "<< /Subtype /Widget /FT /Tx /Ff 8192 /T (Secret) /V (hunter2) /Rect [100 560 280 582] /AP "
        "<< /N 11 0 R >> >>");
    // A check box keeps its states; a text field's one appearance written
    // as a dictionary of states becomes its /N.
    b.obj(
        21,
        "<< /Subtype /Widget /FT /Btn /T (Agree) /V /On /AS /On /Rect [100 520 112 532] /AP << /N "
        "<< /On 22 0 R /Off 23 0 R >> /D << /On 23 0 R >> >> >>");
    b.stream(22, "0 g 0 0 12 12 re f", "/Type /XObject /Subtype /Form /BBox [0 0 12 12]");
    b.stream(23, "", "/Type /XObject /Subtype /Form /BBox [0 0 12 12]");
    b.obj(24,
          "<< /Subtype /Widget /FT /Tx /T (Empty) /Rect [100 480 280 502] /F 256 /AP << /N << /Any "
          "11 0 R >> >> >>");
    return b.finish(1);
}

// Dark pixels in the rectangle x0 y0 x1 y1 (PDF points, y up) of a 72 dpi
// render of a page 800 pt high.
long dark_in(const ru::Gray &g, int x0, int y0, int x1, int y1) {
    long n = 0;
    for (int y = 800 - y1; y < 800 - y0 && y < g.h; y++)
        for (int x = x0; x < x1 && x < g.w; x++) n += g.at(x, y) < 128;
    return n;
}

TEST(Navigation, FilledFieldsKeepTheirValuesAndShowThem) {
    for (bool need : {true, false}) {
        nu::Converted out = nu::convert(need ? "form-need" : "form", form_doc(need), 1);
        SCOPED_TRACE(need);
        std::string cat = wu::dict(out.f, 1);
        EXPECT_FALSE(has(cat, "/NeedAppearances") || has(cat, "/XFA")) << cat;
        EXPECT_EQ(nu::array_refs(cat, "Fields").size(), 5u) << cat;
        std::vector<std::string> a = nu::annots(out.f, 0);
        ASSERT_EQ(a.size(), 5u);  // the hidden widget went
        EXPECT_TRUE(has(a[3], "/AP << /N << /On ") && has(a[3], "/Off ")) << a[3];
        EXPECT_FALSE(has(a[3], "/D ")) << a[3];
        EXPECT_TRUE(has(wu::dict(out.f, nu::ref_of(a[4], "N")), "/BBox [0 0 180 22]")) << a[4];
        EXPECT_TRUE(has(a[4], "/F 4 >>")) << a[4];
        EXPECT_EQ(out.counts.dropped_hidden, 2);
        std::string city = wu::dict(out.f, nu::ref_of(a[1], "Parent"));
        EXPECT_TRUE(has(city, "/V (Berne)")) << city;
        std::vector<int64_t> kids = nu::array_refs(city, "Kids");
        ASSERT_EQ(kids.size(), 2u) << city;
        EXPECT_TRUE(has(wu::dict(out.f, kids[1]), "/F 4 >>")) << wu::dict(out.f, kids[1]);
        EXPECT_FALSE(has(city + a[0], "/AA")) << city;
        EXPECT_TRUE(has(a[0], "/V <FEFF00410064006100200042>")) << a[0];
        EXPECT_EQ(out.counts.appearances_made, need ? 3 : 0);  // the widget on no page too
        // Made appearances show in the embedded font (object 6); the password
        // field's stays the one it had.
        EXPECT_EQ(has(wu::dict(out.f, nu::ref_of(a[0], "N")), "/Font << /F0 6 0 R >>"), need);
        EXPECT_TRUE(has(wu::dict(out.f, nu::ref_of(a[2], "N")), "/BBox [0 0 180 22]")) << a[2];

        if (!fx::have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
        ru::Gray g = ru::render(out.path, 72);
        ASSERT_GT(g.w, 0);
        // The values show where the fields are when the form asked for it;
        // the password field shows nothing.
        EXPECT_EQ(dark_in(g, 100, 690, 280, 712) > 20, need);
        EXPECT_EQ(dark_in(g, 100, 640, 280, 662) > 20, need);
        EXPECT_EQ(dark_in(g, 100, 560, 280, 582), 0);
        EXPECT_GT(dark_in(g, 100, 520, 112, 532), 50);  // the box is checked
    }
}

// PDFBox Preflight finds the part 1 outputs of a document with every kind
// of navigation on turned pages and of a filled form valid: above all no
// error of syntax (1.x), annotations (5.x) or actions (6.x).
TEST(Navigation, PreflightFindsTheOutputsValid) {
    if (!fx::have_preflight()) GTEST_SKIP() << "PDFBox Preflight not installed";
    struct Case {
        const char *name;
        std::string pdf;
    } cases[] = {{"nav", navigation_doc("/Lang (en)")}, {"form", form_doc(true)}};
    for (const Case &c : cases) {
        nu::Converted out = nu::convert(std::string("preflight-") + c.name, c.pdf, 1);
        std::string report;
        fx::preflight_a1b(out.path, &report);
        EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << c.name << "\n" << report;
    }
}

// A (open: B, C (closed: D, E)), F (closed: G), with counts and links the
// input got wrong or left out (the outline's /Last names G, E's /Parent A,
// C has no /Prev), and destinations that name their page by index (as
// XeTeX writes them): the second page (turned) by 1, the first by 0, and
// one past the last by 2.
std::string outline_doc() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 /MediaBox [0 0 400 500] >>");
    b.obj(10, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Annots [30 0 R 31 0 R] >>");
    b.obj(11, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Rotate 90 >>");
    b.stream(13, "0 0 m 10 10 l S");
    b.obj(20, "<< /Type /Outlines /First 21 0 R /Last 27 0 R >>");
    b.obj(21,
          "<< /Title (A) /Parent 20 0 R /First 22 0 R /Last 23 0 R /Next 26 0 R /Count 9 "
          "/Dest [1 /XYZ 10 20 0] >>");
    b.obj(22, "<< /Title (B) /Parent 21 0 R /Next 23 0 R /Dest [0 /Fit] >>");
    b.obj(23, "<< /Title (C) /Parent 21 0 R /First 24 0 R /Last 25 0 R /Count -1 >>");
    b.obj(24, "<< /Title (D) /Parent 23 0 R /Next 25 0 R /Count 0 >>");
    b.obj(25, "<< /Title (E) /Parent 21 0 R /Prev 24 0 R >>");
    b.obj(26, "<< /Title (F) /Parent 20 0 R /Prev 21 0 R /First 27 0 R /Last 27 0 R >>");
    b.obj(27, "<< /Title (G) /Parent 26 0 R /Dest [2 /Fit] >>");
    b.obj(30, "<< /Subtype /Link /Rect [10 10 20 20] /Dest [1 /FitH 300] >>");
    b.obj(31, "<< /Subtype /Link /Rect [10 30 20 40] /A << /S /GoTo /D [0 /Fit] >> >>");
    return b.finish(1);
}

TEST(Navigation, OutlineCountsAreTheTreesAndPagesByIndexAreNamed) {
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        nu::Converted out = nu::convert("outline-counts", outline_doc(), level);
        int64_t root = nu::ref_of(wu::dict(out.f, 1), "Outlines");
        std::string r = wu::dict(out.f, root);
        // Seen on opening: A, B, C and F.
        EXPECT_TRUE(has(r, "/Count 4")) << r;
        std::string a = wu::dict(out.f, nu::ref_of(r, "First"));
        std::string bb = wu::dict(out.f, nu::ref_of(a, "First"));
        std::string c = wu::dict(out.f, nu::ref_of(bb, "Next"));
        std::string d = wu::dict(out.f, nu::ref_of(c, "First"));
        std::string f = wu::dict(out.f, nu::ref_of(a, "Next"));
        std::string g = wu::dict(out.f, nu::ref_of(f, "First"));
        EXPECT_TRUE(has(a, "/Count 2 ") && has(a, "/Dest [ 6 0 R /XYZ 20 390 0 ]")) << a;
        EXPECT_TRUE(has(bb, "/Dest [ 3 0 R /Fit ]") && !has(bb, "/Count")) << bb;
        EXPECT_TRUE(has(c, "/Count -2 ")) << c;
        EXPECT_FALSE(has(d, "/Count")) << d;
        EXPECT_TRUE(has(f, "/Count -1 ")) << f;
        EXPECT_TRUE(has(g, "/Title (G)") && !has(g, "/Dest")) << g;
        // The links are those of the tree that /First and /Next make.
        int64_t na = nu::ref_of(r, "First"), nb = nu::ref_of(a, "First"),
                nc = nu::ref_of(bb, "Next"), nf = nu::ref_of(a, "Next");
        std::string e = wu::dict(out.f, nu::ref_of(d, "Next"));
        EXPECT_EQ(nu::ref_of(r, "Last"), nf) << r;
        EXPECT_EQ(nu::ref_of(a, "Last"), nc) << a;
        EXPECT_EQ(nu::ref_of(c, "Prev"), nb) << c;
        EXPECT_EQ(nu::ref_of(c, "Parent"), na) << c;
        EXPECT_EQ(nu::ref_of(e, "Parent"), nc) << e;
        EXPECT_EQ(nu::ref_of(f, "Parent"), root) << f;
        EXPECT_FALSE(has(f, "/Next") || has(a, "/Prev")) << f << a;
        std::vector<std::string> links = nu::annots(out.f, 0);
        ASSERT_EQ(links.size(), 2u);
        EXPECT_TRUE(has(links[0], "/Dest [ 6 0 R /FitV 300 ]")) << links[0];
        EXPECT_TRUE(has(links[1], "/D [ 3 0 R /Fit ]")) << links[1];
        EXPECT_EQ(out.counts.dests_nulled, 1);
        if (level == 1 && fx::have_preflight()) {
            std::string report;
            fx::preflight_a1b(out.path, &report);
            EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
        }
    }
}

}  // namespace
