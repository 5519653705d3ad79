// Values over the lexer (extents, references, dictionary entries) and the
// check that a text is one complete value, with what completes it.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "reader/value.h"
#include "reader/wellformed.h"

namespace {

const unsigned char *U(const std::string &s) { return (const unsigned char *)s.data(); }
int64_t L(const std::string &s) { return (int64_t)s.size(); }

// Every top-level value as its text, "R5" for a reference to 5, "!" after
// an incomplete one.
std::string values(const std::string &s) {
    Lexer lx;
    lex_init(&lx, U(s), 0, L(s), kLexObjects);
    Value v;
    std::string r;
    while (value_next(&lx, &v) != kTokEnd) {
        if (!r.empty()) r += " | ";
        if (v.type == kValRef) r += "R" + std::to_string(v.num) + ":";
        r += s.substr((size_t)v.start, (size_t)(v.end - v.start));
        if (v.err) r += "!";
    }
    return r;
}

TEST(Values, ExtentsAndReferences) {
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"1 0 R 2 0 obj", "R1:1 0 R | 2 | 0 | obj"},
        {"5\n0\r\nR 5 R 5 0 RG -5 0 R 5 -0 R",
         "R5:5\n0\r\nR | 5 | R | 5 | 0 | RG | -5 | 0 | R | 5 | -0 | R"},
        {"<< /A [1 (]) <<>>] /B << /C 3 0 R >> >> x",
         "<< /A [1 (]) <<>>] /B << /C 3 0 R >> >> | x"},
        {"[ << ] >> ]", "[ << ] >> ]"},  // a closer of the wrong kind is passed over
        {"[ << ] ]", "[ << ] ]!"},
        {"<< /A [1 2 >>", "<< /A [1 2 >>!"},
        {"] >> (s) <48>", "] | >> | (s) | <48>"},
        {"<< /N <FEFF>>> 1", "<< /N <FEFF>>> | 1"},
    };
    for (auto &c : cases) EXPECT_EQ(values(c.in), c.want) << c.in;
}

TEST(Values, ReferencesAreNeverInsideStringsOrComments) {
    std::string s = "(4 0 R) % 5 0 R\n/F6 0 R <7 0 R> 8 0 R [9 1 R] 10 0 10 0 R";
    Lexer lx;
    lex_init(&lx, U(s), 0, L(s), kLexObjects);
    std::vector<int64_t> got;
    int64_t n, a, b;
    while (ref_next(&lx, &n, &a, &b)) {
        got.push_back(n);
        EXPECT_EQ(s[(size_t)b - 1], 'R');
        EXPECT_TRUE(s[(size_t)a] >= '0' && s[(size_t)a] <= '9');
    }
    EXPECT_EQ(got, (std::vector<int64_t>{8, 9, 10}));
}

// The references found, as "num@start-end", the way the tokens split the text.
static std::string refs(const std::string &s) {
    Lexer lx;
    lex_init(&lx, U(s), 0, L(s), kLexObjects);
    std::string out;
    int64_t n, a, b;
    while (ref_next(&lx, &n, &a, &b))
        out += std::to_string(n) + "@" + std::to_string(a) + "-" + std::to_string(b) + " ";
    return out;
}

TEST(Values, ReferencesSplitAsTokens) {
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"<<1 0 R>>", "1@2-7 "},
        {"1 %c 2 0 R\n0 R", "1@0-14 "},  // a comment between the tokens
        {"-1 0 R +2 0 R 3.0 0 R", ""},   // signed or real: no object numbers
        {"12a 0 R a12 0 R 1 0 RG", ""},  // parts of keywords, or RG
        {"/N12 0 R /N 12 0 R", "12@12-18 "},
        {"(a\\) 2 0 R) 3 0 R", "3@12-17 "},  // an escaped ")" keeps the string open
        {"<31 0 R> 4 0 R <<5 0 R>>", "4@9-14 5@17-22 "},
        {"[1 0 R]2 0 R{3 0 R}", "1@1-6 2@7-12 3@13-18 "},
        {"1 0 R", "1@0-5 "},
        {"1 0", ""},
        {"1 2.0 R 1 2a R 1 2R 1 2 Rx", ""},
        {"1 2 %c\nR/X 3 4 R", "1@0-8 3@11-16 "},
        {"(1 0 R", ""},  // an unterminated string runs to the end
    };
    for (auto &c : cases) EXPECT_EQ(refs(c.in), c.want) << c.in;
}

