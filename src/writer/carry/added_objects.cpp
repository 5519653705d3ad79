// The objects added after every carried one: a CIDSet is a stream of one
// bit per CID, the first CID in the high-order bit of the first byte; the
// CMYK profile is written only when something refers to it.
#include "writer/carry/added_objects.h"

#include "writer/collect/carry.h"
#include "writer/collect/text_changes.h"
#include "writer/file/pdfaobj.h"

int64_t write_validity_objects(Out *o, const CarryPlan *p, int64_t size) {
    const Validity *v = p->validity;
    if (!v) return size;
    for (int64_t i = 0; i < v->ncidsets; i++) {
        const CidSetObj *c = &v->cidsets[i];
        // A descriptor that is not written names no CIDSet.
        if (p->unreached && p->unreached[c->desc_index]) continue;
        out_begin_obj(o, c->num);
        out_fmt(o, "<< /Length %ld >>\nstream\n", (long)c->len);
        out_bytes(o, c->bits, (uint64_t)c->len);
        out_str(o, "\nendstream\nendobj\n");
    }
    if (!v->cmyk_used) return size;
    write_cmyk_profile(o, v->cmyk_num);
    return v->cmyk_num + 1;
}
