// Transparency and device-dependent graphics state in carried objects: part
// 1 refuses real transparency and drops transparency groups, part 2 keeps
// transparency and types its groups; both drop /Interpolate, transfer
// functions and halftone phase and origin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

using wu::squeezed;

// One page whose resources are `resources`; the page draws the form 6 when
// there is one. Objects 5 on are the caller's (`more`).
std::string page_doc(const std::string &resources, const std::string &content,
                     void (*more)(fx::PdfBuilder &) = nullptr) {
    fx::PdfBuilder b;
    wu::one_page(b, resources, content);
    if (more) more(b);
    return b.finish();
}

struct Case {
    const char *what;
    const char *resources;
    void (*more)(fx::PdfBuilder &);
    const char *kept;  // what part 2 keeps of it
};

void gs_value(fx::PdfBuilder &b) { b.obj(5, "0.25"); }
void soft_mask_form(fx::PdfBuilder &b) {
    b.stream(5, "0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]");
}
void masked_image(fx::PdfBuilder &b) {
    b.stream(5, std::string(3, '\x7f'),
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /SMask 7 0 R");
    b.stream(7, std::string(1, '\x80'),
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8");
}
void jpx_image(fx::PdfBuilder &b) {
    b.stream(5, "not really JPX",
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /Filter /JPXDecode "
             "/SMaskInData 1");
}
// A form whose own resources hold the transparency.
void alpha_form(fx::PdfBuilder &b) {
    b.stream(5, "/G gs 0 0 10 10 re f",
             "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /ExtGState << /G << "
             "/ca 0.5 >> >> >>");
}

const Case kTransparent[] = {
    {"fill alpha", "<< /ExtGState << /G << /ca 0.5 >> >> >>", nullptr, "/ca 0.5"},
    {"stroke alpha by reference", "<< /ExtGState << /G << /Type /ExtGState /CA 5 0 R >> >> >>",
     gs_value, "/CA "},
    {"blend mode", "<< /ExtGState << /G << /BM /Multiply >> >> >>", nullptr, "/BM /Multiply"},
    {"blend mode list", "<< /ExtGState << /G << /BM [/Multiply /Normal] >> >> >>", nullptr,
     "/BM [/Multiply /Normal]"},
    {"soft mask of a graphics state",
     "<< /ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>", soft_mask_form,
     "/S /Luminosity"},
    {"soft-masked image", "<< /XObject << /Im 5 0 R >> >>", masked_image, "/SMask "},
    {"soft mask in JPX data", "<< /XObject << /Im 5 0 R >> >>", jpx_image, "/SMaskInData 1"},
    {"inside a form", "<< /XObject << /Fm 5 0 R >> >>", alpha_form, "/ca 0.5"},
};

const Case kOpaque[] = {
    {"alpha 1", "<< /ExtGState << /G << /ca 1 /CA 1.0 >> >> >>", nullptr, "/ca 1"},
    {"normal blend modes", "<< /ExtGState << /G << /BM /Normal >> /H << /BM [/Compatible] >> >> >>",
     nullptr, "/BM /Normal"},
    {"no soft mask", "<< /ExtGState << /G << /SMask /None >> >> >>", nullptr, "/SMask /None"},
    // A string, not an alpha: the caption of a widget's appearance.
    {"caption", "<< /Properties << /P << /CA (4) >> >> >>", nullptr, "/CA (4)"},
};

TEST(Transparency, PartOneRefusesWhatPartTwoKeeps) {
    for (const Case &c : kTransparent) {
        SCOPED_TRACE(c.what);
        std::string pdf = page_doc(c.resources, "/G gs /Im Do /Fm Do", c.more);
        std::string in = fx::write_temp("transparent.pdf", pdf);
        std::string out = fx::temp_dir() + "/transparent-1.pdf";
        unlink(out.c_str());
        EXPECT_EQ(pdfa_convert_1b(in.c_str(), out.c_str()), 0);
        EXPECT_EQ(std::string(pdfa_last_error()), "transparency is not allowed in PDF/A-1: " + in);
        EXPECT_FALSE(fx::file_exists(out));
        wu::Converted two = wu::convert_keep("transparent-2", pdf, 2);
        ASSERT_EQ(two.rc, 1) << two.err;
        EXPECT_TRUE(has(wu::all_dicts(two.f), c.kept));
    }
    for (const Case &c : kOpaque) {
        SCOPED_TRACE(c.what);
        wu::Converted one = wu::convert_keep("opaque-1", page_doc(c.resources, "/G gs"), 1);
        ASSERT_EQ(one.rc, 1) << one.err;
        EXPECT_TRUE(has(wu::all_dicts(one.f), c.kept));
    }
}

// Form 5 is a transparency group given directly, form 6 one given by
// reference (object 7, without /Type), form 8 one that says its type.
void grouped_forms(fx::PdfBuilder &b) {
    const char *form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] ";
    b.stream(5, "0 0 5 5 re f",
             std::string(form) + "/Group << /S /Transparency /CS /DeviceRGB /I true >>");
    b.stream(6, "0 0 6 6 re f", std::string(form) + "/Group 7 0 R");
    b.obj(7, "<< /S /Transparency /K true >>");
    b.stream(8, "0 0 8 8 re f", std::string(form) + "/Group << /Type /Group /S /Transparency >>");
}

TEST(Transparency, GroupsDroppedInPartOneTypedInPartTwo) {
    std::string pdf = page_doc("<< /XObject << /A 5 0 R /B 6 0 R /C 8 0 R >> >>",
                               "/A Do /B Do /C Do", grouped_forms);
    wu::Converted one = wu::convert_keep("groups-1", pdf, 1);
    ASSERT_EQ(one.rc, 1) << one.err;
    for (const char *data : {"0 0 5 5 re f", "0 0 6 6 re f", "0 0 8 8 re f"}) {
        int64_t k = 0;
        for (int64_t n = 1; n < (int64_t)one.f.offsets.size() && !k; n++)
            if (one.f.offsets[n] >= 0 && wu::data(one.f, n) == data) k = n;
        ASSERT_GT(k, 0) << data;
        EXPECT_FALSE(has(wu::dict(one.f, k), "/Group")) << wu::dict(one.f, k);
        EXPECT_TRUE(has(wu::dict(one.f, k), "/BBox [0 0 10 10]"));
    }

    wu::Converted two = wu::convert_keep("groups-2", pdf, 2);
    ASSERT_EQ(two.rc, 1) << two.err;
    std::string all = squeezed(wu::all_dicts(two.f));
    EXPECT_TRUE(has(all, "/Group <</Type /Group /S /Transparency /CS /DeviceRGB /I true >>"))
        << all;
    EXPECT_TRUE(has(all, "<</Type /Group /S /Transparency /K true >>")) << all;
    EXPECT_TRUE(has(all, "/Group << /Type /Group /S /Transparency >>")) << all;
}

// The page's own group sets the colour space its transparent content is
// blended in: a part 2 page keeps it (typed, renumbered, a CMYK space made
// device independent), a part 1 page, which has nothing to blend, drops it.
TEST(Transparency, PageGroupKeptInPartTwo) {
    struct Case {
        const char *group;
        const char *part2;  // what the output's page (or the object it names) holds
    } cases[] = {
        {"<< /S /Transparency /CS /DeviceRGB >>",
         "/Group <</Type /Group /S /Transparency /CS /DeviceRGB >>"},
        {"5 0 R", "<</Type /Group /S /Transparency /I true >>"},
        {"<< /S /Transparency /CS /DeviceCMYK >>", "/CS [/ICCBased "},
        {"<< /S /Other >>", ""},  // not a transparency group: nothing to keep
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3,
              std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                          "/Group ") +
                  c.group + " >>");
        b.stream(4, "0 0 1 rg 0 0 50 50 re f");
        b.obj(5, "<< /S /Transparency /I true >>");
        std::string pdf = b.finish();
        wu::Converted one = wu::convert_keep("page-group-1", pdf, 1);
        ASSERT_EQ(one.rc, 1) << one.err;
        EXPECT_FALSE(has(wu::all_dicts(one.f), "/Group")) << wu::all_dicts(one.f);
        wu::Converted two = wu::convert_keep("page-group-2", pdf, 2);
        ASSERT_EQ(two.rc, 1) << two.err;
        std::string page = squeezed(wu::dict(two.f, 3));
        if (!c.part2[0]) {
            EXPECT_FALSE(has(page, "/Group")) << page;
            continue;
        }
        int64_t named = wu::refs(page.substr(page.find("/Group") + 6, 12)).empty()
            ? 0
            : wu::refs(page.substr(page.find("/Group") + 6, 12))[0];
        std::string where = named > 0 ? squeezed(wu::dict(two.f, named)) : page;
        EXPECT_TRUE(has(where, c.part2)) << where;
        EXPECT_FALSE(has(squeezed(wu::all_dicts(two.f)), "/DeviceCMYK"));
    }
}

