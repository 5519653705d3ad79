// Writing the carried objects: each one's text with its references
// renumbered, completed when it was cut short or null when it cannot be
// read; stream data exactly as in the input. An object whose text the
// output makes itself is written from that text.
#include "writer/carry/carry_write.h"

#include <stdlib.h>
#include <string.h>

#include "reader/pdfchars.h"
#include "writer/collect/carry.h"
#include "writer/collect/carried.h"
#include "writer/carry/edit_walk.h"
#include "writer/collect/text_changes.h"
#include "writer/collect/renumber.h"
#include "writer/fonts/cidfonts.h"
#include "writer/fonts/kept_fonts.h"

int carried_edits(const CarryPlan *p, int64_t i, const unsigned char *t, int64_t len,
                  EditList *el) {
    Validity *v = p->validity;
    const uint8_t walked = kVEdit | kVResTop | kVResNested | kVCsTop | kVResAdd;
    el->count = 0;
    if (!v || i < 0 || i >= v->nflags || !(v->flags[i] & walked)) return 0;
    EditCtx ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.doc = p->doc;
    ctx.v = v;
    ctx.flags = v->flags[i];
    ctx.cidset_num = cidset_num_of(v, i);
    ctx.level = v->level;
    return collect_edits(&ctx, t, len, el) < 0 ? -1 : 1;
}

void write_carried_text(Out *o, const CarryPlan *p, int64_t i, const unsigned char *t,
                        int64_t len) {
    EditList el = {nullptr, 0, 0, 0};
    int r = carried_edits(p, i, t, len, &el);
    if (r < 0)
        o->failed = 1;
    else if (r == 0)
        remap_refs_out(o, t, len, &p->map, p->null_num);
    else
        write_edited(o, p, t, len, &el);
    free(el.items);
}

// Puts add right after the "<<" that opens the text written from start on
// (after any white space); nothing when the text opens otherwise.
static void insert_after_open(Out *o, uint64_t start, const char *add) {
    uint64_t at = start, end = o->buf.len;
    while (at < end && is_pdf_ws(o->buf.data[at])) at++;
    if (at + 1 >= end || o->buf.data[at] != '<' || o->buf.data[at + 1] != '<') return;
    at += 2;
    uint64_t n = strlen(add);
    out_bytes(o, add, n);
    if (o->failed || o->buf.len != end + n) return;
    memmove(o->buf.data + at + n, o->buf.data + at, end - at);
    memcpy(o->buf.data + at, add, n);
}

enum { kEolNone, kEolAfterClose, kEolAlways };

// The text of carried object i, renumbered, changed as planned and
// completed. kEolAfterClose: a completed text ends its line, so that the
// keyword after it stands on a line of its own; kEolAlways: the text ends
// with an end of line in any case (ISO 19005-1 6.1.8: endobj follows an EOL
// marker; the text of a plain object runs up to its endobj, and a producer
// may have put nothing or a space there). add: entries written right after
// the text's opening "<<" (none when the text does not begin with one).
static void write_text(Out *o, const CarryPlan *p, int64_t i, const CarriedText *ct, int eol,
                       const char *add) {
    uint64_t start = o->buf.len;
    write_carried_text(o, p, i, ct->t, ct->len);
    if (add) insert_after_open(o, start, add);
    if (ct->close[0]) out_str(o, ct->close);
    if (eol == kEolNone || (eol == kEolAfterClose && !ct->close[0])) return;
    const char *last = ct->close[0] ? ct->close + strlen(ct->close) - 1
        : ct->len > 0               ? (const char *)ct->t + ct->len - 1
                                    : nullptr;
    if (!last || (*last != '\n' && *last != '\r')) out_str(o, "\n");
}

void carry_write(Out *o, const CarryPlan *p) {
    const Doc *doc = p->doc;
    int64_t next_form = 0;
    for (int64_t i = 0; i < p->ncarried && !o->failed; i++) {
        while (next_form < p->nforms && p->forms[next_form].index < i) next_form++;
        // What no written text names is left out: its number stays free.
        if (p->unreached && p->unreached[i]) continue;
        if (next_form < p->nforms && p->forms[next_form].index == i) {
            const CarryForm *cf = &p->forms[next_form++];
            out_begin_obj(o, p->carried_new[i]);
            write_carried_text(o, p, i, cf->dict, cf->dict_len);
            out_str(o, "stream\n");
            out_data(o, cf->data, (uint64_t)cf->data_len);
            out_str(o, "\nendstream\nendobj\n");
            continue;
        }
        const CarryEdit *ed = carry_edit_of(p, p->carried_old[i]);
        if (ed) {
            out_begin_obj(o, p->carried_new[i]);
            write_carried_text(o, p, i, ed->text, ed->len);
            if (ed->data) {
                out_str(o, "\nstream\n");
                out_bytes(o, ed->data, (uint64_t)ed->data_len);
                out_str(o, "\nendstream");
            }
            out_str(o, "\nendobj\n");
            continue;
        }
        const ObjEntry *e = doc_find(doc, p->carried_old[i]);
        CarriedText ct;
        if (carried_text(doc, e, &ct, p->carried_check[i]) < 0) {
            o->failed = 1;
            return;
        }
        out_begin_obj(o, p->carried_new[i]);
        if (!ct.t && ct.kind != kTextStream) {
            // An object without a readable value is written as null, which is
            // what a reader makes of it; "N 0 obj endobj" is not valid syntax.
            out_str(o, "null\nendobj\n");
        } else if (ct.kind == kTextMember) {
            write_text(o, p, i, &ct, kEolNone, carried_addition(p, e->num));
            out_str(o, "\nendobj\n");
        } else if (ct.kind == kTextStream) {
            int64_t n = stream_data_len(e);
            if (ct.t)
                write_text(o, p, i, &ct, kEolAfterClose, nullptr);
            else
                out_fmt(o, "<< /Length %ld >>\n", (long)n);
            out_str(o, "stream\n");
            if (n > 0) out_data(o, doc->data + e->data_start, (uint64_t)n);
            out_str(o, "\nendstream\nendobj\n");
        } else {
            write_text(o, p, i, &ct, kEolAlways, carried_addition(p, e->num));
            out_str(o, "endobj\n");
        }
        free(ct.owned);
    }
}
