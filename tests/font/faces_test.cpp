// Replacement faces: the face each input font name and descriptor chooses,
// and the compiled-in programs of the faces, each read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/faces_data.h"
#include "font/cff.h"
#include "font/faces.h"
#include "font/ttf.h"

namespace {

// The descriptor values a row can vary. The flags are the PDF /Flags bits: 1 fixed pitch, 2 serif,
// 32 nonsymbolic, 64 italic, 0x40000 force bold.
struct Desc {
    uint32_t flags;
    int32_t weight;
    double stem_v, italic_angle;
};
// A descriptor that is present but says nothing, which is a different query from passing no
// descriptor at all.
const Desc kNone = {0, 0, 0, 0};
// Neither the fixed-pitch nor the serif bit, normal weight, upright: where a row with this
// descriptor expects a serif, mono, bold or italic face, that has to come from the name.
const Desc kPlain = {32, 400, 80, 0};

// Builds the query by position, so the initializers must stay in the field order of FaceQuery. A
// null d sends zero for the presence field and for each descriptor value; name must not be null,
// and its length leaves out the NUL.
int face(const char *name, const Desc *d, int fixed_widths = 0) {
    FaceQuery q = {name,         (uint32_t)strlen(name),   d != nullptr,
                   d ? d->flags : 0, d ? d->weight : 0,     d ? d->stem_v : 0,
                   d ? d->italic_angle : 0, fixed_widths};
    return face_for_font(&q);
}

}  // namespace

