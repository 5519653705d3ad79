// The file identifier's digest: a function of the bytes, their length and
// the seed alone, which any change of one of them changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/file_digest.h"

namespace {

std::string digest(const std::vector<unsigned char> &b, uint64_t seed) {
    unsigned char d[16];
    file_digest(b.data(), b.size(), seed, d);
    return std::string((const char *)d, 16);
}

TEST(FileDigest, EveryChangeOfABitALengthOrTheSeedChangesBothHalves) {
    std::vector<unsigned char> b(1000);
    for (size_t i = 0; i < b.size(); i++) b[i] = (unsigned char)(i * 131 + 7);
    const std::string base = digest(b, '2');
    EXPECT_EQ(digest(b, '2'), base);
    auto differs = [&](const std::string &d) {
        return d.substr(0, 8) != base.substr(0, 8) && d.substr(8) != base.substr(8);
    };
    EXPECT_TRUE(differs(digest(b, '1')));
    // One bit in each lane of a whole 32-byte step, and in the last bytes.
    for (size_t at : {0u, 9u, 17u, 31u, 500u, 991u, 999u}) {
        SCOPED_TRACE(at);
        std::vector<unsigned char> c = b;
        c[at] ^= 1;
        EXPECT_TRUE(differs(digest(c, '2')));
    }
    // A zero byte more or less: the padding of the last bytes is zeros too.
    for (size_t n : {999u, 1001u, 1024u}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> c = b;
        c.resize(n, 0);
        EXPECT_TRUE(differs(digest(c, '2')));
    }
    EXPECT_NE(digest({}, '2'), digest({0}, '2'));
}

}  // namespace
