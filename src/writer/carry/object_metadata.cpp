// Metadata of objects other than the catalog (a page's, an image's, a
// font's): ISO 19005-1 6.7.9 and ISO 19005-2 6.6.2.3.1 hold every packet to
// properties of the predefined schemas or of extension schemas it defines.
// Page-layout programs write packets of their own schemas there (InDesign's
// on pages and placed images); such metadata describes the object for the
// program, not the document for a reader, so the /Metadata entry is left
// out unless every namespace the packet declares is one of the predefined
// schemas or of their structure types, and every property it uses is one
// those schemas define in the edition the part refers to (a later
// addition, such as xmpMM:OriginalDocumentID, is not).
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "reader/stream.h"
#include "writer/carry/change_plan.h"
#include "writer/carry/edit_rules.h"
#include "writer/carry/xmp_properties.h"

void metadata_rules(EditCtx *ctx, const DictView *dv, EditList *l) {
    if (!dv_has(dv, kKMetadata)) return;
    const Value *m = &dv->val[kKMetadata];
    int keep = 0;
    if (m->type == kValRef && m->num > 0 && m->num <= ctx->doc->max_num) {
        Buf b = {nullptr, 0, 0};
        uint64_t budget = kDecodeLimit;
        int64_t n = 0;
        const unsigned char *c =
            carried_stream_data(ctx->doc, doc_find(ctx->doc, m->num), &b, &n, &budget);
        keep = c && xmp_packet_predefined(c, n, ctx->level);
        free(b.data);
    }
    if (!keep) edits_remove_entry(l, dv, kKMetadata);
}
