// Carrying input objects into the output: the objects the pages' resources
// need (transitively) and their new numbers (carry_collect.cpp), the forms
// whose text is re-encoded (carry_forms.cpp), and the copies with every
// indirect reference renumbered (carry_write.cpp).
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"
#include "reader/doc.h"
#include "writer/objmap.h"
#include "writer/out.h"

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
    signed char *carried_check;  // each one's text: kTextSound, kTextClosable or kTextBroken
    int64_t ncarried, cap_carried;
    int64_t null_num;  // free number that references to nothing read as; 0 if unused
    int64_t size;      // /Size of the output
    int32_t oom;
    CarryForm *forms;  // ascending index
    int64_t nforms, cap_forms;
    // What writing changes in the carried texts (validity.h); null when
    // nothing is planned. Owned by the conversion driver.
    struct Validity *validity;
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
