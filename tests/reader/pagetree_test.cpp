// The page tree walk: page order, parents, inherited rotation and boxes, the
// refusals (cycles, shared nodes, inline dictionaries), very deep trees, and
// agreement with a plain recursive walk over generated trees.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/reader_util.h"

namespace {

using rx::MemDoc;

// What one walk gave: the number of pages, or a negative refusal code, and a copy of the page list
// that outlives the document and the walk's own buffer.
struct Walk {
    int64_t result;
    std::vector<PageInfo> pages;
};

// Indexes the bytes and walks the tree from root.
Walk walk(const std::string &bytes, int64_t root) {
    MemDoc m(bytes);
    m.index();
    // One flag per object number from 0 to max_num, hence the extra element. It must be sized
    // after index(), which sets max_num.
    std::vector<unsigned char> visited((size_t)m.doc.max_num + 1, 0);
    PageVec pv = {nullptr, 0, 0};
    Walk w;
    w.result = resolve_pages(&m.doc, root, &pv, visited.data(), 0);
    // The pages are copied even when the walk was refused, so tests can also compare what was
    // collected before the failure. The copy has to come before the free, since the caller owns
    // the buffer that resolve_pages fills.
    w.pages.assign(pv.items, pv.items + pv.count);
    free(pv.items);
    return w;
}

TEST(PageTree, RootIsAPage) {
    Walk w = walk(fx::PdfBuilder().obj(3, "<< /Type /Page /Rotate 90 >>").finish_bare(), 3);
    EXPECT_EQ(w.result, 1);
    ASSERT_EQ(w.pages.size(), 1u);
    EXPECT_EQ(w.pages[0].parent, -1);
    EXPECT_EQ(w.pages[0].rotate, 0);  // only the ancestors' rotation is recorded
}

// Kids are expanded in place, so the pages of node 10 come between 3 and 4, and page 3, listed
// twice, is counted twice. The root's 450 is recorded as 90. Node 10's negative rotation is
// ignored, so page 11 still gets 90, while node 12's 270 replaces it for page 13. Page 3's own 180
// does not show.
TEST(PageTree, OrderParentsAndRotation) {
    fx::PdfBuilder b;
    b.obj(2, "<< /Type /Pages /Rotate 450 /Kids [3 0 R 10 0 R 4 0 R 3 0 R] >>");
    b.obj(3, "<< /Type /Page /Rotate 180 >>");
    b.obj(4, "<< /Type /Page >>");
    b.obj(10, "<< /Type /Pages /Rotate -90 /Kids [11 0 R 12 0 R] >>");
    b.obj(11, "<< /Type /Page >>");
    b.obj(12, "<< /Type /Pages /Rotate 270 /Kids [13 0 R] >>");
    b.obj(13, "<< /Type /Page >>");
    Walk w = walk(b.finish_bare(), 2);
    struct Want {
        int64_t num, parent, rotate;
    } want[] = {{3, 2, 90}, {11, 10, 90}, {13, 12, 270}, {4, 2, 90}, {3, 2, 90}};
    ASSERT_EQ(w.result, 5);
    ASSERT_EQ(w.pages.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(w.pages[i].num, want[i].num) << i;
        EXPECT_EQ(w.pages[i].parent, want[i].parent) << i;
        EXPECT_EQ(w.pages[i].rotate, want[i].rotate) << i;
    }
}

// An inline dictionary gives -2 only in the root node; below it, the same fault comes back as -1.
// A tree that is sound but empty gives 0, and a nested node without kids adds nothing and lets the
// walk go on. Nodes may not be reached twice, though pages may.
TEST(PageTree, Refusals) {
    const std::string page = "<< /Type /Page >>";
    struct Case {
        const char *what;
        std::string root_body;   // object 2
        std::string inner_body;  // object 5 (a nested node when listed)
        int64_t want;
    } cases[] = {
        {"cycle", "<< /Type /Pages /Kids [5 0 R] >>", "<< /Type /Pages /Kids [2 0 R] >>", -1},
        {"shared node", "<< /Type /Pages /Kids [5 0 R 5 0 R] >>",
         "<< /Type /Pages /Kids [3 0 R] >>", -1},
        {"inline in root", "<< /Type /Pages /Kids [3 0 R << /Type /Page >>] >>", "", -2},
        {"inline below root", "<< /Type /Pages /Kids [5 0 R] >>",
         "<< /Type /Pages /Kids [<< >>] >>", -1},
        {"missing kid", "<< /Type /Pages /Kids [3 0 R 99 0 R] >>", "", -1},
        {"kid of another type", "<< /Type /Pages /Kids [5 0 R] >>", "<< /Type /Font >>", -1},
        {"indirect kids array", "<< /Type /Pages /Kids 5 0 R >>", "[3 0 R]", 0},
        {"empty kids", "<< /Type /Pages /Kids [] >>", "", 0},
        {"no kids", "<< /Type /Pages /Count 0 >>", "", 0},
        {"kids of zeros", "<< /Type /Pages /Kids [0 0 R] >>", "", 0},
        {"nested node without kids", "<< /Type /Pages /Kids [5 0 R 3 0 R] >>", "<< /Type /Pages >>",
         1},
        // A key that stands twice: the first entry is the one read.
        {"second /Kids is the array", "<< /Type /Pages /Kids 7 /Kids [3 0 R] >>", "", 0},
        // Strings and bare numbers in /Kids name no kid.
        {"kids that are no references", "<< /Type /Pages /Kids [(5 0 R) 3 7 3 0 R] >>", "", 1},
    };
    for (auto &c : cases) {
        fx::PdfBuilder b;
        b.obj(2, c.root_body).obj(3, page);
        // Rows with an empty inner_body leave object 5 undefined. That matters for "(5 0 R)" in
        // the last row: if the string were read as a reference, the missing kid would turn the
        // result from 1 into -1.
        if (!c.inner_body.empty()) b.obj(5, c.inner_body);
        EXPECT_EQ(walk(b.finish_bare(), 2).result, c.want) << c.what;
    }
    // The failures that doc_load reports name the tree root.
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .obj(2, "<< /Type /Pages /Kids [5 0 R] >>")
        .obj(5, "<< /Type /Pages /Kids [2 0 R] >>");
    rx::Loaded l(b.finish(1));
    // The link that closes the cycle stands in object 5, but the message names object 2, where the
    // walk began.
    EXPECT_EQ(l.err,
              "could not resolve the page tree (obj 2 is not a /Pages or /Page object, or "
              "tree is broken)");
}

// Pages nested 100,000 levels deep are walked without exhausting the stack.
TEST(PageTree, VeryDeepTree) {
    const int depth = 100000;
    std::string f = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // A node takes fewer than 64 bytes, so the string is not reallocated while it grows.
    f.reserve((size_t)depth * 64);
    // Nodes run from 2 to 100001, each with the next number as its only kid. The last one points
    // at 100002, the page written after the loop.
    for (int n = 2; n < depth + 2; n++)
        f += std::to_string(n) + " 0 obj\n<< /Type /Pages /Kids [" + std::to_string(n + 1) +
            " 0 R] >>\nendobj\n";
    f += std::to_string(depth + 2) + " 0 obj\n<< /Type /Page /MediaBox [0 0 10 20] >>\nendobj\n";
    rx::Loaded l(f);
    ASSERT_EQ(l.rc, 0) << l.err;
    ASSERT_EQ(l.doc.pages.count, 1);
    EXPECT_EQ(l.doc.pages.items[0].num, depth + 2);
    EXPECT_EQ(l.doc.pages.items[0].parent, depth + 1);
    EXPECT_EQ(l.doc.pages.items[0].ury, 20);
}

// A large /Kids array is read whole. (Its buffer holds a quarter of the
// node's size plus 4,096 numbers, more than the shortest references "3 0 R"
// can fill.)
TEST(PageTree, ManyKids) {
    std::string kids;
    // The references take six bytes each, about 120,000 in all, so the buffer has room for about
    // 34,000 numbers against the 20,000 needed. Repeating one page is allowed, which keeps the
    // file small.
    for (int i = 0; i < 20000; i++) kids += "3 0 R ";
    std::string f = fx::PdfBuilder()
                        .obj(2, "<< /Type /Pages /Kids [" + kids + "] >>")
                        .obj(3, "<< /Type /Page >>")
                        .finish_bare();
    EXPECT_EQ(walk(f, 2).result, 20000);
}

TEST(PageBoxes, ReadingAndValidity) {
    struct Case {
        std::string dict;
        double llx, lly, urx, ury;
    } cases[] = {
        {"/CropBox [0 0 0 0] /MediaBox [0 0 612 792]", 0, 0, 612, 792},
        {"/MediaBox [0 0 612.5 .5]", 0, 0, 612.5, 0.5},
        {"/MediaBox [0 0 612 792 999]", 0, 0, 612, 792},
        {"/MediaBox [0 0 612]", 0, 0, 595, 842},
        {"/MediaBox [-10 +5 -. 100]", 0, 0, 595, 842},  // "-." is no number
        {"/MediaBox [-10 +5 3. 100]", -10, 5, 3, 100},
        {"/MediaBox [0 0 1e2 100]", 0, 0, 595, 842},                // nor is 1e2
        {"/MediaBox 7 0 R", 0, 0, 595, 842},                        // a reference to nothing
        {"/MediaBox 9 0 R", 10, 20, 300, 400},                      // an indirect box
        {"/MediaBox [ 1 2 ] /MediaBox [1 2 3 4]", 0, 0, 595, 842},  // the first entry counts
        {"/CropBox [5 5 50 50] /MediaBox [0 0 600 800]", 5, 5, 50, 50},
        // A viewer shows no more than the media box: a crop box reaching past
        // it is clipped, one outside it gives way to it.
        {"/CropBox [-5 10 700 900] /MediaBox [0 0 600 800]", 0, 10, 600, 800},
        {"/CropBox [700 0 900 800] /MediaBox [0 0 600 800]", 0, 0, 600, 800},
        {"/CropBox [5 5 50 50]", 5, 5, 50, 50},
        {"/MediaBox[0,0,300,400]", 0, 0, 595, 842},  // "0,0,300,400" is one token
        // Any two opposite corners make the box; it must enclose an area.
        {"/MediaBox [612 792 0 0]", 0, 0, 612, 792},
        {"/MediaBox [-100 -200 -10 -20]", -100, -200, -10, -20},
        {"/MediaBox [0 0 612 0]", 0, 0, 595, 842},
        {"", 0, 0, 595, 842},
    };
    for (auto &c : cases) {
        Walk w = walk(fx::PdfBuilder()
                          .obj(3, "<< /Type /Page " + c.dict + " >>")
                          .obj(9, "[10 20 300 400]")
                          .finish_bare(),
                      3);
        ASSERT_EQ(w.pages.size(), 1u) << c.dict;
        const PageInfo &p = w.pages[0];
        EXPECT_EQ(p.llx, c.llx) << c.dict;
        EXPECT_EQ(p.lly, c.lly) << c.dict;
        EXPECT_DOUBLE_EQ(p.urx, c.urx) << c.dict;
        EXPECT_DOUBLE_EQ(p.ury, c.ury) << c.dict;
    }
}

// Boxes are inherited like /Rotate: own CropBox, nearest ancestor's CropBox,
// own MediaBox, nearest ancestor's MediaBox, then the default; the crop box
// found is clipped to the media box found.
TEST(PageBoxes, Inheritance) {
    struct Case {
        const char *what;
        std::string top, mid, page;
        double urx;
    } cases[] = {
        {"own crop wins", "/CropBox [0 0 1 1]", "/CropBox [0 0 2 2]",
         "/CropBox [0 0 3 3] /MediaBox [0 0 4 4]", 3},
        {"ancestor crop over own media", "", "/CropBox [0 0 2 2]", "/MediaBox [0 0 4 4]", 2},
        {"nearest ancestor crop", "/CropBox [0 0 1 1]", "/CropBox [0 0 2 2]", "", 2},
        {"grandparent crop", "/CropBox [0 0 1 1]", "/MediaBox [0 0 5 5]", "/MediaBox [0 0 4 4]", 1},
        {"own media over ancestor media", "/MediaBox [0 0 1 1]", "", "/MediaBox [0 0 4 4]", 4},
        {"ancestor crop clipped to own media", "/CropBox [0 0 9 9]", "", "/MediaBox [0 0 4 4]", 4},
        {"ancestor media", "/MediaBox [0 0 1 1]", "/MediaBox [0 0 2 2]", "", 2},
        {"invalid box is not inherited", "/MediaBox [0 0 1 1]", "/MediaBox [0 0 0 0]", "", 1},
        {"nothing anywhere", "", "", "", 595},
    };
    for (auto &c : cases) {
        fx::PdfBuilder b;
        b.obj(2, "<< /Type /Pages " + c.top + " /Kids [5 0 R] >>");
        b.obj(5, "<< /Type /Pages " + c.mid + " /Kids [6 0 R] >>");
        b.obj(6, "<< /Type /Page " + c.page + " >>");
        Walk w = walk(b.finish_bare(), 2);
        ASSERT_EQ(w.pages.size(), 1u) << c.what;
        EXPECT_EQ(w.pages[0].urx, c.urx) << c.what;
        EXPECT_EQ(w.pages[0].ury, c.urx == 595 ? 842 : c.urx) << c.what;
    }
}

// Generated trees, some broken: the walk gives exactly the result and pages
// of the recursive walk it replaces, run here over the generator's model.
struct Node {
    int kind;        // 0 missing, 1 page, 2 pages, 3 other
    // The walk treats every negative value like none, so a node with -90 passes on the rotation it
    // inherited.
    int64_t rotate;  // -1000: none
    bool inline_kid;
    std::vector<int64_t> kids;
};

// The recursive model walk. It reads the generator's nodes by reference, so they must outlive it,
// and it uses no parser code, so a parsing fault cannot hide in both results.
struct RefWalk {
    const std::vector<Node> &nodes;
    std::vector<unsigned char> visited;
    std::vector<PageInfo> pages;
    // The remainder keeps the sign of r in C++, so 360 is added before the second one: 450 gives
    // 90, and -90 would give 270.
    static int64_t norm(int64_t r) { return (r % 360 + 360) % 360; }
    void page(int64_t num, int64_t parent, int64_t rot) {
        // The boxes stay zero, as this model covers only number, parent and rotation.
        PageInfo p{};
        p.num = num;
        p.parent = parent;
        p.rotate = norm(rot);
        pages.push_back(p);
    }
    int64_t run(int64_t n, int64_t rot) {
        const Node &node = nodes[(size_t)n];
        if (node.kind == 1) {
            page(n, -1, rot);
            return 1;
        }
        if (node.kind != 2) return -1;
        // Flags are never cleared on the way back up, so a node shared by two parents is refused
        // just like a cycle. This also bounds the recursion.
        if (visited[(size_t)n]) return -1;
        visited[(size_t)n] = 1;
        // This check comes before the one for empty kids, so a node holding nothing but an inline
        // dictionary is refused instead of counting as empty. It also comes before any kid is
        // visited, so the node adds no pages.
        if (node.inline_kid) return -2;
        if (node.kids.empty()) return 0;
        // Zero is a stated rotation and replaces the inherited one; only a negative value lets rot
        // through.
        int64_t r = node.rotate >= 0 ? node.rotate : rot;
        for (int64_t k : node.kids) {
            int kind = nodes[(size_t)k].kind;
            if (kind == 1)
                page(k, n, r);
            else if (kind == 2) {
                // A nested -2 becomes -1 here, so only the root can report inline kids. Pages
                // gathered before the failure stay in the list.
                if (run(k, r) < 0) return -1;
            } else
                return -1;
        }
        // This counts all pages so far, not just this subtree. Nested calls are tested only for
        // their sign, so the total matters only in the outermost call.
        return (int64_t)pages.size();
    }
};

TEST(PageTree, MatchesRecursiveWalk) {
    // The fixed seed gives the same 400 trees on every run, so the tree number in a failure
    // message is enough to find the case again.
    uint64_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of a generator that wraps at a power of two
        // repeat after short cycles.
        return (int)((seed >> 33) % (uint64_t)n);
    };
    const int64_t rotations[] = {-1000, -1000, 0, 90, 450, -90, 180};
    // A tree with no pages counts as broken too, since only a positive result goes to fine.
    int broken = 0, fine = 0;
    for (int t = 0; t < 400; t++) {
        int count = 3 + rnd(14);
        // Index and object number are the same, so element 0 stays unused.
        std::vector<Node> nodes((size_t)count + 1);
        fx::PdfBuilder b;
        for (int n = 1; n <= count; n++) {
            Node &node = nodes[(size_t)n];
            int r = rnd(20);
            // Of the 20 values, 0 leaves the object missing, 1 to 8 make a page, 9 to 18 a tree
            // node, and 19 an object of another type.
            node.kind = r < 1 ? 0 : r < 9 ? 1 : r < 19 ? 2 : 3;
            node.rotate = rotations[rnd(7)];
            std::string rot = node.rotate == -1000 ? "" : " /Rotate " + std::to_string(node.rotate);
            if (node.kind == 1) b.obj(n, "<< /Type /Page" + rot + " >>");
            if (node.kind == 3) b.obj(n, "<< /Type /Font >>");
            if (node.kind != 2) continue;
            // Kids mostly point forward, so most trees are sound.
            int nk = rnd(4);
            std::string kids;
            for (int k = 0; k < nk; k++) {
                // One kid in six may be any object, even the node itself, which produces cycles
                // and shared nodes. The others lie one to four numbers ahead, capped at count:
                // with 10 objects, node 9 can only get 10, and node 10 then names itself.
                int64_t kid = rnd(6) == 0 ? 1 + rnd(count) : std::min(count, n + 1 + rnd(4));
                node.kids.push_back(kid);
                kids += std::to_string(kid) + " 0 R ";
            }
            node.inline_kid = rnd(25) == 0;
            // The dictionary stands after the references, yet the model adds no page of such a
            // node, so the real walk must notice it before it records the earlier kids.
            if (node.inline_kid) kids += "<< /Type /Page >> ";
            b.obj(n, "<< /Type /Pages" + rot + " /Kids [ " + kids + "] >>");
        }
        // Any object can be the root, so walks that begin at a page, a font or a missing object
        // are covered as well.
        int64_t root = 1 + rnd(count);
        RefWalk ref{nodes, std::vector<unsigned char>((size_t)count + 1, 0), {}};
        int64_t want = ref.run(root, 0);
        Walk got = walk(b.finish_bare(), root);
        ASSERT_EQ(got.result, want) << "tree " << t;
        // The sizes must match before the loop, which indexes both lists by the model's length.
        ASSERT_EQ(got.pages.size(), ref.pages.size()) << "tree " << t;
        for (size_t i = 0; i < ref.pages.size(); i++) {
            EXPECT_EQ(got.pages[i].num, ref.pages[i].num) << "tree " << t;
            EXPECT_EQ(got.pages[i].parent, ref.pages[i].parent) << "tree " << t;
            EXPECT_EQ(got.pages[i].rotate, ref.pages[i].rotate) << "tree " << t;
        }
        (want > 0 ? fine : broken)++;
    }
    // The generator exercises both outcomes.
    EXPECT_GT(fine, 50);
    EXPECT_GT(broken, 50);
}

}  // namespace
