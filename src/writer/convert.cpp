// The conversion driver: a loaded document in, a complete PDF/A file out.
//
// The stages run in the order of the folders: the pages' resources and
// annotations name what is carried (collect/, nav/), the fonts are decided
// (fonts/), everything is numbered and the changes to carried texts planned
// (carry/), then the objects are written in the order of their numbers
// (file/layout.h says which number holds what): catalog, page tree, pages
// (page/), the embedded font, the PDF/A objects, the carried objects and
// what is added for them. The output goes to its new file in pieces of half
// a megabyte as it is built, at object boundaries, with every object's
// offset noted; the cross-reference table and the trailer come last, and
// the new file replaces the output only once it is complete.
#include "writer/convert.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/error.h"
#include "base/mem.h"
#include "codec/file_digest.h"
#include "font/fontinfo.h"
#include "font/fontres.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "writer/carry/added_objects.h"
#include "writer/carry/carry_filters.h"
#include "writer/carry/carry_forms.h"
#include "writer/carry/carry_number.h"
#include "writer/carry/carry_reach.h"
#include "writer/carry/carry_write.h"
#include "writer/carry/change_plan.h"
#include "writer/carry/cmyk_forms.h"
#include "writer/collect/carry.h"
#include "writer/collect/page_content.h"
#include "writer/file/docmeta.h"
#include "writer/file/layout.h"
#include "writer/file/out.h"
#include "writer/file/output_file.h"
#include "writer/file/pdfaobj.h"
#include "writer/fonts/fontobj.h"
#include "writer/fonts/unembedded.h"
#include "writer/nav/nav.h"
#include "writer/page/group.h"
#include "writer/page/pages.h"

struct ConvState {
    FontResList *fonts;  // per page
    ResText *res;        // per page; p null when the page has none
    int32_t npages;
    CarryPlan plan;
    NavPlan nav;
    Validity validity;
    ResCache res_cache;
    Out out;
    OutputFile file;       // the new file the output goes to in pieces
    Buf scratch, joined;   // content decoding, reused from page to page
    uint64_t decode_left;  // decoded bytes the conversion may still produce
    FaceGlyphs *glyphs;    // the glyphs of each face the output shows
    DocMeta meta;          // the input's title, author, dates ...
};

// Whether two pages' font lists name the same fonts by the same names. Both
// are non-empty and in the order of the resources text.
static int same_fonts(const FontResList *a, const FontResList *b) {
    if (a->count == 0 || a->count != b->count || !a->items || !b->items) return 0;
    for (int32_t k = 0; k < a->count; k++)
        if (a->items[k].obj != b->items[k].obj || strcmp(a->items[k].name, b->items[k].name) != 0)
            return 0;
    return 1;
}

static void conv_free(ConvState *s) {
    // A list with no room of its own (cap 0) is the previous page's.
    if (s->fonts)
        for (int32_t i = 0; i < s->npages; i++)
            if (s->fonts[i].cap > 0) free(s->fonts[i].items);
    free(s->fonts);
    free(s->res);
    carry_free(&s->plan);
    nav_free(&s->nav);
    validity_free(&s->validity);
    res_cache_free(&s->res_cache);
    out_free(&s->out);
    // A conversion that fails leaves no new file behind.
    output_abandon(&s->file);
    free(s->scratch.data);
    free(s->joined.data);
    free(s->glyphs);
    doc_meta_free(&s->meta);
}

static int fail_oom(ConvState *s) {
    set_error("out of memory");
    conv_free(s);
    return 0;
}

// The file identifier: a digest of the input file under the part digit, so
// that it is a function of the input and the part alone, and different for
// different inputs and parts. Content the conversion does not change is
// copied as it is encoded, so the input is about as large as the output or
// smaller, and the input is there to be read before the output exists: a
// digest that reads it ten times as fast as MD5 (MD5 took a seventh of
// converting a document of large drawings).
static void file_id(const Doc *doc, int level, char id[33]) {
    unsigned char d[16];
    file_digest(doc->data, (uint64_t)doc->len, level == 1 ? '1' : '2', d);
    for (int i = 0; i < 16; i++) snprintf(id + 2 * i, 3, "%02X", d[i]);
}

static void write_xref_and_trailer(Out *o, int64_t S, const Layout *L, const char *id) {
    if (o->pack) {
        char entries[128];
        snprintf(entries, sizeof entries, "/Root 1 0 R /Info %ld 0 R /ID [<%s><%s>]",
                 (long)L->info, id, id);
        out_xref_stream(o, S, entries);
        return;
    }
    int64_t x = out_pos(o);
    out_fmt(o, "xref\n0 %ld\n0000000000 65535 f \n", (long)S);
    for (int64_t k = 1; k < S && !o->failed; k++) {
        int64_t off = k < o->nobj ? o->offsets[k] : -1;
        if (off > 9999999999) {
            o->failed = 1;  // a table entry holds ten digits of offset
        } else if (off >= 0) {
            out_xref_entry(o, off);
        } else {
            out_bytes(o, "0000000000 65535 f \n", 20);
        }
    }
    out_fmt(o, "trailer\n<< /Size %ld /Root 1 0 R /Info %ld 0 R /ID [<%s><%s>] >>\nstartxref ",
            (long)S, (long)L->info, id, id);
    out_fmt(o, "%ld\n", (long)x);
    out_str(o, "%%EOF\n");
}