// Graphics states direct in the page's resources and carried by reference,
// an image that asks to be interpolated, and a function that only the
// transfer entry named.
void device_state(fx::PdfBuilder &b) {
    b.obj(5, "<< /Type /ExtGState /TR 6 0 R /TR2 /Default /LW 3 >>");
    b.obj(6, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    b.stream(7, std::string(3, '\x7f'),
             "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Interpolate true");
    b.obj(8, "<< /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>");
}

// What only a removed entry named is not written: the page's own graphics
// state names the halftone 8, the carried one the function 6.
TEST(DeviceDependentState, DroppedInBothParts) {
    std::string pdf = page_doc(
        "<< /ExtGState << /A << /TR /Identity /TR2 /Identity /HTP 8 0 R /HTO [1 1] /LW 2 >> /B 5 "
        "0 R >> /XObject << /Im 7 0 R >> >>",
        "/A gs /B gs /Im Do", device_state);
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        wu::Converted c = wu::convert_keep("devdep", pdf, part);
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string all = squeezed(wu::all_dicts(c.f));
        for (const char *gone : {"/TR ", "/TR2 /Identity", "/HTP", "/HTO", "/Interpolate true"})
            EXPECT_FALSE(has(all, gone)) << gone << " in " << all;
        EXPECT_TRUE(has(all, "<< /TR2 /Default /LW 2 >>")) << all;
        EXPECT_TRUE(has(all, "<< /Type /ExtGState /TR2 /Default /LW 3 >>")) << all;
        EXPECT_TRUE(has(all, "/Interpolate false")) << all;
    }
}

// A name written with "#" escapes is the name it stands for, also when it
// starts with one; names inside strings and comments are none.
TEST(DeviceDependentState, EscapedNamesCount) {
    std::string pdf =
        page_doc("<< /ExtGState << /B 5 0 R /C 7 0 R >> >>", "/B gs /C gs", [](fx::PdfBuilder &b) {
            b.obj(5, "<< /Type /ExtGState /T#52 6 0 R /LW 3 /X (/TR) % /TR\n>>");
            b.obj(6, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
            b.obj(7, "<< /#48TP [0 0] /LW 4 >>");
        });
    wu::Converted c = wu::convert_keep("escaped", pdf, 2);
    ASSERT_EQ(c.rc, 1) << c.err;
    std::string all = squeezed(wu::all_dicts(c.f));
    EXPECT_FALSE(has(all, "/T#52")) << all;
    EXPECT_FALSE(has(all, "/#48TP")) << all;
    EXPECT_TRUE(has(all, "/LW 3 /X (/TR)")) << all;
    EXPECT_TRUE(has(all, "/LW 4")) << all;
}

}  // namespace
