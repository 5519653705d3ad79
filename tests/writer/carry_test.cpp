// Effective resources, reference collection and renumbering, dictionary
// extents and the font resource list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/fontres.h"
#include "reader/doc.h"
#include "reader/objaccess.h"
#include "support/fixture.h"
#include "writer/collect/carried.h"
#include "writer/collect/carry.h"
#include "writer/collect/objmap.h"
#include "writer/collect/renumber.h"

namespace {

struct Loaded {
    Doc doc;
    int rc;
    explicit Loaded(const std::string &bytes) {
        static int n = 0;
        std::string path = fx::write_temp("carry" + std::to_string(n++) + ".pdf", bytes);
        rc = doc_load(path.c_str(), &doc);
    }
    ~Loaded() { doc_free(&doc); }
};

std::string text_of(const ResText &r) {
    return r.p ? std::string((const char *)r.p, r.len) : "<none>";
}

std::string resources_of_first_page(const std::string &pdf) {
    Loaded l(pdf);
    EXPECT_EQ(l.rc, 0);
    if (l.rc != 0) return "<load failed>";
    ResText r{nullptr, 0}, rc{nullptr, 0};
    const ObjEntry *e = doc_find(&l.doc, l.doc.pages.items[0].num);
    int found = page_resources(&l.doc, e, &r);
    // The search that remembers the nodes above the pages agrees, also when
    // its answer comes from what it remembered.
    ResCache cache{};
    for (int pass = 0; pass < 2; pass++) {
        EXPECT_EQ(page_resources_cached(&l.doc, e, &cache, &rc), found);
        if (found) {
            EXPECT_EQ(rc.p, r.p);
        }
    }
    res_cache_free(&cache);
    return found ? text_of(r) : "<none>";
}

TEST(EffectiveResources, OwnInheritedIndirectAndDepthLimit) {
    {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2,
              "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F9 9 0 R >> >> >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
        EXPECT_EQ(resources_of_first_page(b.finish()), "<< /Font << /F1 5 0 R >> >>");
    }
    {
        fx::PdfBuilder b;  // inherited from the parent
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2,
              "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> >> >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R >>");
        EXPECT_EQ(resources_of_first_page(b.finish()), "<< /Font << /F1 5 0 R >> >>");
    }
    {
        fx::PdfBuilder b;  // indirect
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources 7 0 R >>");
        b.obj(7, "<< /XObject << /Im1 9 0 R >> >>");
        EXPECT_EQ(resources_of_first_page(b.finish()), "<< /XObject << /Im1 9 0 R >> >>");
    }
    // Resources 32 levels above the page are found; 33 levels are not.
    for (int levels : {32, 33}) {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 100 0 R >>");
        // Nodes 100..100+levels-1, node 100 the root holding the resources.
        for (int k = 0; k < levels; k++) {
            std::string kid = k + 1 < levels ? std::to_string(101 + k) : "3";
            std::string body = "<< /Type /Pages /Kids [" + kid + " 0 R] /Count 1";
            if (k > 0) body += " /Parent " + std::to_string(99 + k) + " 0 R";
            if (k == 0) body += " /Resources << /Font << /F1 5 0 R >> >>";
            b.obj(100 + k, body + " >>");
        }
        b.obj(3, "<< /Type /Page /Parent " + std::to_string(99 + levels) + " 0 R >>");
        EXPECT_EQ(resources_of_first_page(b.finish()),
                  levels == 32 ? "<< /Font << /F1 5 0 R >> >>" : "<none>")
            << levels << " levels";
    }
}

TEST(DictTextAt, BalancedDictionaries) {
    struct Case {
        const char *text;
        const char *want;  // null: no dictionary
    } cases[] = {
        {"<< /A (x>>y) /B << /C 1 >> >> trailing", "<< /A (x>>y) /B << /C 1 >> >>"},
        {"<< /T (abc)>>", "<< /T (abc)>>"},
        {"<< /A 1", nullptr},
        {"< /A >", nullptr},
        {"<< /S (a\\)>>b) >>", "<< /S (a\\)>>b) >>"},
        // A hexadecimal string right before the closing >> is not its end.
        {"<< /N <FEFF>>> rest", "<< /N <FEFF>>>"},
    };
    for (const Case &c : cases) {
        char *got = dict_text_at((const unsigned char *)c.text, (int64_t)strlen(c.text), 0);
        if (c.want) {
            ASSERT_NE(got, nullptr) << c.text;
            EXPECT_STREQ(got, c.want);
        } else {
            EXPECT_EQ(got, nullptr) << c.text;
        }
        free(got);
    }
}