TEST(Faces, ByNameAndDescriptor) {
    // Each descriptor carries one hint, so that a row fails for one reason. Here only the pitch or
    // serif bit speaks, and serif has no weight or stem width at all.
    const Desc fixed = {1 | 32, 400, 80, 0}, serif = {2 | 32, 0, 0, 0};
    // Bold by weight alone (700, no stem width) and bold by stem width alone (140, weight 0); the
    // second also has the serif bit, hence FACE_SERIF_BOLD.
    const Desc heavy = {32, 700, 0, 0}, stems = {2 | 32, 0, 140, 0};
    const Desc forcebold = {0x40000 | 32, 0, 0, 0}, slanted = {32, 0, 0, -12};
    // The italic bit with a zero angle, the reverse of slanted. It also sets bit 1, so the row
    // expects FACE_MONO_ITALIC and not a sans face.
    const Desc italic_flag = {1 | 64, 0, 0, 0}, light = {32, 300, 60, 0};
    // A null desc means a font without a descriptor; the others point at the locals above.
    struct Case {
        const char *name;
        const Desc *desc;
        int face;
    } cases[] = {
        // The standard fonts and the office fonts that stand for them.
        {"Helvetica", nullptr, FACE_SANS},
        {"Helvetica-Bold", nullptr, FACE_SANS_BOLD},
        {"Helvetica-Oblique", nullptr, FACE_SANS_ITALIC},
        {"Helvetica-BoldOblique", nullptr, FACE_SANS_BOLDITALIC},
        {"ABCDEF+Helvetica-Bold", nullptr, FACE_SANS_BOLD},
        {"ArialMT", &kPlain, FACE_SANS},
        {"Arial-BoldMT", &kPlain, FACE_SANS_BOLD},
        {"Arial-ItalicMT", &kPlain, FACE_SANS_ITALIC},
        {"Arial-BoldItalicMT", &kPlain, FACE_SANS_BOLDITALIC},
        {"Arial,Bold", nullptr, FACE_SANS_BOLD},
        {"Arial,BoldItalic", nullptr, FACE_SANS_BOLDITALIC},
        {"Times-Roman", nullptr, FACE_SERIF},
        {"Times-Bold", nullptr, FACE_SERIF_BOLD},
        {"Times-Italic", nullptr, FACE_SERIF_ITALIC},
        {"Times-BoldItalic", nullptr, FACE_SERIF_BOLDITALIC},
        {"TimesNewRomanPSMT", &kPlain, FACE_SERIF},
        {"TimesNewRomanPS-BoldMT", &kPlain, FACE_SERIF_BOLD},
        {"TimesNewRomanPS-ItalicMT", &kPlain, FACE_SERIF_ITALIC},
        {"Times New Roman,BoldItalic", nullptr, FACE_SERIF_BOLDITALIC},
        {"Courier", nullptr, FACE_MONO},
        {"Courier-Bold", nullptr, FACE_MONO_BOLD},
        {"Courier-Oblique", nullptr, FACE_MONO_ITALIC},
        {"Courier-BoldOblique", nullptr, FACE_MONO_BOLDITALIC},
        {"CourierNewPSMT", &kPlain, FACE_MONO},
        {"CourierNewPS-BoldItalicMT", &kPlain, FACE_MONO_BOLDITALIC},
        {"Courier New,Italic", nullptr, FACE_MONO_ITALIC},
        // Symbol and the dingbats, whatever the descriptor says.
        {"Symbol", nullptr, FACE_SYMBOL},
        {"SymbolMT", &serif, FACE_SYMBOL},
        {"XYZABC+Symbol", &kNone, FACE_SYMBOL},
        {"ZapfDingbats", nullptr, FACE_DINGBATS},
        {"ITCZapfDingbats", &kPlain, FACE_DINGBATS},
        {"SymbolicSans", nullptr, FACE_SANS},  // a name that only begins like Symbol
        // Any other font by its descriptor, then its name's style.
        {"Unknown", nullptr, FACE_SANS},
        {"Unknown", &kPlain, FACE_SANS},
        {"Unknown", &fixed, FACE_MONO},
        {"Unknown", &serif, FACE_SERIF},
        {"Unknown", &heavy, FACE_SANS_BOLD},
        {"Unknown", &stems, FACE_SERIF_BOLD},
        {"Unknown", &forcebold, FACE_SANS_BOLD},
        {"Unknown", &slanted, FACE_SANS_ITALIC},
        {"Unknown", &italic_flag, FACE_MONO_ITALIC},
        {"Unknown", &light, FACE_SANS},
        {"Garamond-Bold", &serif, FACE_SERIF_BOLD},
        {"MinionPro-BoldIt", &serif, FACE_SERIF_BOLDITALIC},
        {"MinionPro-It", &serif, FACE_SERIF_ITALIC},
        {"Consolas,Italic", &fixed, FACE_MONO_ITALIC},
        {"Futura-Heavy", nullptr, FACE_SANS_BOLD},
        {"Frutiger-Oblique", &kPlain, FACE_SANS_ITALIC},
        {"Calibri", &kPlain, FACE_SANS},
        // Families that fontconfig files as serif, sans-serif or monospace,
        // whatever the descriptor leaves out; the longest name wins.
        {"Georgia", &kPlain, FACE_SERIF},
        {"Georgia,Italic", nullptr, FACE_SERIF_ITALIC},
        {"PalatinoLinotype-Bold", &kPlain, FACE_SERIF_BOLD},
        {"Cambria", nullptr, FACE_SERIF},
        {"Verdana-Bold", &kPlain, FACE_SANS_BOLD},
        {"DejaVuSans", &kPlain, FACE_SANS},
        {"DejaVuSansMono-Bold", &kPlain, FACE_MONO_BOLD},
        {"Consolas", &kPlain, FACE_MONO},
        {"Splitter", &kPlain, FACE_SANS},  // "It" inside a word is no style
        {"", nullptr, FACE_SANS},
        // The name's family wins over the descriptor's flags; the styles add up.
        {"Courier", &serif, FACE_MONO},
        {"Helvetica", &slanted, FACE_SANS_ITALIC},
        {"Times-Italic", &heavy, FACE_SERIF_BOLDITALIC},
    };
    // /Widths that give every code one advance: fixed pitch, unless the
    // name or the descriptor's flags say otherwise.
    EXPECT_EQ(face("Cmtt10", &kPlain, 1), FACE_MONO);
    // With no descriptor the equal widths are the only evidence; without them an unknown name
    // gives FACE_SANS, as in the table.
    EXPECT_EQ(face("Cmtt10", nullptr, 1), FACE_MONO);
    EXPECT_EQ(face("Cmr10", &serif, 1), FACE_SERIF);
    EXPECT_EQ(face("Arial-BoldMT", &kPlain, 1), FACE_SANS_BOLD);
    for (const Case &c : cases)
        EXPECT_EQ(face(c.name, c.desc), c.face)
            << c.name << (c.desc ? " with a descriptor" : "") << ": " << face_ps_name(c.face)
            << " expected, " << face_ps_name(face(c.name, c.desc)) << " chosen";
    EXPECT_TRUE(face_uses_builtin_encoding(FACE_SYMBOL));
    EXPECT_TRUE(face_uses_builtin_encoding(FACE_DINGBATS));
    EXPECT_FALSE(face_uses_builtin_encoding(FACE_SERIF_BOLD));
    // Left unset, because only the count is checked: a text face returns 0 codes.
    GlyphName names[256];
    EXPECT_EQ(face_builtin_encoding(FACE_SANS, names), 0);
    EXPECT_EQ(face_ps_name(FACE_COUNT), nullptr);
}

