// The lexer: token types and extents over objects and content streams, the
// reasons it gives for damaged tokens, and that it never reads past its
// range (every input lives in a heap block of exactly its size, so a read
// beyond it is an AddressSanitizer report).
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "reader/lexer.h"

namespace {

// The bytes of s in a block of exactly their size.
struct Exact {
    std::unique_ptr<unsigned char[]> p;
    int64_t n;
    explicit Exact(const std::string &s) : p(new unsigned char[s.size() ? s.size() : 1]) {
        memcpy(p.get(), s.data(), s.size());
        n = (int64_t)s.size();
    }
};

const char *code(int32_t type) {
    switch (type) {
        case kTokInt:
            return "I";
        case kTokReal:
            return "F";
        case kTokName:
            return "N";
        case kTokString:
            return "S";
        case kTokHexString:
            return "H";
        case kTokDictOpen:
            return "<<";
        case kTokDictClose:
            return ">>";
        case kTokArrayOpen:
            return "[";
        case kTokArrayClose:
            return "]";
        case kTokBraceOpen:
            return "{";
        case kTokBraceClose:
            return "}";
        case kTokKeyword:
            return "K";
        case kTokComment:
            return "C";
        case kTokInlineImage:
            return "II";
        case kTokBad:
            return "BAD";
    }
    return "?";
}

// Every token as "type:text", a "!" after a damaged one, separated by spaces.
std::string lex_all(const std::string &s, int32_t mode = kLexObjects, bool comments = false) {
    Exact b(s);
    Lexer lx;
    lex_init(&lx, b.p.get(), 0, b.n, mode);
    std::string r;
    Token t;
    while ((comments ? lex_next_any(&lx, &t) : lex_next(&lx, &t)) != kTokEnd) {
        if (!r.empty()) r += ' ';
        r += code(t.type);
        r += ':';
        r.append((const char *)b.p.get() + t.start, (size_t)(t.end - t.start));
        if (t.err) r += '!';
    }
    return r;
}

TEST(Lexer, TokensOfObjectSyntax) {
    struct Case {
        const char *in;
        const char *want;
    } cases[] = {
        {"1 0 obj <</Type/Page/Kids[3 0 R]>> endobj",
         "I:1 I:0 K:obj <<:<< N:/Type N:/Page N:/Kids [:[ I:3 I:0 K:R ]:] >>:>> K:endobj"},
        // Numbers: a sign, digits and at most one point; anything else is a keyword.
        {"+7 -3 .5 4. -.25 1.2.3 -- 12abc + .",
         "I:+7 I:-3 F:.5 F:4. F:-.25 K:1.2.3 K:-- K:12abc K:+ K:."},
        // Names run over regular bytes; an empty name is a name.
        {"/A/B/ /C#20D /F1.0[", "N:/A N:/B N:/ N:/C#20D N:/F1.0 [:["},
        {"(a(b)c) (a\\)b) (x\\\\) ()", "S:(a(b)c) S:(a\\)b) S:(x\\\\) S:()"},
        // A string holds delimiters and comment signs as text.
        {"(>> % <)", "S:(>> % <)"},
        {"<41 42> <4> <zz> <>", "H:<41 42> H:<4> H:<zz>! H:<>"},
        // A hex string right before the dictionary's own ">>".
        {"<</X <41>>>", "<<:<< N:/X H:<41> >>:>>"},
        {"<<<>> >>", "<<:<< H:<> BAD:>! >>:>>"},
        {") > ]", "BAD:)! BAD:>! ]:]"},
        {"{ 1 add } true null", "{:{ I:1 K:add }:} K:true K:null"},
        {"/A % (not a string\r/B", "N:/A N:/B"},
        {"", ""},
        {"  \t\r\n\f", ""},
    };
    for (auto &c : cases) EXPECT_EQ(lex_all(c.in), c.want) << c.in;
    EXPECT_EQ(lex_all(std::string("1\0002", 3)), "I:1 I:2");  // NUL is white space
    EXPECT_EQ(lex_all("/A % c (x\n/B", kLexObjects, true), "N:/A C:% c (x N:/B");
}

TEST(Lexer, UnterminatedTokensRunToTheEndWithTheirReason) {
    struct Case {
        const char *in;
        const char *want;
        int32_t open, esc_cut;
    } cases[] = {
        {"(a(b", "S:(a(b!", 2, 0}, {"(a\\", "S:(a\\!", 1, 1}, {"(a\\\\", "S:(a\\\\!", 1, 0},
        {"<41", "H:<41!", 0, 0},   {"<", "H:<!", 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(lex_all(c.in), c.want) << c.in;
        Exact b(c.in);
        Lexer lx;
        lex_init(&lx, b.p.get(), 0, b.n, kLexObjects);
        Token t;
        lex_next(&lx, &t);
        EXPECT_EQ(t.end, b.n) << c.in;
        EXPECT_EQ(t.open, c.open) << c.in;
        EXPECT_EQ(t.esc_cut, c.esc_cut) << c.in;
        EXPECT_NE(t.err, nullptr);
        EXPECT_EQ(lex_next(&lx, &t), kTokEnd);
    }
}

TEST(Lexer, RangeBoundsEveryToken) {
    // A range that ends inside a token: the token ends there too, and the
    // bytes beyond the range are never looked at.
    std::string s = "xx (abc) <4142> /Name 123 <<";
    struct Case {
        int64_t from, to;
        const char *want_text;
        int32_t type;
        bool damaged;
    } cases[] = {
        {3, 6, "(ab", kTokString, true},    {9, 12, "<41", kTokHexString, true},
        {16, 19, "/Na", kTokName, false},   {22, 24, "12", kTokInt, false},
        {26, 27, "<", kTokHexString, true},
    };
    for (auto &c : cases) {
        Exact b(s.substr(0, (size_t)c.to));
        Lexer lx;
        lex_init(&lx, b.p.get(), c.from, c.to, kLexObjects);
        Token t;
        lex_next(&lx, &t);
        EXPECT_EQ(std::string((const char *)b.p.get() + t.start, (size_t)(t.end - t.start)),
                  c.want_text);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.err != nullptr, c.damaged) << c.want_text;
    }
    Lexer lx;
    Token t;
    lex_init(&lx, nullptr, 0, 10, kLexObjects);
    EXPECT_EQ(lex_next(&lx, &t), kTokEnd);
    Exact b(s);
    lex_init(&lx, b.p.get(), 5, 2, kLexObjects);
    EXPECT_EQ(lex_next(&lx, &t), kTokEnd);
}

TEST(Lexer, InlineImagesAreOneTokenInContentMode) {
    std::string data("\x00(<[EIx ", 8);
    std::string s = "q BI /W 2 /H 1 /CS /G /D (ID) /F [/AHx] ID " + data + "EI Q";
    Exact b(s);
    Lexer lx;
    lex_init(&lx, b.p.get(), 0, b.n, kLexContent);
    Token t;
    ASSERT_EQ(lex_next(&lx, &t), kTokKeyword);
    ASSERT_EQ(lex_next(&lx, &t), kTokInlineImage);
    EXPECT_EQ(t.err, nullptr);
    EXPECT_EQ(t.start, 2);
    EXPECT_EQ(
        std::string((const char *)b.p.get() + t.body_start, (size_t)(t.body_end - t.body_start)),
        data);
    EXPECT_EQ(s.substr((size_t)t.end - 2, 2), "EI");
    ASSERT_EQ(lex_next(&lx, &t), kTokKeyword);
    EXPECT_TRUE(tok_is_kw(b.p.get(), &t, "Q"));
    EXPECT_EQ(lex_next(&lx, &t), kTokEnd);

    struct Case {
        const char *in;
        const char *want;
    } cases[] = {
        {"BI /W 1 ID \x01\x02"
         " EI",
         "II:BI /W 1 ID \x01\x02"
         " EI"},  // EI at the range end
        {"BI /W 1 ID xEIy EI/Q", "II:BI /W 1 ID xEIy EI N:/Q"},
        {"BI /W 1 EI Q", "II:BI /W 1 EI! K:Q"},
        {"BI /W 1 ID abc", "II:BI /W 1 ID abc!"},
        {"BI /W (1", "II:BI /W (1!"},
        {"BIX (a)", "K:BIX S:(a)"},
    };
    for (auto &c : cases) EXPECT_EQ(lex_all(c.in, kLexContent), c.want) << c.in;
    // BI is only a keyword in the syntax of objects.
    EXPECT_EQ(lex_all("BI /W 1 ID (EI", kLexObjects), "K:BI N:/W I:1 K:ID S:(EI!");
}

TEST(Lexer, TokenValues) {
    Exact b(
        std::string("12 -7 +3 99999999999999999999 -.5 2.25 7. /F#6fnt /Font /Fo "
                    "R Rx (s)"));
    Lexer lx;
    lex_init(&lx, b.p.get(), 0, b.n, kLexObjects);
    Token t[13];
    for (auto &k : t) lex_next(&lx, &k);
    const unsigned char *u = b.p.get();
    EXPECT_EQ(tok_int(u, &t[0]), 12);
    EXPECT_EQ(tok_int(u, &t[1]), -7);
    EXPECT_EQ(tok_int(u, &t[2]), 3);
    EXPECT_EQ(tok_int(u, &t[3]), INT64_MAX);
    EXPECT_EQ(tok_int(u, &t[4]), 0);  // a real is no integer
    EXPECT_DOUBLE_EQ(tok_real(u, &t[4]), -0.5);
    EXPECT_DOUBLE_EQ(tok_real(u, &t[5]), 2.25);
    EXPECT_DOUBLE_EQ(tok_real(u, &t[6]), 7);
    EXPECT_DOUBLE_EQ(tok_real(u, &t[0]), 12);
    EXPECT_TRUE(tok_is_name(u, &t[7], "Font"));  // #6f is "o"
    EXPECT_TRUE(tok_is_name(u, &t[8], "Font"));
    EXPECT_FALSE(tok_is_name(u, &t[8], "Fon"));
    EXPECT_FALSE(tok_is_name(u, &t[9], "Font"));
    EXPECT_TRUE(tok_is_kw(u, &t[10], "R"));
    EXPECT_FALSE(tok_is_kw(u, &t[11], "R"));
    EXPECT_FALSE(tok_is_kw(u, &t[12], "s"));  // a string is no keyword
    EXPECT_FALSE(tok_is_name(u, &t[12], "s"));
}

TEST(Lexer, StringBytes) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"(a\\101b)", "aAb"},
        {"(a\\1b)",
         std::string("a\x01"
                     "b",
                     3)},
        {"(\\0053)", "\0053"},  // at most three octal digits
        {"(\\777)", "\xFF"},    // modulo 256
        {"(x\\qy)", "xqy"},     // an unknown escape stands for the byte
        {"(\\(\\)\\\\)", "()\\"},
        {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
        {"(l1\\\nl2\\\r\nl3\\\rl4)", "l1l2l3l4"},  // line continuations
        {"(a\r\nb\rc\nd)", "a\nb\nc\nd"},          // every end of line is one LF
        {"(ab\\", "ab"},                           // a lone backslash at the end
        {"<48 65\n6C6c 6F>", "Hello"},
        {"<4>", "@"},
        {"<4 z 1>", "A"},  // stray bytes between digits are ignored
    };
    for (auto &c : cases) {
        Exact b(c.in);
        Lexer lx;
        lex_init(&lx, b.p.get(), 0, b.n, kLexObjects);
        Token t;
        lex_next(&lx, &t);
        unsigned char out[64];
        int64_t n = tok_string_bytes(b.p.get(), &t, out, sizeof out);
        EXPECT_EQ(std::string((const char *)out, (size_t)n), c.want) << c.in;
        EXPECT_EQ(tok_string_bytes(b.p.get(), &t, out, 1), (int64_t)c.want.size()) << c.in;
    }
    Exact b(std::string("/Name"));
    Lexer lx;
    lex_init(&lx, b.p.get(), 0, b.n, kLexObjects);
    Token t;
    lex_next(&lx, &t);
    EXPECT_EQ(tok_string_bytes(b.p.get(), &t, nullptr, 0), -1);
}

}  // namespace
