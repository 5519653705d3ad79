// The carry plan: the record of what the output carries from the input. A
// reference that kept its input number would name whatever the output
// numbering gives that number, so every object that the pages' resources
// name, and transitively everything those name, is carried under a new
// number. This file's functions collect the objects (carry_collect.cpp);
// later stages decide the fonts (fonts/font_plan.cpp), number everything
// (carry/carry_number.cpp), re-encode content shown in redirected fonts
// (carry/carry_forms.cpp) and write the copies (carry/carry_write.cpp).
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"
#include "reader/doc.h"
#include "reader/objaccess.h"
#include "font/fontmap.h"
#include "writer/collect/objmap.h"
#include "writer/file/out.h"

// A group of a face for redirected fonts shown by it whose descriptors
// state the same metrics of their own: objects num, num + 1, num + 2.
struct FontGroup {
    FontMetrics m;
    int64_t num;
    int32_t face;
};

// The objects of one face that redirected fonts show: its Type 0 font and
// the parts after it (num .. num + 4, as F .. F + 4 of the embedded font),
// the CIDSet of its descriptor (part 1 only) and the widths array its
// groups share; 0 for what no font needs.
struct FaceObjects {
    int64_t num;
    int64_t cidset;
    int64_t w_obj;
    int32_t named;  // some font is num itself (not only its groups)
};

// A carried content stream other than a page's: a form XObject (an
// annotation's appearance is one), a tiling pattern, a Type 3 glyph
// procedure or a soft mask's group, with the resources it is drawn with:
// its own, else (a form or pattern without /Resources) those of the
// content that draws it, and for a glyph procedure those of its font.
struct ContentNode {
    int64_t obj;
    const unsigned char *res;  // null: none known
    int64_t res_len;
};

// The pages' resources and font lists (per page; res[i].p null when the page
// has none), which the decision on the fonts reads.
struct PageFonts {
    const ResText *res;
    const FontResList *fonts;
    int32_t count;
    // The damaged resources dictionaries read so far, the pages' and then
    // those of the content streams the decision finds.
    ResCache *cache;
};

// A page's content as the decision on the fonts decoded it, kept for writing
// the page, with what decoding it spent of the conversion's budget.
struct KeptContent {
    Buf buf;  // data null: not kept, the page decodes it again
    uint64_t spent;
};

// Text that a carried dictionary gets right after its "<<" (entries that
// PDF/A asks for and the input left out).
struct DictAddition {
    int64_t num;  // the input object
    char *text;
};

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

// An object whose text the writer makes itself: an input object written with
// an edited value (an annotation, an action, a destination, an outline item,
// a form field), or an object of the output's own (an appearance turned with
// its page). Its text is a complete value that names objects by their input
// numbers, renumbered like every carried text; an object with data is a
// stream whose text is its dictionary, /Length included.
struct CarryEdit {
    int64_t key;  // input number, or above max_num for an object of its own
    unsigned char *text;
    int64_t len;
    unsigned char *data;  // null for a plain value
    int64_t data_len;
};

