// Appearances the output draws where PDF/A needs one and the input has
// none: comments drawn from their own entries, buttons of a form that asks
// viewers to make them, and a button's one appearance stream made a
// dictionary of states. What is drawn shows where the input's viewer shows
// it, and validators accept it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/nav_util.h"
#include "support/render_util.h"

namespace {

using nu::has;

std::string page_with(const std::string &annots, const std::vector<std::string> &objs,
                      const std::string &catalog_extra = "", const std::string &rotate = "") {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 400] >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
          "/Annots [" +
              annots + "] " + rotate + " >>");
    b.stream(4, "BT /F1 14 Tf 40 300 Td (Marked words on the page) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    int n = 10;
    for (const std::string &o : objs) b.obj(n++, o);
    return b.finish(1);
}

// How far two renders differ: pixels dark in one and light in the other,
// each allowed to be off by a pixel or two (drawing differs in its edges).
long far_differing(const ru::Gray &a, const ru::Gray &b) {
    long n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            bool da = a.at(x, y) < 160;
            if (da == (b.at(x, y) < 160)) continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; dy++)
                for (int dx = -2; dx <= 2 && !near; dx++) {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < a.w && yy < a.h)
                        near = (b.at(xx, yy) < 160) == da;
                }
            if (!near) n++;
        }
    return n;
}

void check_valid(const nu::Converted &out, int level) {
    std::string report;
    if (level == 1 && fx::have_preflight()) {
        fx::preflight_a1b(out.path, &report);
        EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
    }
    if (level == 2 && fx::file_exists("/work/shared/pdfa-check/pdfa2check.py")) {
        fx::run("/usr/bin/python3 /work/shared/pdfa-check/pdfa2check.py --part 2 --no-extra " +
                    out.path + " 2>&1",
                &report);
        EXPECT_TRUE(has(report, ": 0 failures")) << report;
    }
}

TEST(AppearancesMade, CommentsWithoutAppearancesAreDrawn) {
    const std::vector<std::string> objs = {
        "<< /Subtype /Text /Rect [20 340 40 360] /C [1 1 0] /Contents (a note) >>",
        "<< /Subtype /Highlight /Rect [38 296 120 316] /QuadPoints [40 314 118 314 40 298 118 "
        "298] /C [1 1 0] >>",
        "<< /Subtype /Underline /Rect [120 296 200 316] /QuadPoints [122 314 198 314 122 298 198 "
        "298] /C [0 0 1] >>",
        "<< /Subtype /StrikeOut /Rect [200 296 260 316] /QuadPoints [202 314 258 314 202 298 258 "
        "298] /C [1 0 0] >>",
        "<< /Subtype /Squiggly /Rect [40 280 120 298] /QuadPoints [40 296 118 296 40 282 118 282] "
        "/C [0 0.5 0] >>",
        "<< /Subtype /Square /Rect [40 180 140 260] /C [1 0 0] /IC [0.8 0.8 1] /BS << /W 3 >> >>",
        "<< /Subtype /Circle /Rect [160 180 260 260] /C [0 0 1] /BS << /W 2 >> >>",
        "<< /Subtype /Line /Rect [270 180 380 260] /L [275 185 375 255] /C [0 0 0] /BS << /W 2 >> "
        ">>",
        "<< /Subtype /Polygon /Rect [40 60 140 160] /Vertices [45 65 135 65 90 155] /C [0 0 0] /IC "
        "[0.5 1 0.5] >>",
        "<< /Subtype /PolyLine /Rect [160 60 260 160] /Vertices [165 65 210 155 255 65] /C [1 0 1] "
        ">>",
        "<< /Subtype /Ink /Rect [270 60 380 160] /InkList [[275 70 300 150 330 70 370 150]] /C [0 "
        "0 0] /BS << /W 3 >> >>",
        "<< /Subtype /FreeText /Rect [40 10 380 50] /Contents (Free text, drawn here) /DA (0 0 1 "
        "rg /Helv 14 Tf) /BS << /W 1 >> >>",
        "<< /Subtype /Stamp /Rect [300 300 380 380] /Name /Approved >>",  // cannot be drawn
    };
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        // Part 1 has no Polygon and PolyLine (PDF 1.5): they are left out
        // of the input, so that renders compare.
        std::string annots;
        for (size_t i = 0; i < objs.size(); i++)
            if (level == 2 || !has(objs[i], "/Subtype /Poly"))
                annots += std::to_string(10 + i) + " 0 R ";
        nu::Converted out =
            nu::convert("comments-" + std::to_string(level), page_with(annots, objs), level);
        std::vector<std::string> a = nu::annots(out.f, 0);
        const size_t drawn = objs.size() - (level == 1 ? 3 : 1);  // not the stamp
        ASSERT_EQ(a.size(), drawn);
        for (const std::string &t : a) {
            int64_t ap = nu::ref_of(t, "AP << /N");
            EXPECT_TRUE(has(wu::dict(out.f, ap), "/Subtype /Form")) << t;
            // Compressed, and it decodes to a drawing in a saved state.
            EXPECT_TRUE(has(wu::dict(out.f, ap), "/Filter /FlateDecode")) << t;
            std::string drawing = fx::zlib_uncompress(wu::raw_data(out.f, ap));
            EXPECT_TRUE(drawing.rfind("q ", 0) == 0 && has(drawing, " Q")) << drawing;
        }
        EXPECT_EQ(out.counts.appearances_made, (int64_t)drawn);
        EXPECT_EQ(out.counts.dropped_no_appearance, 1);  // the stamp
        if (fx::have_tool("pdftoppm")) {
            ru::Gray in = ru::render(out.in, 36), o = ru::render(out.path, 36);
            ASSERT_GT(in.w, 0);
            ASSERT_EQ(o.w, in.w);
            ru::Diff d = ru::compare(in, o);
            EXPECT_GT(d.dark, 1000);
            long far = far_differing(in, o);
            EXPECT_LE(far, (long)in.px.size() / 100) << far << " pixels far from the input's";
        }
        check_valid(out, level);
    }
}

