// What PDF/A asks of carried objects, applied to what the pages'
// annotations bring into the output: their appearance streams (also those
// without /Subtype /Form, and those drawn through the form that turns them
// with a rotated page), the resources and graphics states of those, and the
// annotation dictionaries that the output edits. The objects the output adds
// for annotations come before the ones it adds for fonts and colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "data/embedded.h"
#include "pdfa.h"
#include "support/fixture.h"
#include "support/nav_util.h"
#include "support/writer_util.h"

namespace {

using nu::has;
using wu::squeezed;

// A 200 x 200 page (turned by `rotate`) with the annotation 10 (printed
// unless `annot` gives its flags), which shows the appearance 20: a stream with dictionary `ap` and data `ap_data`.
// Objects 21 on are the caller's (`more`).
std::string annot_doc(int rotate, const std::string &annot, const std::string &ap,
                      const std::string &ap_data, void (*more)(fx::PdfBuilder &) = nullptr,
                      const std::string &page_resources = "<< >>") {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate " + std::to_string(rotate) +
              " /Contents 4 0 R /Resources " + page_resources + " /Annots [10 0 R] >>");
    b.stream(4, "0 g 10 10 20 20 re f");
    b.obj(10,
          "<< /Type /Annot /Subtype /Square /Rect [40 40 80 60] " +
              std::string(annot.find("/F ") == std::string::npos ? "/F 4 " : "") +
              "/AP << /N 20 0 R >> " + annot + " >>");
    b.stream(20, ap_data, ap);
    if (more) more(b);
    return b.finish();
}

const char kForm[] = "/Type /XObject /Subtype /Form /BBox [0 0 40 20] ";
const char kCmykData[] = "0 0 0 1 k 0 0 20 20 re f /DeviceCMYK CS 1 0 0 0 SC 0 0 m 40 20 l S";
const char kCmykRenamed[] = "0 0 0 1 k 0 0 20 20 re f /DefaultCMYK CS 1 0 0 0 SC 0 0 m 40 20 l S";

void cmyk_image(fx::PdfBuilder &b) {
    b.stream(21, std::string("\x00\xff\x00\x00", 4),
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceCMYK "
             "/BitsPerComponent 8");
}

// The output object whose stream data is `data`, or 0.
int64_t with_data(const wu::OutFile &f, const std::string &data) {
    for (int64_t k = 1; k < (int64_t)f.offsets.size(); k++)
        if (f.offsets[k] >= 0 && wu::data(f, k) == data) return k;
    return 0;
}