struct CarryPlan {
    int32_t level;    // the PDF/A part written (1 or 2), which some mends depend on
    ObjMap map;       // complete: every reference of every carried text has an entry
    FontInfo *infos;  // every font found, with the map and decision of each simple font
    int32_t ninfos, cap_infos;
    FaceGlyphs *glyphs;  // the conversion's record of the glyphs shown of each face (not owned)
    int64_t *collected;  // numbers named by the resources texts, first appearance order
    int64_t ncollected, cap_collected;
    int64_t *carried_old;  // objects written, in output order
    int64_t *carried_new;
    // Indexes into the carried lists in ascending carried_new, where that
    // order is not the lists' own (kept fonts take the numbers of their
    // place among the resources after later numbers are given); else null.
    int64_t *by_new;
    signed char *carried_check;  // each one's text: kTextSound, kTextClosable or kTextBroken
    int64_t ncarried, cap_carried;
    // Per carried object: 1 where no text the output writes names it (the
    // changes planned for the texts removed every entry that did); null
    // when every one is named.
    unsigned char *unreached;
    int64_t null_num;  // free number that references to nothing read as; 0 if unused
    int64_t size;      // /Size of the output
    int32_t oom;
    CarryForm *forms;  // ascending index
    int64_t nforms, cap_forms;
    ContentNode *nodes;  // the carried content streams, in the order found
    int64_t nnodes, cap_nodes;
    DictAddition *adds;  // ascending num
    int64_t nadds, cap_adds;
    FontGroup *groups;  // the redirected fonts' own metrics, each with its numbers
    int64_t ngroups, cap_groups;
    FaceObjects faces[kFaceCount];  // faces[0].num is F, the embedded font
    CarryEdit *edits;
    int64_t nedits, cap_edits;
    int32_t *edit_of;   // per input number: index + 1 into edits, 0 for none; null before the first
    int64_t *own_edit;  // per object of its own (key max_num + 1 + k): index into edits
    unsigned char *own_seen;
    int64_t nown, cap_own;
    unsigned char *marks;  // per input number: kMark... bits; null before the first
    int32_t *page_of;      // per input number: the first page index it is, -1
    int64_t font_key;      // the key texts name the embedded font by, 0 until asked for
    KeptContent *kept;     // nkept (the pages), null when none was kept
    int32_t nkept;
    uint64_t kept_bytes;  // what keeping took (the buffers' capacity)
    // What writing changes in the carried texts (text_changes.h); null when
    // nothing is planned. Owned by the conversion driver.
    struct Validity *validity;
    // per object number 0..max_num: 1 where a text other than the pages'
    // resources names it (the pages' resources are read again through the
    // changes writing makes to them)
    unsigned char *outside;
    // working state
    const Doc *doc;
    unsigned char *seen;  // per object number 0..max_num
    int64_t *big;         // open-addressing set of collected numbers above max_num
    int64_t nbig, cap_big;
};

// The carried object that input object old_num becomes, as an index into
// the plan's carried lists, or -1.
int64_t carried_index_of(const CarryPlan *p, int64_t old_num);
// Makes carried_index_of find every carried object once the numbering is
// complete: 0, or -1 when memory runs out.
int carry_index_numbers(CarryPlan *p);

// Objects of the output's own are keyed after the input's numbers.
static inline int64_t carry_own_first(const CarryPlan *p) { return p->doc->max_num + 1; }
static inline int carry_is_own(const CarryPlan *p, int64_t key) {
    return key >= carry_own_first(p) && key < carry_own_first(p) + p->nown;
}
// 0, or -1 (out of memory).
int carry_init(CarryPlan *p, const Doc *doc);
enum { kMarkDropped = 1, kMarkAppearance = 2 };

// Notes the references of a text the output writes outside the carried
// objects (page and catalog entries); carry_collect_resources those of a
// page's resources text.
void carry_collect(CarryPlan *p, const unsigned char *text, int64_t len);
void carry_collect_resources(CarryPlan *p, const unsigned char *text, int64_t len);
// Notes one object that a page names (a font of an indirect /Font dictionary).
void carry_collect_num(CarryPlan *p, int64_t n);
// The output writes text for input object n itself (taking the block): 0,
// or -1 when memory runs out (the block is freed). Only the first text set
// for an object counts.
int carry_set_text(CarryPlan *p, int64_t n, unsigned char *text, int64_t len);
// The same for a stream: its dictionary's text and its data (taking both
// blocks).
int carry_set_stream(CarryPlan *p, int64_t n, unsigned char *text, int64_t len,
                     unsigned char *data, int64_t data_len);
// An object of the output's own (taking the blocks; data null for a plain
// value): the key that texts name it by, or -1 when memory runs out.
int64_t carry_new_object(CarryPlan *p, unsigned char *text, int64_t len, unsigned char *data,
                         int64_t data_len);
// The key that a text the output makes names the embedded font by: it is
// numbered F, never written as an object. -1 when memory runs out.
int64_t carry_embedded_font_key(CarryPlan *p);
// The text the output makes for key, or null when it is copied from the input.
const CarryEdit *carry_edit_of(const CarryPlan *p, int64_t key);
// Input object n is not carried: wherever it is named, it reads as null.
void carry_drop(CarryPlan *p, int64_t n);
// Input object n is an annotation's appearance: a form whatever its
// dictionary says.
void carry_note_appearance(CarryPlan *p, int64_t n);
int carry_marked(const CarryPlan *p, int64_t n, int mark);
void carry_free(CarryPlan *p);
