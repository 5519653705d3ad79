// MD5 against the RFC 1321 test suite and the lengths at which the padding
// changes shape (55 bytes still fit the length in the last block, 56 need a
// second one; 64 is a whole block).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/md5.h"

namespace {

// Gives the digest as 32 lowercase hex digits, high nibble first, so the byte 0xd4 becomes "d4"
// and the result compares directly with the literals below.
std::string md5_hex(const std::string &s) {
    unsigned char d[16];
    md5_digest((const unsigned char *)s.data(), s.size(), d);
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

TEST(Md5, Rfc1321Suite) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases) EXPECT_EQ(md5_hex(c.in), c.want) << '"' << c.in << '"';
}

// Each input is n copies of 'a'. The padding needs one marker byte and an 8-byte length: 55 + 9 =
// 64 fills one block, 56 + 9 = 65 spills over. 127 does the same one block later, and 1000000 is
// 15625 whole blocks, so its padding stands alone.
TEST(Md5, PaddingBoundaries) {
    struct Case {
        size_t n;
        const char *want;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},  {127, "020406e1d05cdc2aa287641f7ae2cc39"},
        {128, "e510683b3f5ffe4093d021808bc6ff70"}, {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(md5_hex(std::string(c.n, 'a')), c.want) << c.n << " bytes";
}

// Pieces of any sizes, in any split, give the digest of the whole.
TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
    std::string s;
    // 31 is odd, so the byte values repeat only after 256 positions; a block taken from the wrong
    // offset changes the digest.
    for (int i = 0; i < 300; i++) s += (char)(i * 31 + 7);
    unsigned char whole[16], parts[16];
    md5_digest((const unsigned char *)s.data(), s.size(), whole);
    // Running to 140 puts the first cut on both sides of the block ends at 64 and 128.
    for (size_t a = 0; a <= 140; a++) {
        // The middle piece is 0, 1, 63, 64 or 65 bytes long, or takes all the rest and leaves the
        // last piece empty.
        for (size_t b : {a, a + 1, a + 63, a + 64, a + 65, s.size()}) {
            // A b past the end would make s.size() - b wrap round to a huge length.
            if (b > s.size()) continue;
            Md5 m;
            md5_init(&m);
            md5_update(&m, (const unsigned char *)s.data(), a);
            md5_update(&m, (const unsigned char *)s.data() + a, b - a);
            md5_update(&m, (const unsigned char *)s.data() + b, s.size() - b);
            md5_final(&m, parts);
            ASSERT_EQ(memcmp(whole, parts, 16), 0) << a << " " << b;
        }
    }
}

}  // namespace