// An appearance that uses DeviceCMYK gets the treatment of any carried
// content: DefaultCMYK in its resources, its /DeviceCMYK operands renamed,
// its images given the profile's space; PDFBox Preflight finds the part 1
// output valid, on a page that is turned (the appearance drawn through a
// form of the output's own) as well as on one that is not.
TEST(AppearanceRules, DeviceCmykInAppearancesIsMadeDeviceIndependent) {
    struct Case {
        const char *what;
        int rotate;
        std::string ap, data;
        void (*more)(fx::PdfBuilder &);
        const char *page_resources;
    } cases[] = {
        {"a form", 0, std::string(kForm) + "/Resources << >>", kCmykData, nullptr, "<< >>"},
        {"without /Subtype /Form", 0, "/BBox [0 0 40 20] /Resources << /ProcSet [/PDF] >>",
         kCmykData, nullptr, "<< >>"},
        {"with an image, on a turned page", 90,
         std::string(kForm) + "/Resources << /XObject << /Im 21 0 R >> >>",
         std::string(kCmykData) + " q 10 0 0 10 0 0 cm /Im Do Q", cmyk_image, "<< >>"},
        // A form without resources draws with those of the content that
        // draws it: here the form that turns it.
        {"without resources, on a turned page", 270, kForm, "0 0 0 1 k 0 0 20 20 re f", nullptr,
         "<< >>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string pdf = annot_doc(c.rotate, "", c.ap, c.data, c.more, c.page_resources);
        nu::Converted one = nu::convert("ap-cmyk-1", pdf, 1);
        ASSERT_EQ(one.rc, 1);
        ASSERT_EQ(one.counts.annots_kept, 1);
        std::string all = squeezed(wu::all_dicts(one.f));
        EXPECT_FALSE(has(all, "/DeviceCMYK")) << all;
        std::string renamed = c.data;
        size_t at = renamed.find("/DeviceCMYK CS");
        if (at != std::string::npos) renamed.replace(at, 11, "/DefaultCMYK");
        int64_t ap = with_data(one.f, renamed);
        ASSERT_GT(ap, 0) << "appearance data " << renamed;
        bool own_resources = c.ap.find("/Resources") != std::string::npos;
        EXPECT_TRUE(!own_resources ||
                    has(squeezed(wu::dict(one.f, ap)), "/ColorSpace << /DefaultCMYK [/ICCBased"))
            << wu::dict(one.f, ap);
        if (!fx::have_preflight()) continue;
        std::string report;
        fx::preflight_a1b(one.path, &report);
        EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
    }
}

void soft_mask_form(fx::PdfBuilder &b) {
    b.stream(21, "0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]");
}
void alpha_state(fx::PdfBuilder &b) { b.obj(21, "<< /Type /ExtGState /ca 0.4 >>"); }

// Transparency that an appearance brings is the document's: part 1 refuses
// it with the message, part 2 keeps it. A transparency group alone is
// dropped in part 1 and typed in part 2. The annotation's own constant
// opacity (/CA) is the annotation's rule: part 1 removes it and converts; a
// hidden annotation, which is not carried, refuses nothing.
TEST(AppearanceRules, TransparencyOfAppearancesIsTheDocuments) {
    struct Case {
        const char *what;
        std::string annot, ap;
        void (*more)(fx::PdfBuilder &);
        bool refused;
        const char *part1, *part2;  // what the outputs hold ("" for nothing to look for)
    } cases[] = {
        {"soft mask", "",
         std::string(kForm) +
             "/Resources << /ExtGState << /G << /SMask << /S /Luminosity /G 21 0 R >> >> >> >>",
         soft_mask_form, true, "", "/S /Luminosity"},
        {"constant alpha by reference", "",
         std::string(kForm) + "/Resources << /ExtGState << /G 21 0 R >> >>", alpha_state, true, "",
         "/ca 0.4"},
        {"a group alone", "",
         std::string(kForm) + "/Group << /S /Transparency /CS /DeviceRGB >> /Resources << >>",
         nullptr, false, "", "/Group <</Type /Group /S /Transparency"},
        {"the annotation's opacity", "/CA 0.5", std::string(kForm) + "/Resources << >>", nullptr,
         false, "", "/CA 0.5"},
        {"a hidden annotation's soft mask", "/F 2",
         std::string(kForm) +
             "/Resources << /ExtGState << /G << /SMask << /S /Luminosity /G 21 0 R >> >> >> >>",
         soft_mask_form, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string pdf = annot_doc(0, c.annot, c.ap, "/G gs 0 0 20 20 re f", c.more);
        std::string in = fx::write_temp("ap-transp.pdf", pdf);
        std::string out = fx::temp_dir() + "/ap-transp-1.pdf";
        unlink(out.c_str());
        int rc = pdfa_convert_1b(in.c_str(), out.c_str());
        if (c.refused) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::string(pdfa_last_error()),
                      "transparency is not allowed in PDF/A-1: " + in);
            EXPECT_FALSE(fx::file_exists(out));
        } else {
            ASSERT_EQ(rc, 1) << pdfa_last_error();
            wu::OutFile f = wu::parse_out(fx::read_file(out));
            std::string all = squeezed(wu::all_dicts(f));
            for (const char *gone : {"/Group", "/CA ", "/SMask"})
                EXPECT_FALSE(has(all, gone)) << gone << " in " << all;
            if (fx::have_preflight()) {
                std::string report;
                fx::preflight_a1b(out, &report);
                EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
            }
        }
        nu::Converted two = nu::convert("ap-transp-2", pdf, 2);
        ASSERT_EQ(two.rc, 1);
        if (c.part2[0]) {
            EXPECT_TRUE(has(squeezed(wu::all_dicts(two.f)), c.part2));
        }
    }
}

// A subset CID font on the page, whose program is the compiled-in
// Liberation Sans: part 1 gives its descriptor a CIDSet.
void cid_font(fx::PdfBuilder &b) {
    b.obj(30,
          "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+LiberationSans /Encoding /Identity-H "
          "/DescendantFonts [31 0 R] >>");
    b.obj(31,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+LiberationSans "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
          "/FontDescriptor 32 0 R >>");
    b.obj(32,
          "<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 /FontBBox [-1000 "
          "-500 2000 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 1409 /StemV 80 "
          "/FontFile2 33 0 R >>");
    std::string program((const char *)g_font_liberation_sans, g_font_liberation_sans_len);
    b.flate_stream(33, program, "/Length1 " + std::to_string(program.size()));
}

// The objects the output makes for annotations (the form that turns an
// appearance with its page) are carried objects, numbered with the others;
// the CIDSet and the CMYK profile come after all of them, in that order, and
// the table has no gap.
TEST(AppearanceRules, AddedObjectsFollowTheCarriedOnesWithoutGaps) {
    std::string pdf = annot_doc(90, "", std::string(kForm) + "/Resources << >>", kCmykData,
                                cid_font, "<< /Font << /F0 30 0 R >> >>");
    nu::Converted one = nu::convert("ap-numbers", pdf, 1);
    ASSERT_EQ(one.rc, 1);
    const wu::OutFile &f = one.f;
    int64_t turned = with_data(f, "/Fm0 Do");
    int64_t appearance = with_data(f, kCmykRenamed);
    std::string desc = wu::dict(f, wu::object_with(f, "/Type /FontDescriptor /FontName /ABCDEF+"));
    int64_t cidset = nu::ref_of(desc, "CIDSet");
    int64_t profile = wu::object_with(f, "/N 4 ");
    ASSERT_GT(turned, 0);
    ASSERT_GT(appearance, 0);
    EXPECT_GT(cidset, turned);
    EXPECT_GT(cidset, appearance);
    EXPECT_EQ(profile, cidset + 1);
    EXPECT_EQ(profile, f.size - 1);
    for (int64_t k = wu::first_carried(f); k < f.size; k++)
        EXPECT_GE(f.offsets[k], 0) << "object " << k << " free";
}

}  // namespace