// The first pass: each page's resources and fonts, and the objects they
// name. 0, or -1 with the message set.
static int collect_pages(ConvState *s, const Doc *doc, int level) {
    for (int32_t i = 0; i < s->npages; i++) {
        const PageInfo *pi = &doc->pages.items[i];
        const ObjEntry *e = doc_find(doc, pi->num);
        if (!e) {
            set_error("page object %ld missing", (long)pi->num);
            return -1;
        }
        if (level >= 2) page_group_collect(doc, i, &s->plan);
        if (!page_resources_cached(doc, e, &s->res_cache, &s->res[i])) continue;
        page_font_list(doc, s->res[i].p, s->res[i].len, &s->fonts[i]);
        // Kept until the page is written: one per page, so only what it holds,
        // and a list equal to the previous page's is that list (runs of pages
        // name the same fonts; 100,000 pages held 7 MB of copies).
        if (i > 0 && same_fonts(&s->fonts[i], &s->fonts[i - 1])) {
            free(s->fonts[i].items);
            s->fonts[i].items = s->fonts[i - 1].items;
            s->fonts[i].cap = 0;
        } else {
            shrink_to_count(s->fonts[i].items, s->fonts[i].count, s->fonts[i].cap);
        }
        // Pages that share their resources (inherited from one Pages node)
        // name nothing new after the first of them.
        if (i > 0 && s->res[i].p == s->res[i - 1].p && s->res[i].len == s->res[i - 1].len) continue;
        carry_collect_resources(&s->plan, s->res[i].p, s->res[i].len);
        // Fonts of an indirect /Font dictionary are the page's fonts as much
        // as those named in the resources text itself: they are collected
        // after it, so that they are analysed and redirected like those.
        for (int32_t k = 0; k < s->fonts[i].count; k++)
            carry_collect_num(&s->plan, s->fonts[i].items[k].obj);
    }
    return 0;
}

// The output goes to its new file in pieces as it is built. Where there is
// none (the path is no regular file, or the file cannot be made) it is built
// whole and written at the end, which also says what stood in the way, after
// any fault of the input.
static void open_output(ConvState *s, const Doc *doc, const char *out_path) {
    Out *o = &s->out;
    if (output_open(&s->file, out_path) == 0) {
        o->file = &s->file;
    } else {
        // The output is commonly 1 to 2 times the input, and 3 times where
        // re-encoded text carries the numbers that keep its glyphs in place
        // (TeX documents in Times or Computer Modern), compressed. Room for
        // that at once saves the copies of growing step by step; pages of it
        // that are never written take no memory.
        buf_hint(&o->buf, (uint64_t)doc->len * 4);
    }
}

