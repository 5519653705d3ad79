// Carrying input objects into the output: the pages' effective resources,
// the objects they need (transitively), their new numbers, and the copies
// with every indirect reference renumbered.
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "font/fontinfo.h"
#include "reader/doc.h"
#include "reader/scan.h"
#include "writer/objmap.h"
#include "writer/out.h"

// A new NUL-terminated copy of the dictionary whose "<<" is at off
// (dict_extent), or null.
char *dict_text_at(const unsigned char *t, int64_t len, int64_t off);

// Whether the digit at pos starts an indirect reference "N G R" or "N R"
// (parts separated by PDF whitespace; the R not followed by a letter or
// digit). 1: a reference, *num set and *end just past the R. 0: not one,
// *end just past N's digit run. -1: N's digit run reaches the end of the text.
// The collection of references and their renumbering both use this one rule,
// so every reference that is carried is also renumbered.
int ref_at(const unsigned char *t, int64_t len, int64_t pos, int64_t *num, int64_t *end);

// A new NUL-terminated copy of text with every reference renumbered through
// the map; a reference without a map entry becomes absent_to when that is
// positive and keeps its number otherwise. Null when memory runs out.
char *remap_refs_text(const unsigned char *text, int64_t len, const ObjMap *map, int64_t absent_to);
// The same, appended to the output.
void remap_refs_out(Out *o, const unsigned char *text, int64_t len, const ObjMap *map,
                    int64_t absent_to);

// The text in which an object's dictionary is searched: a member's own bytes,
// or the file up to the end of the dictionary range. 0 when it has none.
int obj_text(const Doc *doc, const ObjEntry *e, const unsigned char **t, int64_t *end);

// The integer that object n holds ("N G obj value", or a member's bytes);
// -1 when it is missing, a stream or no integer.
int64_t int_object(const Doc *doc, int64_t n);

// A page's effective resources dictionary: a span of the input (file or
// object-stream member), from "<<" through ">>". Found in the page itself,
// through an indirect reference, or up to 32 /Parent levels above it.
struct ResText {
    const unsigned char *p;
    int64_t len;
};
int page_resources(const Doc *doc, const ObjEntry *page, ResText *out);
// The same, with what is found above each page remembered for the next pages.
struct ResCache {
    void *slots;
    int64_t count, cap;
};
int page_resources_cached(const Doc *doc, const ObjEntry *page, ResCache *cache, ResText *out);
void res_cache_free(ResCache *cache);

// A carried form whose text is shown in a redirected font, re-encoded for the
// embedded font: its stream dictionary without /Filter and /DecodeParms and
// with /Length saying the new data length (references not yet renumbered),
// and the new content, uncompressed.
struct CarryForm {
    int64_t index;  // into carried_old / carried_new
    unsigned char *dict;
    int64_t dict_len;
    unsigned char *data;
    int64_t data_len;
};

struct CarryPlan {
    ObjMap map;       // complete: every reference of every carried text has an entry
    FontInfo *infos;  // fonts named by the pages' resources
    int32_t ninfos, cap_infos;
    int64_t *collected;  // numbers named by the resources texts, first appearance order
    int64_t ncollected, cap_collected;
    int64_t *carried_old;  // objects written, in output order (ascending new number)
    int64_t *carried_new;
    int64_t ncarried, cap_carried;
    int64_t null_num;  // free number that references to nothing read as; 0 if unused
    int64_t size;      // /Size of the output
    int32_t oom;
    CarryForm *forms;  // ascending index
    int64_t nforms, cap_forms;
    // working state
    const Doc *doc;
    unsigned char *seen;  // per object number 0..max_num
    int64_t *big;         // open-addressing set of collected numbers above max_num
    int64_t nbig, cap_big;
};

// 0, or -1 (out of memory).
int carry_init(CarryPlan *p, const Doc *doc);
// Notes the references of one resources text.
void carry_collect(CarryPlan *p, const unsigned char *text, int64_t len);
// Notes one object that a page names (a font of an indirect /Font dictionary).
void carry_collect_num(CarryPlan *p, int64_t n);
// Numbers everything from the collected list: fonts of kind 1 to F, pages to
// their new page dictionaries, collected objects to C + q, then transitively
// every object their texts reference. 0, or -1 (out of memory).
int carry_plan(CarryPlan *p, int64_t F, int64_t C);
// Re-encodes the content of every carried form whose own resources name a
// font redirected to F, marking the glyphs it shows as used; the results are
// kept for carry_write. Runs after carry_plan and before the embedded font's
// objects are written, so that their widths and ToUnicode map cover the
// forms' glyphs. A form that cannot be decoded or re-encoded is left to be
// copied as it is.
void carry_rewrite_forms(CarryPlan *p, int64_t F);
void carry_write(Out *o, const CarryPlan *p);
void carry_free(CarryPlan *p);
