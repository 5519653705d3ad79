// The compiled-in sRGB profile: an ICC v2.1 RGB display profile whose header,
// tag table and tag data hold together the way strict ICC parsers require.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"

namespace {

const unsigned char *P = g_icc_esrgb;

uint32_t u32(uint64_t at) {
    return (uint32_t)P[at] << 24 | (uint32_t)P[at + 1] << 16 | (uint32_t)P[at + 2] << 8 | P[at + 3];
}
uint32_t u16(uint64_t at) { return (uint32_t)P[at] << 8 | P[at + 1]; }
std::string sig(uint64_t at) { return std::string((const char *)P + at, 4); }
double s15f16(uint64_t at) { return (int32_t)u32(at) / 65536.0; }

struct Tag {
    std::string sig;
    uint32_t offset, size;
};

std::vector<Tag> tags() {
    std::vector<Tag> t;
    uint32_t n = u32(128);
    for (uint32_t i = 0; i < n && 132 + 12 * (uint64_t)i + 12 <= g_icc_esrgb_len; i++)
        t.push_back({sig(132 + 12 * i), u32(132 + 12 * i + 4), u32(132 + 12 * i + 8)});
    return t;
}

const Tag *find(const std::vector<Tag> &t, const char *s) {
    for (const Tag &x : t)
        if (x.sig == s) return &x;
    return nullptr;
}

TEST(IccProfile, Header) {
    ASSERT_EQ(g_icc_esrgb_len, 12840u);
    EXPECT_EQ(u32(0), 12840u) << "size field";
    EXPECT_EQ(u32(8), 0x02100000u) << "version 2.1";
    EXPECT_EQ(sig(12), "mntr");
    EXPECT_EQ(sig(16), "RGB ");
    EXPECT_EQ(sig(20), "XYZ ");
    EXPECT_EQ(sig(36), "acsp");
    EXPECT_EQ(u32(64), 0u) << "rendering intent";
    // D50 as the ICC writes it: 0x0000F6D6, 0x00010000, 0x0000D32D.
    EXPECT_EQ(u32(68), 0xF6D6u);
    EXPECT_EQ(u32(72), 0x10000u);
    EXPECT_EQ(u32(76), 0xD32Du);
    // No clock and no identity: the date is fixed, creator and the
    // reserved bytes are zero.
    EXPECT_EQ(u16(24), 2026u);
    for (uint64_t at = 80; at < 128; at++) EXPECT_EQ(P[at], 0) << "byte " << at;
}

TEST(IccProfile, TagTable) {
    std::vector<Tag> t = tags();
    std::vector<std::string> want = {"desc", "cprt", "wtpt", "bkpt", "rXYZ",
                                     "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    ASSERT_EQ(t.size(), want.size());
    std::vector<std::string> got;
    for (const Tag &x : t) got.push_back(x.sig);
    EXPECT_EQ(got, want);

    // Each tag lies inside the profile, 4-byte aligned, after the table, and
    // no two tags share a byte.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const Tag &x : t) {
        SCOPED_TRACE(x.sig);
        EXPECT_EQ(x.offset % 4, 0u);
        EXPECT_GE(x.offset, 132u + 12 * t.size());
        EXPECT_LE((uint64_t)x.offset + x.size, g_icc_esrgb_len);
        EXPECT_GT(x.size, 8u);
        spans.push_back({x.offset, x.offset + x.size});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++) EXPECT_LE(spans[i - 1].second, spans[i].first);
    EXPECT_EQ(spans.back().second, g_icc_esrgb_len) << "the last tag ends the profile";

    // Type signature, reserved field and the size each type has.
    for (const Tag &x : t) {
        SCOPED_TRACE(x.sig);
        std::string type = sig(x.offset);
        EXPECT_EQ(u32(x.offset + 4), 0u);
        if (x.sig == "desc") {
            ASSERT_EQ(type, "desc");
            uint32_t n = u32(x.offset + 8);  // ASCII count, with the NUL
            ASSERT_GT(n, 1u);
            EXPECT_EQ(P[x.offset + 12 + n - 1], 0);
            EXPECT_EQ(strlen((const char *)P + x.offset + 12), n - 1);
            uint32_t q = x.offset + 12 + n;
            EXPECT_EQ(u32(q + 4), 0u) << "no Unicode text";
            EXPECT_EQ(P[q + 10], 0) << "no ScriptCode text";
            EXPECT_EQ(x.size, 12 + n + 8 + 3 + 67);
        } else if (x.sig == "cprt") {
            ASSERT_EQ(type, "text");
            EXPECT_EQ(P[x.offset + x.size - 1], 0);
            EXPECT_EQ(strlen((const char *)P + x.offset + 8), x.size - 9);
        } else if (x.sig.substr(1) == "TRC") {
            ASSERT_EQ(type, "curv");
            EXPECT_EQ(u32(x.offset + 8), 2048u);
            EXPECT_EQ(x.size, 12u + 2 * 2048);
        } else {
            ASSERT_EQ(type, "XYZ ");
            EXPECT_EQ(x.size, 20u);
        }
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
    ASSERT_EQ(r->size, g->size);
    ASSERT_EQ(r->size, b->size);
    EXPECT_EQ(memcmp(P + r->offset, P + g->offset, r->size), 0);
    EXPECT_EQ(memcmp(P + r->offset, P + b->offset, r->size), 0);

    uint64_t v0 = r->offset + 12;
    EXPECT_EQ(u16(v0), 0u);
    EXPECT_EQ(u16(v0 + 2 * 2047), 65535u);
    for (int k = 1; k < 2048; k++)
        ASSERT_LE(u16(v0 + 2 * (k - 1)), u16(v0 + 2 * k)) << "entry " << k;
    // The sRGB transfer function: linear near black, a 2.4 power above.
    for (int k : {1, 50, 82, 83, 512, 1023, 1536, 2046}) {
        double x = k / 2047.0;
        double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(u16(v0 + 2 * k), y * 65535, 0.5 + 1e-9) << "entry " << k;
    }
}

}  // namespace