// Faces with a CFF program are checked through their own encoding, the TrueType ones through their
// family name and style bits. An ASSERT that fails ends the test for the remaining faces too.
TEST(Faces, EachProgramIsTheFaceItNames) {
    for (int f = 0; f < FACE_COUNT; f++) {
        FaceProgram p = face_program(f);
        std::string ps = face_ps_name(f);
        ASSERT_NE(p.data, nullptr) << ps;
        if (p.cff) {
            CffFont c;
            ASSERT_TRUE(cff_open(p.data, p.len, &c)) << ps;
            // Every code of the face's encoding shows a glyph of its program.
            GlyphName names[256];
            // The loop below reads all 256 entries, so the call has to leave a null p at each code
            // without a glyph.
            int codes = face_builtin_encoding(f, names);
            EXPECT_GT(codes, 180) << ps;
            // Counts only glyph indexes above 0: a name the program lacks gives -1, and glyph 0 is
            // .notdef.
            int shown = 0;
            for (int code = 0; code < 256; code++)
                if (names[code].p) shown += cff_glyph_by_name(&c, names[code].p, names[code].len) > 0;
            EXPECT_EQ(shown, codes) << ps;
            // The counts would also agree if both program and encoding belonged to the other
            // symbol face, so one known code tells the two apart. Any CFF face other than
            // FACE_SYMBOL is taken for the dingbats here.
            std::string probe = f == FACE_SYMBOL ? "alpha" : "a1";  // Symbol's 'a', Dingbats' '!'
            int code = f == FACE_SYMBOL ? 'a' : '!';
            EXPECT_EQ(std::string(names[code].p, names[code].len), probe) << ps;
            continue;
        }
        TtfFont tf;
        TtfInfo info;
        ASSERT_TRUE(ttf_open(p.data, p.len, &tf)) << ps;
        ASSERT_TRUE(ttf_info(&tf, &info)) << ps;
        // The part before the hyphen; without a hyphen, find gives npos and the whole name is
        // kept.
        std::string family = ps.substr(0, ps.find('-'));
        // Skips the 11 characters of "Liberation " with its space, so "Liberation Sans" becomes
        // "LiberationSans", the form the PostScript name uses. The family name must be at least
        // that long.
        EXPECT_EQ(std::string("Liberation") + (info.family + 11), family) << info.family;
        uint32_t off, len;
        ASSERT_TRUE(ttf_find_table(p.data, p.len, "head", &off, &len));
        // macStyle is a big-endian 16-bit field at offset 44 of head, so its low byte, which holds
        // both bits, is at 45.
        int mac_style = p.data[off + 45] & 3;  // bit 0 bold, bit 1 italic
        // Relies on the enum listing each text family as regular, bold, italic, bold italic,
        // starting at FACE_SANS. The remainder then equals the style bits: FACE_SANS_BOLDITALIC
        // gives 3, bold 1 plus italic 2.
        int style = (f - FACE_SANS) % 4;
        EXPECT_EQ(mac_style, style == 0 ? 0 : style == 1 ? 1 : style == 2 ? 2 : 3) << ps;
    }
    // FACE_COUNT is the first index past the faces and must yield no program.
    EXPECT_EQ(face_program(FACE_COUNT).data, nullptr);
}
