// Codes that show no glyph of a kept font's program, taken out of their
// strings with their advances kept by TJ numbers: each text-showing
// operator, the text state that the numbers depend on, and the text that
// stays as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "content/notdef.h"
#include "font/fontinfo.h"
#include "font/fontmap.h"

namespace {

// Font 10 (resource F1) lacks the glyphs of codes X and 0x20 (advance 500
// and 250); font 11 (F2) lacks nothing; font 12 (F3) is a Type 0 font under
// /Identity-H whose CID 0 (advance 900) is .notdef.
struct Fonts {
    FontMap *map = nullptr;
    FontInfo infos[3];
    FontResList list = {nullptr, 0, 0};
    Fonts() {
        map = (FontMap *)calloc(1, sizeof(FontMap));
        map->prog_ok = 1;
        code_set(map->notdef, 'X');
        code_set(map->notdef, ' ');
        map->code[(int)'X'].has_w_in = 1;
        map->code[(int)'X'].w_in = 500;
        map->code[(int)' '].has_w_in = 1;
        map->code[(int)' '].w_in = 250;
        infos[0] = FontInfo{10, kFontSimple, kEncWinAnsi, 1, map, 1, 0};
        infos[1] = FontInfo{11, kFontSimple, kEncWinAnsi, 1, nullptr, 0, 0};
        infos[2] = FontInfo{12, kFontType0, 0, 0, nullptr, 1, 900};
        fontreslist_push(&list, "F1", 10);
        fontreslist_push(&list, "F2", 11);
        fontreslist_push(&list, "F3", 12);
    }
    ~Fonts() {
        free(map);
        free(list.items);
    }
};

std::string dropped(const Fonts &f, const std::string &in) {
    int64_t n = 0;
    unsigned char *out = content_drop_notdef((const unsigned char *)in.data(), (int64_t)in.size(),
                                             &f.list, f.infos, 3, &n);
    if (!out) return "(failed)";
    std::string s((const char *)out, (size_t)n);
    free(out);
    return s;
}

}  // namespace

TEST(DropNotdef, EachOperatorAndTheTextState) {
    Fonts f;
    struct Case {
        const char *in, *out;
    } cases[] = {
        // Tj, ' and ": the operand written anew as a TJ array.
        {"/F1 10 Tf (aXb) Tj", "/F1 10 Tf [(a) -500 (b)] TJ"},
        {"/F1 10 Tf (aXb) '", "/F1 10 Tf T* [(a) -500 (b)] TJ"},
        // The spacing " sets counts for the dropped space: (250 + 100 x
        // (1 + 2)) = 550.
        {"/F1 10 Tf 2 1 (a b) \"", "/F1 10 Tf 2 1 () \" [(a) -550 (b)] TJ"},
        // In a TJ array the parts take the string's place; two dropped
        // codes make one number, and a string of them alone only that.
        {"/F1 10 Tf [(aXXb) 120 (X)] TJ", "/F1 10 Tf [(a) -1000 (b) 120 -500] TJ"},
        // A number next to one of the array's own is set apart from it.
        {"/F1 10 Tf [(a)-120(Xb)-7(c)] TJ", "/F1 10 Tf [(a)-120 -500 (b)-7(c)] TJ"},
        {"/F1 10 Tf [(aX)-7(c)] TJ", "/F1 10 Tf [(a) -500 -7(c)] TJ"},
        {"/F3 10 Tf [5<0000>-7] TJ", "/F3 10 Tf [5 -900 -7] TJ"},
        {"/F1 10 Tf <61 58> Tj", "/F1 10 Tf [(a) -500] TJ"},
        // A number at either end of the parts stays apart from the numbers
        // written right beside the string.
        {"/F1 10 Tf [<58>1(Xa)-1(aX)2<58>]TJ", "/F1 10 Tf [-500 1 -500 (a)-1(a) -500 2 -500]TJ"},
        // Tc counts for each dropped code, Tw for a dropped space only:
        // 500 + 1000 / 10 x 0.5 = 550 and 250 + 100 x (0.5 + 1) = 400.
        {"/F1 10 Tf 0.5 Tc 1 Tw (X) Tj ( ) Tj", "/F1 10 Tf 0.5 Tc 1 Tw [-550] TJ [-400] TJ"},
        // Escapes in what stays are written as escapes.
        {"/F1 10 Tf (\\(X\\\\) Tj", "/F1 10 Tf [(\\() -500 (\\\\)] TJ"},
        // Strings without such a code, in other fonts, or after Q restores
        // another font, stay as they are.
        {"/F1 10 Tf (ab) Tj [(a) 5 (b)] TJ", "/F1 10 Tf (ab) Tj [(a) 5 (b)] TJ"},
        {"/F2 10 Tf (aXb) Tj", "/F2 10 Tf (aXb) Tj"},
        {"/F2 10 Tf q /F1 10 Tf Q (X) Tj", "/F2 10 Tf q /F1 10 Tf Q (X) Tj"},
        {"(X) Tj", "(X) Tj"},
        // An operand inside a dictionary is no string shown.
        {"/F1 10 Tf /P << /A (X) >> BDC EMC", "/F1 10 Tf /P << /A (X) >> BDC EMC"},
        // Two-byte codes: 0000 alone is taken out, at the place of a code
        // (not across two), the rest written in hexadecimal; Tc counts for
        // it, Tw does not (900 + 100 x 0.5 = 950).
        {"/F3 10 Tf <004100000042> Tj", "/F3 10 Tf [<0041> -900 <0042>] TJ"},
        {"/F3 10 Tf [(\\000\\000) 5 <41000042>] TJ", "/F3 10 Tf [-900 5 <41000042>] TJ"},
        {"/F3 10 Tf 0.5 Tc 1 Tw <0000 0020> Tj", "/F3 10 Tf 0.5 Tc 1 Tw [-950 <0020>] TJ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(dropped(f, c.in), c.out);
    }
}
