// Writing the carried objects: each one's text with its references
// renumbered, completed when it was cut short or null when it cannot be
// read; stream data exactly as in the input. An object whose text the
// output makes itself is written from that text.
#include <stdlib.h>

#include "writer/carry.h"
#include "writer/carried.h"
#include "writer/renumber.h"

// The text, renumbered and completed; a completed text ends its line when
// eol is set, so that the keyword after it stands on a line of its own.
static void write_text(Out *o, const CarryPlan *p, const CarriedText *ct, int eol) {
    remap_refs_out(o, ct->t, ct->len, &p->map, p->null_num);
    if (!ct->close[0]) return;
    out_str(o, ct->close);
    if (eol) out_str(o, "\n");
}

void carry_write(Out *o, const CarryPlan *p) {
    const Doc *doc = p->doc;
    int64_t next_form = 0;
    for (int64_t i = 0; i < p->ncarried && !o->failed; i++) {
        if (next_form < p->nforms && p->forms[next_form].index == i) {
            const CarryForm *cf = &p->forms[next_form++];
            out_begin_obj(o, p->carried_new[i]);
            remap_refs_out(o, cf->dict, cf->dict_len, &p->map, p->null_num);
            out_str(o, "stream\n");
            out_bytes(o, cf->data, (uint64_t)cf->data_len);
            out_str(o, "\nendstream\nendobj\n");
            continue;
        }
        const CarryEdit *ed = carry_edit_of(p, p->carried_old[i]);
        if (ed) {
            out_begin_obj(o, p->carried_new[i]);
            remap_refs_out(o, ed->text, ed->len, &p->map, p->null_num);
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
            write_text(o, p, &ct, 0);
            out_str(o, "\nendobj\n");
        } else if (ct.kind == kTextStream) {
            int64_t n = stream_data_len(e);
            if (ct.t)
                write_text(o, p, &ct, 1);
            else
                out_fmt(o, "<< /Length %ld >>\n", (long)n);
            out_str(o, "stream\n");
            if (n > 0) out_bytes(o, doc->data + e->data_start, (uint64_t)n);
            out_str(o, "\nendstream\nendobj\n");
        } else {
            write_text(o, p, &ct, 1);  // the body ends with the white space before endobj
            out_str(o, "endobj\n");
        }
        free(ct.owned);
    }
}
