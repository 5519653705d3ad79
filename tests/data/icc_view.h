// Reading a compiled-in ICC profile in tests: big-endian fields, the tag
// table, and the layout rules every profile of the library keeps.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace icctest {

struct Tag {
    std::string sig;
    uint32_t offset, size;
};

struct View {
    const unsigned char *p;
    uint64_t len;

    uint32_t u32(uint64_t at) const {
        return (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 |
            p[at + 3];
    }
    uint32_t u16(uint64_t at) const { return (uint32_t)p[at] << 8 | p[at + 1]; }
    std::string sig(uint64_t at) const { return std::string((const char *)p + at, 4); }
    double s15f16(uint64_t at) const { return (int32_t)u32(at) / 65536.0; }

    std::vector<Tag> tags() const {
        std::vector<Tag> t;
        uint32_t n = u32(128);
        for (uint32_t i = 0; i < n && 132 + 12 * (uint64_t)i + 12 <= len; i++)
            t.push_back({sig(132 + 12 * i), u32(132 + 12 * i + 4), u32(132 + 12 * i + 8)});
        return t;
    }
    const Tag *find(const std::vector<Tag> &t, const char *s) const {
        for (const Tag &x : t)
            if (x.sig == s) return &x;
        return nullptr;
    }
    std::string bytes() const { return std::string((const char *)p, len); }
};

// The header fields both profiles share: size, version 2.1, 'acsp', perceptual
// intent, the D50 illuminant, a fixed date, and no creator or reserved bytes.
inline void expect_common_header(const View &v) {
    EXPECT_EQ(v.u32(0), v.len) << "size field";
    EXPECT_EQ(v.u32(8), 0x02100000u) << "version 2.1";
    EXPECT_EQ(v.sig(36), "acsp");
    EXPECT_EQ(v.u32(64), 0u) << "rendering intent";
    // D50 as the ICC writes it: 0x0000F6D6, 0x00010000, 0x0000D32D.
    EXPECT_EQ(v.u32(68), 0xF6D6u);
    EXPECT_EQ(v.u32(72), 0x10000u);
    EXPECT_EQ(v.u32(76), 0xD32Du);
    // No clock and no identity: the date is fixed, creator and the
    // reserved bytes are zero.
    EXPECT_EQ(v.u16(24), 2026u);
    for (uint64_t at = 80; at < 128; at++) EXPECT_EQ(v.p[at], 0) << "byte " << at;
}

// Each tag lies inside the profile, 4-byte aligned, after the table, and no
// two tags share a byte; the last tag ends the profile. Every tag has a zero
// reserved field, and the text tags hold the form strict parsers require.
inline void expect_tag_layout(const View &v) {
    std::vector<Tag> t = v.tags();
    ASSERT_FALSE(t.empty());
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const Tag &x : t) {
        SCOPED_TRACE(x.sig);
        EXPECT_EQ(x.offset % 4, 0u);
        EXPECT_GE(x.offset, 132u + 12 * t.size());
        EXPECT_LE((uint64_t)x.offset + x.size, v.len);
        EXPECT_GT(x.size, 8u);
        spans.push_back({x.offset, x.offset + x.size});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++) EXPECT_LE(spans[i - 1].second, spans[i].first);
    EXPECT_EQ(spans.back().second, v.len) << "the last tag ends the profile";

    for (const Tag &x : t) {
        SCOPED_TRACE(x.sig);
        if ((uint64_t)x.offset + x.size > v.len) continue;
        std::string type = v.sig(x.offset);
        EXPECT_EQ(v.u32(x.offset + 4), 0u);
        if (x.sig == "desc") {
            ASSERT_EQ(type, "desc");
            uint32_t n = v.u32(x.offset + 8);  // ASCII count, with the NUL
            ASSERT_GT(n, 1u);
            EXPECT_EQ(v.p[x.offset + 12 + n - 1], 0);
            EXPECT_EQ(strlen((const char *)v.p + x.offset + 12), n - 1);
            uint32_t q = x.offset + 12 + n;
            EXPECT_EQ(v.u32(q + 4), 0u) << "no Unicode text";
            EXPECT_EQ(v.p[q + 10], 0) << "no ScriptCode text";
            EXPECT_EQ(x.size, 12 + n + 8 + 3 + 67);
        } else if (x.sig == "cprt") {
            ASSERT_EQ(type, "text");
            EXPECT_EQ(v.p[x.offset + x.size - 1], 0);
            EXPECT_EQ(strlen((const char *)v.p + x.offset + 8), x.size - 9);
        } else if (x.sig == "wtpt" || x.sig == "bkpt" || x.sig.substr(1) == "XYZ") {
            ASSERT_EQ(type, "XYZ ");
            EXPECT_EQ(x.size, 20u);
        }
    }
}

}  // namespace icctest