// The header, the catalog and the page tree.
static void write_catalog(Out *o, const ConvState *s, const Layout *L) {
    // Object streams came with PDF 1.5; PDF/A-2 reads any version up to 1.7.
    out_str(o, o->pack ? "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n" : "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    out_begin_obj(o, kCatalogNum);
    out_fmt(o, "<< /Type /Catalog /Pages 2 0 R /Metadata %ld 0 R /OutputIntents [ %ld 0 R ]",
            (long)L->metadata, (long)L->intent);
    nav_catalog_entries(o, &s->nav, &s->plan);
    out_str(o, " >>\nendobj\n");
    out_begin_obj(o, kPageTreeNum);
    out_fmt(o, "<< /Type /Pages /Count %ld /Kids [", (long)L->npages);
    for (int64_t i = 0; i < L->npages && !o->failed; i++)
        out_fmt(o, i ? " %ld 0 R" : "%ld 0 R", (long)layout_page(i));
    out_str(o, "]>>\nendobj\n");
}

// The three objects of every page. 0, or -1 with the message set.
static int write_pages(ConvState *s, const Doc *doc, const Layout *L) {
    Out *o = &s->out;
    s->decode_left = kDecodeLimit;
    for (int32_t i = 0; i < s->npages; i++) {
        PageWrite pw = {doc,
                        &s->plan,
                        L,
                        i,
                        &s->res[i],
                        &s->fonts[i],
                        s->nav.annots && i < s->nav.npages ? &s->nav.annots[i] : nullptr,
                        s->plan.kept ? &s->plan.kept[i] : nullptr,
                        &s->scratch,
                        &s->joined,
                        &s->decode_left};
        if (write_page(o, &pw) != 0) return -1;
        if (s->plan.kept) buf_free(&s->plan.kept[i].buf);
        if (o->failed) break;
        // A large page's decoded content goes as soon as the page is written.
        if (s->scratch.cap > kReleaseAbove) buf_free(&s->scratch);
        if (s->joined.cap > kReleaseAbove) buf_free(&s->joined);
    }
    return 0;
}

// Everything after the pages: the embedded font, the PDF/A objects, the
// carried objects and what is added for them. The /Size of the output, or
// -1 with the message set.
static int64_t write_objects(ConvState *s, const Doc *doc, const Layout *L, int level) {
    Out *o = &s->out;
    // Forms, patterns, glyph procedures and appearances re-encode their text
    // before the font objects are written: the widths and the ToUnicode map
    // list the glyphs they show as well. The colour rules then work on the
    // re-encoded streams.
    if (!o->failed && carry_rewrite_forms(&s->plan) != 0) return -1;
    if (!o->failed) validity_rewrite_forms(&s->plan);
    if (!o->failed) carry_compress_forms(&s->plan);
    for (int f = 0; f < kFaceCount && !o->failed; f++)
        if (write_face_objects(o, f, &s->plan.faces[f], &s->glyphs->of[f]) != 0) return -1;
    write_font_groups(o, s->plan.faces, s->plan.groups, s->plan.ngroups, s->glyphs);
    doc_meta_read(doc, &s->meta);
    write_pdfa_objects(o, L->font, level, &s->meta);
    carry_write(o, &s->plan);
    return write_validity_objects(o, &s->plan, s->plan.size);
}

// The output, complete, committed to its file: 0, or -1 with the message
// set.
static int commit_output(ConvState *s, const char *out_path) {
    Out *o = &s->out;
    if (!o->file) return write_output_file(out_path, o->buf.data, o->buf.len);
    out_flush(o);
    return output_commit(&s->file, out_path);
}

int pdfa_convert_core(const Doc *doc, const char *out_path, int level, const char *in_path,
                      NavCounts *counts) {
    if (counts) memset(counts, 0, sizeof *counts);
    if (!out_path) {
        set_error("NULL output path");
        return 0;
    }
    int64_t N = doc->pages.count;
    if (N < 1) {
        set_error("document has no pages");
        return 0;
    }
    if (N > 100000) {
        set_error("too many pages (%ld)", (long)N);
        return 0;
    }
    const Layout L = layout_of(N);

    ConvState s;
    memset(&s, 0, sizeof s);
    s.file.fd = -1;
    s.npages = (int32_t)N;
    s.fonts = (FontResList *)calloc((size_t)N, sizeof(FontResList));
    s.res = (ResText *)calloc((size_t)N, sizeof(ResText));
    s.glyphs = (FaceGlyphs *)calloc(1, sizeof(FaceGlyphs));
    if (!s.fonts || !s.res || !s.glyphs) return fail_oom(&s);
    if (carry_init(&s.plan, doc) != 0) return fail_oom(&s);
    s.plan.glyphs = s.glyphs;
    s.plan.level = level;
    if (collect_pages(&s, doc, level) != 0) {
        conv_free(&s);
        return 0;
    }
    // PDF/A-1 readers would show every group of optional content, those
    // hidden when the document opens too.
    if (level == 1 && nav_hidden_content(doc)) {
        set_error("optional content that is hidden by default is not allowed in PDF/A-1: %s",
                  in_path ? in_path : "(input)");
        conv_free(&s);
        return 0;
    }
    if (nav_collect(&s.nav, doc, &s.plan, level) != 0) return fail_oom(&s);
    PageFonts pf = {s.res, s.fonts, s.npages, &s.res_cache};
    if (carry_plan(&s.plan, &L, &pf) != 0) return fail_oom(&s);
    if (!composite_fonts_embedded(&s.plan)) {
        conv_free(&s);
        return 0;
    }
    // What carrying changes to make the objects PDF/A; in part 1 this refuses
    // an input with transparency.
    if (validity_plan(&s.validity, &s.plan, s.res, s.npages, level, in_path) != 0 ||
        carry_check_jpx(&s.plan, level, in_path) != 0) {
        conv_free(&s);
        return 0;
    }
    // Objects that only entries the changes remove name are not written.
    if (carry_reach(&s.plan, s.res, s.npages) != 0) return fail_oom(&s);
    // One more slot: the CMYK profile's number, taken when it is written.
    if (out_init(&s.out, s.plan.size + 1) != 0) return fail_oom(&s);
    // ISO 19005-1 6.1.4 forbids object streams and cross-reference streams;
    // PDF/A-2 allows them.
    if (level >= 2 && out_pack_begin(&s.out) != 0) return fail_oom(&s);
    open_output(&s, doc, out_path);

    write_catalog(&s.out, &s, &L);
    int64_t S = write_pages(&s, doc, &L) == 0 ? write_objects(&s, doc, &L, level) : -1;
    if (S < 0) {
        conv_free(&s);
        return 0;
    }
    char id[33];
    file_id(doc, level, id);
    write_xref_and_trailer(&s.out, S, &L, id);
    if (s.out.failed || !s.out.buf.data || out_pos(&s.out) == 0) {
        set_error("failed to build output");
        conv_free(&s);
        return 0;
    }
    int rc = commit_output(&s, out_path);
    if (counts) *counts = s.nav.counts;
    conv_free(&s);
    if (rc != 0) return 0;
    clear_error();
    return 1;
}
