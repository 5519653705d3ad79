// The compiled-in CMYK profile: an ICC v2.1 CMYK input profile with a Lab
// lut8 A2B0 table. Its layout holds together, an independent colour engine
// (Little CMS) reads it and converts CMYK close to the naive sRGB conversion,
// and a PDF/A-1b file that names it as /DefaultCMYK is accepted by PDFBox
// Preflight and rendered by Poppler as that conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "data/icc_view.h"
#include "support/fixture.h"

namespace {

using icctest::Tag;
const icctest::View V{g_icc_cmyk, g_icc_cmyk_len};
constexpr int kGrid = 9;

// The conversion the profile stands for, in 8-bit sRGB.
double naive(double ink, double k) { return 255.0 * (1.0 - ink) * (1.0 - k); }

TEST(IccCmykProfile, HeaderAndTags) {
    ASSERT_EQ(g_icc_cmyk_len, 21888u);
    EXPECT_EQ(V.sig(12), "scnr") << "input device class";
    EXPECT_EQ(V.sig(16), "CMYK");
    EXPECT_EQ(V.sig(20), "Lab ");
    icctest::expect_common_header(V);

    // What an N-channel LUT-based input profile requires, and nothing else.
    std::vector<Tag> t = V.tags();
    std::vector<std::string> got;
    for (const Tag &x : t) got.push_back(x.sig);
    EXPECT_EQ(got, (std::vector<std::string>{"A2B0", "desc", "cprt", "wtpt"}));
    icctest::expect_tag_layout(V);

    const Tag *w = V.find(t, "wtpt");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(V.u32(w->offset + 8), 0xF6D6u) << "media white is D50";
    EXPECT_EQ(V.u32(w->offset + 12), 0x10000u);
    EXPECT_EQ(V.u32(w->offset + 16), 0xD32Du);
}

// The lut8Type: 4 inputs, 3 outputs, identity matrix and 1-D tables, a
// 9-point grid in which cyan varies slowest and black fastest.
TEST(IccCmykProfile, Lut8Table) {
    std::vector<Tag> t = V.tags();
    const Tag *a = V.find(t, "A2B0");
    ASSERT_NE(a, nullptr);
    const uint32_t grid_points = kGrid * kGrid * kGrid * kGrid;
    ASSERT_EQ(a->size, 48u + 4 * 256 + 3 * grid_points + 3 * 256);
    const unsigned char *p = V.p + a->offset;
    EXPECT_EQ(V.sig(a->offset), "mft1");
    EXPECT_EQ(p[8], 4);
    EXPECT_EQ(p[9], 3);
    EXPECT_EQ(p[10], kGrid);
    EXPECT_EQ(p[11], 0);
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(V.u32(a->offset + 12 + 4 * i), i % 4 == 0 ? 0x10000u : 0u) << "matrix " << i;
    const unsigned char *in = p + 48, *clut = in + 4 * 256, *out = clut + 3 * grid_points;
    for (int k = 0; k < 4 * 256; k++) ASSERT_EQ(in[k], k % 256) << "input table entry " << k;
    for (int k = 0; k < 3 * 256; k++) ASSERT_EQ(out[k], k % 256) << "output table entry " << k;

    // Lab of grid point (c, m, y, k), L* as 0..255, a* and b* offset by 128.
    auto at = [&](int c, int m, int y, int k) {
        return clut + 3 * (((c * kGrid + m) * kGrid + y) * kGrid + k);
    };
    const unsigned char *white = at(0, 0, 0, 0);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 128);
    EXPECT_EQ(white[2], 128);
    // Full black, or all three colour inks, is black whatever else is laid
    // down; and every ink darkens: L* never rises along any ink's axis.
    const int last = kGrid - 1;
    for (int c = 0; c < kGrid; c++)
        for (int m = 0; m < kGrid; m++)
            for (int y = 0; y < kGrid; y++)
                for (int k = 0; k < kGrid; k++) {
                    SCOPED_TRACE(::testing::Message() << c << " " << m << " " << y << " " << k);
                    const unsigned char *e = at(c, m, y, k);
                    if (k == last || (c == last && m == last && y == last)) {
                        ASSERT_EQ(e[0], 0);
                        ASSERT_EQ(e[1], 128);
                        ASSERT_EQ(e[2], 128);
                    }
                    if (c) {
                        ASSERT_LE(e[0], at(c - 1, m, y, k)[0]);
                    }
                    if (m) {
                        ASSERT_LE(e[0], at(c, m - 1, y, k)[0]);
                    }
                    if (y) {
                        ASSERT_LE(e[0], at(c, m, y - 1, k)[0]);
                    }
                    if (k) {
                        ASSERT_LE(e[0], at(c, m, y, k - 1)[0]);
                    }
                }
}

