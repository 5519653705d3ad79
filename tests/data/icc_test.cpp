// The compiled-in sRGB profile: an ICC v2.1 RGB display profile whose header,
// tag table and tag data hold together the way strict ICC parsers require.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "data/icc_view.h"

namespace {

using icctest::Tag;
// Reads the embedded array through one shared View. Helpers from icc_view.h check the header and
// layout rules that hold for other profiles too, and the tests here pin what is particular to this
// one. Tag offsets count from the start of the profile, so they go straight into the field
// readers, which do no bounds checking of their own.
const icctest::View V{g_icc_esrgb, g_icc_esrgb_len};
const unsigned char *P = g_icc_esrgb;

uint32_t u32(uint64_t at) { return V.u32(at); }
uint32_t u16(uint64_t at) { return V.u16(at); }
double s15f16(uint64_t at) { return V.s15f16(at); }
std::vector<Tag> tags() { return V.tags(); }
// The result points into t, so the vector must outlive it; null means no tag has that signature.
const Tag *find(const std::vector<Tag> &t, const char *s) { return V.find(t, s); }

TEST(IccProfile, Header) {
    ASSERT_EQ(g_icc_esrgb_len, 12840u);
    EXPECT_EQ(V.sig(12), "mntr");
    EXPECT_EQ(V.sig(16), "RGB ");
    EXPECT_EQ(V.sig(20), "XYZ ");
    icctest::expect_common_header(V);
}

TEST(IccProfile, TagTable) {
    std::vector<Tag> t = tags();
    std::vector<std::string> want = {"desc", "cprt", "wtpt", "bkpt", "rXYZ",
                                     "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    ASSERT_EQ(t.size(), want.size());
    std::vector<std::string> got;
    for (const Tag &x : t) got.push_back(x.sig);
    // Compares in table order, so reordering the tags fails even if the set is the same.
    EXPECT_EQ(got, want);
    icctest::expect_tag_layout(V);
    for (const Tag &x : t) {
        if (x.sig.substr(1) != "TRC") continue;
        SCOPED_TRACE(x.sig);
        ASSERT_EQ(V.sig(x.offset), "curv");
        EXPECT_EQ(u32(x.offset + 8), 2048u);
        // Type, reserved field and entry count take 4 bytes each, then 2 per entry: 12 + 4096 =
        // 4108.
        EXPECT_EQ(x.size, 12u + 2 * 2048);
    }
}

TEST(IccProfile, Colorants) {
    std::vector<Tag> t = tags();
    struct Case {
        const char *sig;
        double x, y, z;
    };
    const Case cases[] = {{"wtpt", 0.9642, 1.0, 0.8249},
                          {"bkpt", 0, 0, 0},
                          {"rXYZ", 0.4361, 0.2225, 0.0139},
                          {"gXYZ", 0.3852, 0.7169, 0.0971},
                          {"bXYZ", 0.1431, 0.0606, 0.7141}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sig);
        const Tag *x = find(t, c.sig);
        ASSERT_NE(x, nullptr);
        // Rounded to the nearest 1/65536.
        EXPECT_NEAR(s15f16(x->offset + 8), c.x, 0.5 / 65536);
        EXPECT_NEAR(s15f16(x->offset + 12), c.y, 0.5 / 65536);
        EXPECT_NEAR(s15f16(x->offset + 16), c.z, 0.5 / 65536);
    }
}

TEST(IccProfile, ToneCurves) {
    std::vector<Tag> t = tags();
    const Tag *r = find(t, "rTRC"), *g = find(t, "gTRC"), *b = find(t, "bTRC");
    ASSERT_TRUE(r && g && b);
    // Equal sizes come first because r->size bounds both comparisons below.
    ASSERT_EQ(r->size, g->size);
    ASSERT_EQ(r->size, b->size);
    EXPECT_EQ(memcmp(P + r->offset, P + g->offset, r->size), 0);
    EXPECT_EQ(memcmp(P + r->offset, P + b->offset, r->size), 0);

    uint64_t v0 = r->offset + 12;
    EXPECT_EQ(u16(v0), 0u);
    EXPECT_EQ(u16(v0 + 2 * 2047), 65535u);
    // Equal neighbours pass; only a falling step fails.
    for (int k = 1; k < 2048; k++)
        ASSERT_LE(u16(v0 + 2 * (k - 1)), u16(v0 + 2 * k)) << "entry " << k;
    // The sRGB transfer function: linear near black, a 2.4 power above.
    for (int k : {1, 50, 82, 83, 512, 1023, 1536, 2046}) {
        double x = k / 2047.0;
        double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        // Entry 1 works out to about 2.48, so only a stored 2 passes.
        EXPECT_NEAR(u16(v0 + 2 * k), y * 65535, 0.5 + 1e-9) << "entry " << k;
    }
}

}  // namespace
