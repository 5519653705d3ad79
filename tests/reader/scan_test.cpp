// Scanner primitives: keyword and name boundaries, nesting-aware searches,
// integer reading and the stream keyword after a dictionary.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "reader/scan.h"

namespace {

const unsigned char *U(const std::string &s) { return (const unsigned char *)s.data(); }
int64_t L(const std::string &s) { return (int64_t)s.size(); }

TEST(KwAt, BoundaryRule) {
    struct Case {
        std::string buf;
        int64_t pos;
        int want;
    } cases[] = {
        {"1 0 obj", 4, 1},  // at the very end of the buffer
        {"/obj ", 1, 1},    // after a slash
        {"_obj_", 1, 1},    // underscores do not block a keyword
        {"xobj", 1, 0},     // preceded by a letter
        {"objx", 0, 0},     // followed by a letter
        {"obj9", 0, 0},     // followed by a digit
        {"ob", 0, 0},       // too short
        {"obj", -1, 0},     // negative position
        {"obj", 1, 0},      // runs past the end
    };
    for (auto &c : cases)
        EXPECT_EQ(kw_at(U(c.buf), c.pos, L(c.buf), "obj"), c.want) << c.buf << " @" << c.pos;
}

TEST(FindKw, FirstStandaloneOccurrence) {
    std::string s = "endobjx xendobj endobj";
    EXPECT_EQ(find_kw(U(s), L(s), 0, "endobj"), 16);
    EXPECT_EQ(find_kw(U(s), L(s), -5, "endobj"), 16);  // negative start counts as 0
    EXPECT_EQ(find_kw(U(s), L(s), 17, "endobj"), -1);
    // A limit shorter than the buffer hides what lies beyond it, and the byte
    // after a keyword that ends at the limit is not examined.
    std::string t = "trailerX";
    EXPECT_EQ(find_kw(U(t), 7, 0, "trailer"), 0);
    EXPECT_EQ(find_kw(U(t), 8, 0, "trailer"), -1);
}

TEST(FindName, TerminatorRule) {
    struct Case {
        std::string buf;
        int64_t want;
    } cases[] = {
        {"/Font<<", 0},
        {"/Font/F1", 0},
        {"/Font.1", 0},
        {"x /Font", 2},      // at the very end of the range
        {"(a /Font b)", 3},  // strings are not skipped
        {"/FontFile /Font2 /Font_x /Font-B", -1},
        {"/Fon", -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(find_name(U(c.buf), L(c.buf), 0, L(c.buf), "Font"), c.want) << c.buf;
    // The range end acts as a terminator; stop is clamped to the length.
    std::string s = "/FontFile";
    EXPECT_EQ(find_name(U(s), L(s), 0, 5, "Font"), 0);
    EXPECT_EQ(find_name(U(s), L(s), 0, 1000, "Font"), -1);
    EXPECT_EQ(find_name(U(s), L(s), 1, L(s), "Font"), -1);
}

TEST(FindNameTop, SkipsNestedStringsCommentsAndHex) {
    struct Case {
        std::string buf;
        int64_t want;
    } cases[] = {
        {"<< /Res << /Type /X >> /Type /Page >>", 23},
        {"<< /S (/Type) /Type /Page >>", 14},
        {"<< /S (a\\) /Type) /Type /Page >>", 18},  // escaped parenthesis
        {"<< /S (a (/Type) b) /Type /P >>", 20},    // nested parentheses
        {"<< % /Type\n/Type /P >>", 11},
        {"<< /H <2F54797065> /Type /P >>", 19},  // hex string skipped
        {"/Type at depth zero", 0},
        {"<< /A >> >> >> /Type", 15},  // depth never below 0
        {"<< /Types /Type", 10},
        {"<< /S (unterminated /Type", -1},
        {"<< % comment /Type", -1},
        {"<< <abc /Type", -1},
        {"<< /A <", -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(find_name_top(U(c.buf), L(c.buf), 0, L(c.buf), "Type"), c.want) << c.buf;
    std::string s = "<< /Type /Page >>";
    EXPECT_EQ(find_name_top(U(s), L(s), 5, 5, "Type"), -1);  // empty range
}

TEST(ParseIntAt, ValuesAndPositions) {
    struct Case {
        std::string buf;
        int64_t want;
        int64_t pos_after;  // -1: pos unchanged
    } cases[] = {
        {"  -12x", -12, 5}, {"42", 42, 2},   {"\n\t7 0 R", 7, 3}, {"+5", -1, -1}, {"- 5", -1, -1},
        {"-", -1, -1},      {"   ", -1, -1}, {"x1", -1, -1},      {"", -1, -1},
    };
    for (auto &c : cases) {
        int64_t pos = 0;
        EXPECT_EQ(parse_int_at(U(c.buf), L(c.buf), &pos), c.want) << c.buf;
        EXPECT_EQ(pos, c.pos_after < 0 ? 0 : c.pos_after) << c.buf;
    }
}

TEST(ReadIntAdv, ValuesAndPositions) {
    struct Case {
        std::string buf;
        int64_t want;
        int64_t pos_after;
    } cases[] = {
        {"+5 ", 5, 2},  {"-3 ", -3, 2}, {"x7", -1, 1},
        {"R 1", -1, 0}, {" 12", 12, 3},  // digits run to the end
        {"   ", -1, 3},                  // whitespace to the end
        {"+", -1, 1},                    // sign at the end
        {"+x", -1, 2},                   // sign then no digit: past the offending byte
    };
    for (auto &c : cases) {
        int64_t pos = 0;
        EXPECT_EQ(read_int_adv(U(c.buf), L(c.buf), &pos), c.want) << c.buf;
        EXPECT_EQ(pos, c.pos_after) << c.buf;
    }
    std::string s = "5";
    int64_t pos = 1;
    EXPECT_EQ(read_int_adv(U(s), 1, &pos), -1);
    EXPECT_EQ(pos, 1);
}

// Digit runs far beyond 64 bits saturate: the value is defined, huge, and the
// position still moves past every digit.
TEST(DigitRuns, SaturateInsteadOfOverflowing) {
    std::string digits(400, '9');
    std::string s = digits + " 0 R";
    int64_t pos = 0;
    EXPECT_EQ(parse_int_at(U(s), L(s), &pos), INT64_MAX);
    EXPECT_EQ(pos, 400);
    pos = 0;
    std::string neg = "-" + digits;
    EXPECT_EQ(parse_int_at(U(neg), L(neg), &pos), -INT64_MAX);
    pos = 0;
    EXPECT_EQ(read_int_adv(U(s), L(s), &pos), INT64_MAX);
    EXPECT_EQ(pos, 400);
    std::string edge = "9223372036854775807 9223372036854775808";
    pos = 0;
    EXPECT_EQ(parse_int_at(U(edge), L(edge), &pos), INT64_MAX);
    EXPECT_EQ(parse_int_at(U(edge), L(edge), &pos), INT64_MAX);
    int64_t d, r;
    std::string len = "<< /Length " + digits + " >>";
    parse_length(U(len), L(len), 0, L(len), &d, &r);
    EXPECT_EQ(d, INT64_MAX);
}

TEST(DictStreamKw, FindsKeywordAfterClosingBrackets) {
    struct Case {
        std::string buf;
        int64_t want;
    } cases[] = {
        {"<< /S (a >> b) /D << >> >>\r\nstream\r\n", 28},
        {"<< /A 1 >>stream\n", 10},
        {"<< /A 1 >> endobj", -1},
        {"<< /A 1 >> streamx", -1},
        {"<< /A (x", -1},
        {"<< /A <", -1},
        {"<< /A 1 >", -1},
        {"<< /H <41>>> stream", 13},      // a hex string right before the dictionary's >>
        {"<< /A 1 % >>\n>> stream", 16},  // comments are skipped
        {"<41> stream", -1},              // a hex string is no dictionary
        {"<< /A 1", -1},
    };
    for (auto &c : cases) EXPECT_EQ(dict_stream_kw(U(c.buf), L(c.buf), 0), c.want) << c.buf;
}

TEST(ParseLength, DirectReferenceAndFallbacks) {
    struct Case {
        std::string dict;
        int64_t direct, ref;
    } cases[] = {
        {"<< /Length 10 0 R >>", -1, 10},
        {"<< /Length 10 0 >>", 10, -1},
        {"<< /Length 10 /Filter /FlateDecode >>", 10, -1},
        {"<< /Length [ 5 7 ] >>", 7, -1},
        {"<< /Length [ 5 -2 ] >>", 5, -1},
        {"<< /Length /X /Length 7 >>", 7, -1},
        {"<< /Length -3 >>", -1, -1},
        {"<< /Length [ ] /Length 4 >>", 4, -1},
        {"<< /Length 10 0 Rx >>", 10, -1},
        {"<< /LengthX 4 >>", -1, -1},
        {"<< /Filter /X >>", -1, -1},
    };
    for (auto &c : cases) {
        int64_t d, r;
        parse_length(U(c.dict), L(c.dict), 0, L(c.dict), &d, &r);
        EXPECT_EQ(d, c.direct) << c.dict;
        EXPECT_EQ(r, c.ref) << c.dict;
    }
    // Reaching the range end while looking for a value ends the search.
    std::string s = "<< /Length    ";
    int64_t d, r;
    parse_length(U(s), L(s), 0, L(s), &d, &r);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(r, -1);
    // An R that ends exactly at the range end still makes a reference.
    std::string t = "/Length 3 0 R";
    parse_length(U(t), L(t), 0, L(t), &d, &r);
    EXPECT_EQ(r, 3);
}

TEST(SkipWs, PdfWhitespaceOnly) {
    std::string s = std::string("\0\t\n\f\r \vx", 8);
    EXPECT_EQ(skip_ws(U(s), 0, L(s)), 6);  // VT is not PDF whitespace
    EXPECT_EQ(skip_ws(U(s), 0, 3), 3);
}

}  // namespace