// Runs transicc on one value per line; returns one row of numbers per line.
std::vector<std::vector<double>> transicc(const std::string &args, const std::string &lines) {
    std::string in = fx::write_temp("transicc.in", lines);
    std::string out;
    int rc = fx::run("transicc -n " + args + " < " + in + " 2>/dev/null", &out);
    EXPECT_EQ(rc, 0) << args;
    std::vector<std::vector<double>> rows;
    std::istringstream ls(out);
    for (std::string line; std::getline(ls, line);) {
        std::istringstream vs(line);
        std::vector<double> row;
        for (double v; vs >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// Little CMS reads the profile and takes CMYK through it to Lab and to sRGB.
// The reference is the naive sRGB value taken to Lab by Little CMS's own
// sRGB profile. At grid points (every 12.5% of each ink) only the 8-bit Lab
// encoding stands between them (under 1 delta E); between grid points the
// CMM interpolates: sampled at every 5% of all four inks the mean is 0.5 and
// the worst 3.9 delta E, in dark saturated colours. In 8-bit sRGB a channel
// near zero moves up to 8 levels for one step of a* or b*.
TEST(IccCmykProfile, LittleCmsConvertsLikeNaiveRgb) {
    if (!fx::have_tool("transicc")) GTEST_SKIP() << "transicc (liblcms2-utils) is not installed";
    std::string profile = fx::write_temp("cmyk.icc", V.bytes());
    struct Case {
        const char *what;
        double c, m, y, k, max_de;
    };
    const Case cases[] = {
        {"paper white", 0, 0, 0, 0, 1.0},
        {"black ink", 0, 0, 0, 1, 1.0},
        {"cyan", 1, 0, 0, 0, 1.0},
        {"magenta", 0, 1, 0, 0, 1.0},
        {"yellow", 0, 0, 1, 0, 1.0},
        {"half black", 0, 0, 0, 0.5, 1.0},
        {"half of each colour ink", 0.5, 0.5, 0.5, 0, 1.0},
        {"blue", 1, 1, 0, 0, 1.0},
        {"all four inks", 1, 1, 1, 1, 1.0},
        {"quarter tones", 0.25, 0.75, 0.25, 0.25, 1.0},
        {"violet, off the grid", 0.3, 0.6, 0.1, 0.2, 4.0},
        {"olive, off the grid", 0.2, 0.1, 0.7, 0.05, 4.0},
        {"dark magenta, off the grid", 0.09, 1, 0, 0.82, 4.0},
        {"light cyan, off the grid", 0.12, 0, 0, 0, 4.0},
        {"dark grey, off the grid", 0, 0, 0, 0.9, 4.0},
    };
    std::string cmyk, rgb;
    for (const Case &c : cases) {
        char line[128];
        snprintf(line, sizeof line, "%g %g %g %g\n", c.c * 100, c.m * 100, c.y * 100, c.k * 100);
        cmyk += line;
        snprintf(line, sizeof line, "%.4f %.4f %.4f\n", naive(c.c, c.k), naive(c.m, c.k),
                 naive(c.y, c.k));
        rgb += line;
    }
    auto lab = transicc("-i" + profile + " -o*Lab", cmyk);
    auto ref = transicc("-i*sRGB -o*Lab", rgb);
    auto srgb = transicc("-i" + profile + " -o*sRGB", cmyk);
    const size_t n = sizeof cases / sizeof cases[0];
    ASSERT_EQ(lab.size(), n);
    ASSERT_EQ(ref.size(), n);
    ASSERT_EQ(srgb.size(), n);
    for (size_t i = 0; i < n; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(lab[i].size(), 3u);
        ASSERT_EQ(ref[i].size(), 3u);
        ASSERT_EQ(srgb[i].size(), 3u);
        double de =
            std::sqrt(std::pow(lab[i][0] - ref[i][0], 2) + std::pow(lab[i][1] - ref[i][1], 2) +
                      std::pow(lab[i][2] - ref[i][2], 2));
        EXPECT_LE(de, c.max_de) << "Lab " << lab[i][0] << " " << lab[i][1] << " " << lab[i][2]
                                << ", naive " << ref[i][0] << " " << ref[i][1] << " " << ref[i][2];
        const double want[3] = {naive(c.c, c.k), naive(c.m, c.k), naive(c.y, c.k)};
        for (int ch = 0; ch < 3; ch++) {
            double got = std::fmin(255.0, std::fmax(0.0, srgb[i][ch]));
            EXPECT_NEAR(got, want[ch], 8.0) << "sRGB channel " << ch;
        }
    }
}

// A one-page PDF/A-1b file (sRGB output intent, no fonts) that paints ten
// CMYK colours three ways: filled with k, stroked with K, and as the pixels
// of a DeviceCMYK image. Magenta is filled with cs/scn in /CS0, the profile
// named directly (Preflight 2.0.27 does not look up /DefaultCMYK for
// "/DeviceCMYK cs", only for k, K and images). The page is 200 x 150: fills
// at y 50..100, strokes along y 20, the image row at y 100..150, each colour
// in its own 20-unit column.
const double kPatches[10][4] = {
    {0, 0, 0, 0},   {0, 0, 0, 1},       {1, 0, 0, 0},         {0, 1, 0, 0}, {0, 0, 1, 0},
    {0, 0, 0, 0.5}, {0.5, 0.5, 0.5, 0}, {0.3, 0.6, 0.1, 0.2}, {1, 1, 0, 0}, {0.2, 0.1, 0.7, 0.05}};

std::string cmyk_page_pdfa1b(bool default_cmyk) {
    std::string content, image;
    for (int i = 0; i < 10; i++) {
        const double *p = kPatches[i];
        char op[256];
        if (i == 3)
            snprintf(op, sizeof op, "/CS0 cs %g %g %g %g scn ", p[0], p[1], p[2], p[3]);
        else
            snprintf(op, sizeof op, "%g %g %g %g k ", p[0], p[1], p[2], p[3]);
        content += op;
        snprintf(op, sizeof op, "%d 50 20 50 re f\n%g %g %g %g K 6 w %d 20 m %d 20 l S\n", 20 * i,
                 p[0], p[1], p[2], p[3], 20 * i + 2, 20 * i + 18);
        content += op;
        for (int ch = 0; ch < 4; ch++) image += (char)(unsigned char)std::lround(p[ch] * 255);
    }
    content += "q 200 0 0 50 0 100 cm /Im1 Do Q\n";
    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
        "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n"
        "</rdf:RDF></x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>";
    fx::PdfBuilder b("1.4");
    b.obj(1,
          "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R /OutputIntents [ << /Type /OutputIntent "
          "/S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) /DestOutputProfile 7 0 R >> ] >>");
    b.obj(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    b.stream(3, xmp, "/Type /Metadata /Subtype /XML");
    b.obj(4,
          std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 5 0 R "
                      "/Resources << ") +
              (default_cmyk
                   ? "/ColorSpace << /DefaultCMYK [/ICCBased 8 0 R] /CS0 [/ICCBased 8 0 R] >> "
                   : "/ColorSpace << /CS0 /DeviceCMYK >> ") +
              "/XObject << /Im1 6 0 R >> >> >>");
    b.stream(5, content);
    b.stream(6, image,
             "/Type /XObject /Subtype /Image /Width 10 /Height 1 /ColorSpace /DeviceCMYK "
             "/BitsPerComponent 8");
    b.stream(7, std::string((const char *)g_icc_esrgb, g_icc_esrgb_len), "/N 3");
    b.stream(8, V.bytes(), "/N 4");
    return b.finish(1,
                    "/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

// PDFBox Preflight reads the profile through Java's ICC parser and checks
// /N and the version; with it as /DefaultCMYK the page is valid PDF/A-1b,
// without it the same page fails on DeviceCMYK (2.4.x).
TEST(IccCmykProfile, DefaultCmykMakesCmykPageValidPdfA1b) {
    if (!fx::have_preflight()) GTEST_SKIP() << "PDFBox Preflight is not installed";
    for (bool with : {true, false}) {
        SCOPED_TRACE(with ? "with /DefaultCMYK" : "without /DefaultCMYK");
        std::string path =
            fx::write_temp(with ? "cmyk-default.pdf" : "cmyk-device.pdf", cmyk_page_pdfa1b(with));
        std::string out;
        int rc = fx::preflight_a1b(path, &out);
        if (with) {
            EXPECT_EQ(rc, 0) << out;
            EXPECT_NE(out.find("is a valid PDF/A-1b file"), std::string::npos) << out;
        } else {
            EXPECT_NE(rc, 0) << out;
            EXPECT_NE(out.find("2.4.2"), std::string::npos) << out;
        }
    }
}

// Poppler honours /DefaultCMYK and renders through the profile: every fill,
// stroke and image pixel is the naive conversion, within the 8 levels of
// the 8-bit Lab steps. (Poppler's own DeviceCMYK conversion is another one:
// it shows black ink as 35 31 32.)
TEST(IccCmykProfile, PopplerRendersDefaultCmykAsNaiveRgb) {
    if (!fx::have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    std::string path = fx::write_temp("cmyk-render.pdf", cmyk_page_pdfa1b(true));
    ASSERT_EQ(fx::run("pdftoppm -r 72 -singlefile " + path + " " + path), 0);
    std::string ppm = fx::read_file(path + ".ppm");
    int w = 0, h = 0, max = 0, used = 0;
    ASSERT_EQ(sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);
    ASSERT_EQ(max, 255);
    const size_t data = (size_t)used + 1;
    ASSERT_EQ(ppm.size(), data + (size_t)w * h * 3);
    for (int i = 0; i < 10; i++) {
        const double *p = kPatches[i];
        SCOPED_TRACE(::testing::Message()
                     << "CMYK " << p[0] << " " << p[1] << " " << p[2] << " " << p[3]);
        // Rows count from the top: fill, stroke, image.
        const int where[3][2] = {{20 * i + 10, 75}, {20 * i + 10, 130}, {20 * i + 10, 25}};
        for (const auto &xy : where) {
            const unsigned char *px =
                (const unsigned char *)ppm.data() + data + 3 * ((size_t)xy[1] * w + xy[0]);
            for (int ch = 0; ch < 3; ch++)
                EXPECT_NEAR(px[ch], naive(p[ch], p[3]), 8.0)
                    << "channel " << ch << " at " << xy[0] << "," << xy[1];
        }
    }
}

}  // namespace