TEST(Dictionaries, TopLevelKeysOnly) {
    struct Case {
        const char *dict, *key, *want;  // want: the value's text, null when absent
    } cases[] = {
        {"<< /Res << /Type /X >> /Type /Page >>", "Type", "/Page"},
        {"<< /S (/Type /X) /Type /Page >>", "Type", "/Page"},
        {"<< % /Type /X\n/Type /Page >>", "Type", "/Page"},
        {"<< /A [/Type /X] /Type /Page >>", "Type", "/Page"},
        {"<< /Kids [3 0 R] >>", "Kids", "[3 0 R]"},
        {"<< /Parent 2 0 R /Types 1 >>", "Parent", "2 0 R"},
        {"<< /Types 1 >>", "Type", nullptr},
        {"<< /Ty#70e /P >>", "Type", "/P"},  // #70 is "p"
        {"<< /Length 5 >>", "Length", "5"},
        {"<< 1 2 /A 3 >>", "A", "3"},      // a key that is no name is passed over
        {"<< (x) /A /A 4 >>", "A", "/A"},  // so is its value
        {"<< /A >> /B 1", "B", nullptr},   // the dictionary ends first
        {"  << /A 1 >>", "A", "1"},
        {"/A 1", "A", nullptr},
        {"<< /A (unterminated /B 1 >>", "B", nullptr},
        {"<< /A 1 /A 2 >>", "A", "1"},  // the first entry of a key
    };
    for (auto &c : cases) {
        std::string d = c.dict;
        Value v;
        int found = dict_get(U(d), 0, L(d), c.key, &v);
        EXPECT_EQ(found, c.want != nullptr) << d;
        if (found && c.want) {
            EXPECT_EQ(d.substr((size_t)v.start, (size_t)(v.end - v.start)), c.want) << d;
        }
    }
}

TEST(WellFormed, SoundClosableAndBroken) {
    struct Case {
        const char *in;
        int want;
        const char *close;
    } cases[] = {
        {"<< /A 1 /B [2 (x) <41> /N true null 3 0 R] /C << >> >>\n", kTextSound, ""},
        {"  42  % comment\n", kTextSound, ""},
        {"(a (nested) \\) string)", kTextSound, ""},
        // Cut short: closed innermost first.
        {"<< /A [1 2", kTextClosable, "]>>"},
        {"<< /A (x(y", kTextClosable, "))>>"},
        {"<< /A (x\\", kTextClosable, "\\)>>"},
        {"<< /A <41", kTextClosable, ">>>"},
        {"<< /A", kTextClosable, " null>>"},
        {"[<< /K", kTextClosable, " null>>]"},
        {"<< /A 1 % cut in a comment", kTextClosable, "\n>>"},
        // Damage that appending cannot mend.
        {"<< /Resources<<<>> >> >>", kTextBroken, ""},
        {"<< /A <zz>>", kTextBroken, ""},
        {"<< /A <zz", kTextBroken, ""},
        {"<< /A 1 >> junk", kTextBroken, ""},
        {"1 2", kTextBroken, ""},
        {"<< 1 2 >>", kTextBroken, ""},
        {"<< /A >>", kTextBroken, ""},
        {"<< /A ] >>", kTextBroken, ""},
        {"[1 >>", kTextBroken, ""},
        {"<< /A R >>", kTextBroken, ""},
        {"<< /A { 1 } >>", kTextBroken, ""},
        {"endobj", kTextBroken, ""},
        {"", kTextBroken, ""},
        {"% only a comment", kTextBroken, ""},
    };
    for (auto &c : cases) {
        std::string s = c.in;
        char close[64];
        EXPECT_EQ(text_check(U(s), 0, L(s), close, sizeof close), c.want) << s;
        EXPECT_STREQ(close, c.close) << s;
        if (c.want == kTextClosable) {
            std::string done = s + close;
            EXPECT_EQ(text_check(U(done), 0, L(done), close, sizeof close), kTextSound) << done;
        }
    }
    // A closing text that does not fit makes the text broken.
    std::string deep(100, '[');
    char small[16];
    EXPECT_EQ(text_check(U(deep), 0, L(deep), small, sizeof small), kTextBroken);
    char room[128];
    EXPECT_EQ(text_check(U(deep), 0, L(deep), room, sizeof room), kTextClosable);
}

}  // namespace