// A form that asks viewers to make its appearances: a ticked check box, a
// radio group of two with the second chosen, and a push button with a
// caption; and a check box whose /N is the one stream it shows.
std::string buttons_doc(const std::string &rotate) {
    return page_with(
        "10 0 R 12 0 R 13 0 R 14 0 R 15 0 R",
        {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /V /Yes /AS /Yes /Rect [40 200 60 "
         "220] /MK << /BC [0 0 0] /BG [1 1 1] >> /DA (0 g /ZaDb 0 Tf) /P 3 0 R >>",
         "<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [12 0 R 13 0 R] >>",
         "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /AS /Off /Rect [100 200 120 220] /MK << "
         "/BC [0 0 0] >> /DA (0 g /ZaDb 0 Tf) /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /AS /B /Rect [140 200 160 220] /MK << "
         "/BC "
         "[0 0 0] >> /DA (0 g /ZaDb 0 Tf) /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) /Rect [200 190 300 230] "
         "/MK "
         "<< /BG [0.8 0.8 0.8] /BC [0 0 0] /CA (Send) >> /DA (0 g /Helv 12 Tf) /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Widget /FT /Btn /T (plain) /V /Yes /AS /Yes /Rect [40 100 60 "
         "120] /AP << /N 16 0 R >> /P 3 0 R >>",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 18 >>\nstream\n0 g 4 4 12 12 "
         "re "
         "f\nendstream"},
        "/AcroForm << /Fields [10 0 R 11 0 R 14 0 R 15 0 R] /NeedAppearances true /DA (0 g /Helv 0 "
        "Tf) >>",
        rotate);
}

TEST(AppearancesMade, ButtonsGetStatesAndShowTheChosenOne) {
    for (const char *rotate : {"", "/Rotate 90"}) {
        for (int level : {1, 2}) {
            SCOPED_TRACE(std::string(rotate) + " part " + std::to_string(level));
            nu::Converted out = nu::convert("buttons", buttons_doc(rotate), level);
            std::vector<std::string> a = nu::annots(out.f, 0);
            ASSERT_EQ(a.size(), 5u);
            EXPECT_TRUE(has(a[0], "/AP << /N << /Yes ") && has(a[0], "/Off ") &&
                        has(a[0], "/AS /Yes"))
                << a[0];
            EXPECT_TRUE(has(a[1], "/AP << /N << /On ") && has(a[1], "/AS /Off")) << a[1];
            EXPECT_TRUE(has(a[2], "/AP << /N << /B ") && has(a[2], "/AS /B")) << a[2];
            EXPECT_TRUE(has(a[3], "/AP << /N << /On ") && has(a[3], "/AS /On")) << a[3];
            // The one stream became the state /AS names.
            EXPECT_TRUE(has(a[4], "/AP << /N << /Yes ") && has(a[4], "/AS /Yes")) << a[4];
            EXPECT_FALSE(has(wu::dict(out.f, 1), "/NeedAppearances")) << wu::dict(out.f, 1);
            // The push button's caption is drawn in the embedded font.
            std::string push = wu::dict(out.f, nu::ref_of(a[3], "On"));
            EXPECT_TRUE(has(push, "/Font << /F0")) << push;
            if (fx::have_tool("pdftoppm")) {
                ru::Gray in = ru::render(out.in, 36), o = ru::render(out.path, 36);
                ASSERT_GT(in.w, 0);
                ASSERT_EQ(o.w, in.w);
                long far = far_differing(in, o);
                EXPECT_LE(far, (long)in.px.size() / 100) << far << " pixels far from the input's";
            }
            check_valid(out, level);
        }
    }
}

}  // namespace
