// A new page's /Resources. Pages that inherit their resources share one
// text: what the walk found for one page holds for the next page that has
// the same text and the same need of DefaultCMYK.
#include "writer/page/resources.h"

#include <stdio.h>
#include <string.h>

#include "writer/carry/change_plan.h"
#include "writer/carry/edit_rules.h"
#include "writer/carry/edit_walk.h"
#include "writer/carry/triggers.h"
#include "writer/collect/renumber.h"

void page_default_cmyk(const CarryPlan *p, int uses_cmyk, char *out, int cap) {
    Validity *v = p->validity;
    out[0] = 0;
    if (!v || !(uses_cmyk || v->pages_cmyk)) return;
    snprintf(out, (size_t)cap, " /DefaultCMYK [/ICCBased %ld 0 R]", (long)v->cmyk_num);
    v->cmyk_used = 1;
}

void write_page_resources(Out *o, const CarryPlan *p, const ResText *res, int uses_cmyk) {
    Validity *v = p->validity;
    int needs = v && (uses_cmyk || v->pages_cmyk);
    if (!res->p) {
        // A page without resources names no font: content that selects one
        // keeps it missing (the embedded font takes two-byte codes, under
        // which its one-byte strings would show other glyphs), and content
        // that selects none shows no text.
        out_str(o, " /Resources <<");
        if (needs) {
            out_fmt(o, " /ColorSpace << /DefaultCMYK [/ICCBased %ld 0 R] >>", (long)v->cmyk_num);
            v->cmyk_used = 1;
        }
        out_str(o, " >>");
        return;
    }
    out_str(o, " /Resources ");
    if (!v) {
        remap_refs_out(o, res->p, res->len, &p->map, p->null_num);
        return;
    }
    // Pages that inherit their resources share the text: what the previous
    // page found for it holds for this one.
    PageResEdits *last = &v->last_res;
    if (last->p != res->p || last->len != res->len || last->needs != needs) {
        last->p = res->p;
        last->len = res->len;
        last->needs = needs;
        last->walked =
            needs || has_triggers(res->p, res->len) || has_repeated_keys(res->p, res->len);
        last->edits.count = 0;
        if (needs) mark_colour_space(v, p, res->p, 0, res->len);
        EditCtx ctx;
        memset(&ctx, 0, sizeof ctx);
        ctx.doc = p->doc;
        ctx.v = v;
        ctx.resources_top = 1;
        ctx.uses_cmyk = needs;
        ctx.level = v->level;
        if (last->walked && collect_edits(&ctx, res->p, res->len, &last->edits) < 0) {
            last->p = nullptr;
            o->failed = 1;
            return;
        }
    }
    write_edited(o, p, res->p, res->len, &last->edits);
}
