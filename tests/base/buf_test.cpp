// The growable byte buffer and the writer's number text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/buf.h"
#include "base/numfmt.h"

namespace {
std::string held(const Buf &b) { return std::string((const char *)b.data, b.len); }
}  // namespace

TEST(Buf, FirstBlockAndTerminator) {
    Buf b;
    buf_init(&b);
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.cap, 1048576u);
    buf_str(&b, "abc");
    EXPECT_EQ(b.len, 3u);
    EXPECT_EQ(b.cap, 1048576u);
    EXPECT_EQ(memcmp(b.data, "abc", 4), 0);  // the terminator too
    buf_bytes(&b, "xyz", 0);
    EXPECT_EQ(b.len, 3u);
    EXPECT_EQ(b.data[3], 0);
    free(b.data);

    Buf z = {nullptr, 0, 0};
    buf_bytes(&z, "0123456789", 10);
    ASSERT_NE(z.data, nullptr);
    EXPECT_EQ(z.cap, 1048576u);
    EXPECT_EQ(held(z), "0123456789");
    EXPECT_EQ(z.data[10], 0);
    free(z.data);

    // A reservation of nothing still gives the terminator a place.
    Buf r = {nullptr, 0, 0};
    buf_reserve(&r, 0);
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(r.data[0], 0);
    free(r.data);
}

// Growth by half: a block that realloc moves never needs three times its
// size while it moves.
TEST(Buf, GrowsByHalfAndKeepsContents) {
    Buf b = {nullptr, 0, 0};
    std::string block(1048575, 'a');
    buf_bytes(&b, block.data(), block.size());
    EXPECT_EQ(b.cap, 1048576u);  // 1,048,575 bytes and the terminator fit
    buf_bytes(&b, "b", 1);
    EXPECT_EQ(b.cap, 1572864u);
    EXPECT_EQ(b.len, 1048576u);
    EXPECT_EQ(b.data[1048574], 'a');
    EXPECT_EQ(b.data[1048575], 'b');
    EXPECT_EQ(b.data[1048576], 0);
    free(b.data);

    Buf c;
    buf_init(&c);
    std::string mb(1000000, 'x');
    buf_bytes(&c, mb.data(), mb.size());
    buf_reserve(&c, 5000000);
    EXPECT_EQ(c.cap, 7962624u);  // 1 MiB grown by half five times
    EXPECT_EQ(c.len, 1000000u);
    EXPECT_EQ(c.data[999999], 'x');
    buf_free(&c);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.len + c.cap, 0u);
    buf_str(&c, "again");  // an empty buffer after buf_free takes appends
    EXPECT_EQ(std::string((const char *)c.data), "again");
    free(c.data);
}

// A hint reserves the room at once, keeps the contents, and never shrinks.
TEST(Buf, HintReservesAheadAndKeepsContents) {
    Buf b;
    buf_init(&b);
    buf_str(&b, "head");
    buf_hint(&b, 10000000);
    EXPECT_EQ(b.cap, 10000005u);
    EXPECT_EQ(std::string((const char *)b.data), "head");
    unsigned char *before = b.data;
    std::string big(9000000, 'y');
    buf_bytes(&b, big.data(), big.size());
    EXPECT_EQ(b.data, before);  // no growth was needed
    buf_hint(&b, 10);           // room enough already: nothing changes
    EXPECT_EQ(b.cap, 10000005u);
    EXPECT_EQ(b.len, 9000004u);
    free(b.data);
    Buf none = {nullptr, 0, 0};
    buf_hint(&none, 100);  // a buffer without storage stays so
    EXPECT_EQ(none.data, nullptr);
}

TEST(Buf, FormattedAppendLongerThanTheScratchLine) {
    Buf b = {nullptr, 0, 0};
    buf_fmt(&b, "%d 0 obj\n", 12);
    std::string big(3000, 'q');
    buf_fmt(&b, "<%s>", big.c_str());
    EXPECT_EQ(held(b), "12 0 obj\n<" + big + ">");
    EXPECT_EQ(b.data[b.len], 0);
    free(b.data);
}

TEST(Buf, ImpossibleReservationDropsTheContents) {
    // A size whose terminator would wrap around 64 bits can never be held:
    // the buffer falls back to the empty state and a later append starts over.
    Buf b = {nullptr, 0, 0};
    buf_str(&b, "abc");
    buf_reserve(&b, UINT64_MAX - 1);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.len, 0u);
    EXPECT_EQ(b.cap, 0u);
    buf_str(&b, "d");
    EXPECT_EQ(held(b), "d");
    free(b.data);
}

TEST(FmtF, NumberText) {
    struct Row {
        double x;
        const char *want;
    } rows[] = {
        {612, "612"},
        {841.89, "841.8900"},
        {-0.0, "0"},
        {-36, "-36"},
        {0.5, "0.5000"},
        {0.00004, "0.0000"},
        {1e15, "1000000000000000.0000"},
        {999999999999999.0, "999999999999999"},
        {1.23456, "1.2346"},
        {-1e15, "-1000000000000000.0000"},
        {NAN, "nan"},
        {INFINITY, "inf"},
    };
    for (const Row &r : rows) {
        char out[64];
        fmt_f(out, r.x);
        EXPECT_STREQ(out, r.want) << r.x;
    }
    // Huge values are cut to 63 characters and stay terminated.
    char out[64];
    memset(out, 'z', sizeof out);
    fmt_f(out, 1e300);
    EXPECT_EQ(strlen(out), 63u);
}