TEST(RemapRefsText, RenumbersEveryRecognisedReference) {
    ObjMap m;
    objmap_init(&m, 100);
    objmap_push(&m, 5, 40);
    struct Case {
        const char *in;
        int64_t absent_to;
        const char *want;
    } cases[] = {
        {"5 0 R", 0, "40 0 R"},
        {"5 2 R", 0, "40 0 R"},
        {"[5 0 R 5 0 R]", 0, "[40 0 R 40 0 R]"},
        {"5 0 Rx", 0, "5 0 Rx"},
        // Strings and comments hold text, not references.
        {"(page 5 0 R) /A 5 0 R", 0, "(page 5 0 R) /A 40 0 R"},
        {"(a\\) 5 0 R) 5 0 R", 0, "(a\\) 5 0 R) 40 0 R"},
        {"% 5 0 R\n5 0 R", 0, "% 5 0 R\n40 0 R"},
        {"/F5 0 R <5 0 R>", 0, "/F5 0 R <5 0 R>"},
        {"55 0 R", 0, "55 0 R"},
        // Without an entry the reference reads as null through the free number.
        {"55 0 R /X 123456789012 0 R", 99, "99 0 R /X 99 0 R"},
        // Any PDF white space separates the parts, as when collecting.
        {"/A 5\n0\r\nR", 0, "/A 40 0 R"},
        // A reference is three tokens: integer, integer, R.
        {"/A 5 R /B 5 0 RG 12 -5 0 R", 0, "/A 5 R /B 5 0 RG 12 -5 0 R"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        char *got =
            remap_refs_text((const unsigned char *)c.in, (int64_t)strlen(c.in), &m, c.absent_to);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.want) << c.in;
        free(got);
    }
    // A reference longer after renumbering is kept whole.
    std::string many;
    for (int i = 0; i < 2000; i++) many += "5 0 R ";
    char *got = remap_refs_text((const unsigned char *)many.data(), (int64_t)many.size(), &m, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(strlen(got), 2000u * 7);
    free(got);
    objmap_free(&m);
}

TEST(ObjMap, ReplacesGrowsAndFindsBeyondTheFirstTable) {
    ObjMap m;
    objmap_init(&m, 10);
    for (int64_t k = 1; k <= 1000; k++) objmap_push(&m, k, k + 5000);
    objmap_push(&m, 7, 77);
    EXPECT_EQ(m.count, 1000);
    EXPECT_EQ(objmap_get(&m, 7), 77);
    EXPECT_EQ(objmap_get(&m, 1000), 6000);
    EXPECT_EQ(objmap_get(&m, 1001), 0);
    objmap_push(&m, kMaxObjNum + 5, 3);  // beyond any index: lookups scan
    EXPECT_EQ(objmap_get(&m, kMaxObjNum + 5), 3);
    EXPECT_EQ(objmap_get(&m, 999), 5999);
    objmap_free(&m);
}

std::vector<int64_t> collect(const std::vector<std::string> &texts, int64_t max_num = 1000) {
    Doc doc;
    memset(&doc, 0, sizeof doc);
    doc.max_num = max_num;
    CarryPlan p;
    EXPECT_EQ(carry_init(&p, &doc), 0);
    for (const std::string &t : texts)
        carry_collect(&p, (const unsigned char *)t.data(), (int64_t)t.size());
    std::vector<int64_t> got(p.collected, p.collected + p.ncollected);
    carry_free(&p);
    return got;
}

TEST(CollectReferences, FirstAppearanceOrderWithoutDuplicates) {
    using V = std::vector<int64_t>;
    EXPECT_EQ(collect({"<< /ProcSet [/PDF /Text] /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Im1 "
                       "5 0 R >> >>"}),
              V({5, 6}));
    EXPECT_EQ(collect({"<< /A 12 10 R >>"}), V({12}));
    EXPECT_EQ(collect({"<< /MediaBox [0 0 612 792] /C 3 0 RG >>"}), V({}));
    EXPECT_EQ(collect({"<< /T (see 6 0 R here) % 8 0 R\n /B 7 0 R >>"}), V({7}));
    EXPECT_EQ(collect({"<< /A 5 0 R /B 6 0 R >>", "<< /A 6 0 R /B 7 0 R >>"}), V({5, 6, 7}));
    // Numbers beyond the index are collected once each, like any other.
    EXPECT_EQ(collect({"<< /A 5000 0 R /B 5000 0 R /C 9 0 R >>"}), V({5000, 9}));
    std::string big = "<< /ExtGState <<";
    for (int k = 1; k <= 700; k++)
        big += " /G" + std::to_string(k) + " " + std::to_string(k) + " 0 R";
    big += " >> >>";
    V all = collect({big});
    ASSERT_EQ(all.size(), 700u);  // no cap of 512
    EXPECT_EQ(all[699], 700);
}

std::vector<std::pair<std::string, int64_t>> font_list(const std::string &res,
                                                       const std::string &pdf_extra_obj9 = "") {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R >>");
    if (!pdf_extra_obj9.empty()) b.obj(9, pdf_extra_obj9);
    Loaded l(b.finish());
    FontResList list{nullptr, 0, 0};
    page_font_list(&l.doc, (const unsigned char *)res.data(), (int64_t)res.size(), &list);
    std::vector<std::pair<std::string, int64_t>> got;
    for (int32_t i = 0; i < list.count; i++)
        got.emplace_back(list.items[i].name, list.items[i].obj);
    free(list.items);
    return got;
}

TEST(FontResourceList, DirectIndirectAndRejectedNames) {
    using V = std::vector<std::pair<std::string, int64_t>>;
    EXPECT_EQ(font_list("<< /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Im1 7 0 R >> >>"),
              V({{"F1", 5}, {"F2", 6}}));
    std::string n64(64, 'N'), n63(63, 'M');
    // Names run over every regular byte (/F.1, /F#31); 64 bytes are too long.
    EXPECT_EQ(
        font_list("<< /Font << /" + n64 + " 5 0 R /F.1 6 0 R /F#31 7 0 R /" + n63 + " 8 0 R >> >>"),
        V({{"F.1", 6}, {"F#31", 7}, {n63, 8}}));
    EXPECT_EQ(font_list("<< /Font 9 0 R >>", "<< /TT0 11 0 R /TT1 12 0 R >>"),
              V({{"TT0", 11}, {"TT1", 12}}));
    // Strings inside the font dictionary do not end it early.
    EXPECT_EQ(font_list("<< /Font << /A (>>) /F3 4 0 R >> >>"), V({{"F3", 4}}));
}

}  // namespace
