// The working state shared by the files that carry annotations, fields and
// navigation (annots.cpp, appearance.cpp, actions.cpp, destinations.cpp,
// acroform.cpp, navigation.cpp), and the texts they make.
//
// Every edited text names objects by their input numbers; the carry plan
// renumbers it like any carried text. An object that needs a text of its
// own (an action, a destination, a field, an outline item, a node of the
// named-destination tree) is queued once and edited from the queue, so that
// chains of any length need no recursion.
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "reader/objaccess.h"
#include "writer/collect/carry.h"
#include "writer/nav/nav.h"
#include "writer/page/transform.h"

// A text being made: a buffer that remembers when an append lost bytes.
struct EdText {
    Buf b;
    int failed;
};
void ed_init(EdText *t);
void ed_bytes(EdText *t, const void *p, uint64_t n);
void ed_str(EdText *t, const char *s);
// " " and the number (the writer's number text).
void ed_num(EdText *t, double x);
// " N 0 R".
void ed_ref(EdText *t, int64_t n);
// " " and the bytes [from, to) of buf.
void ed_span(EdText *t, const unsigned char *buf, int64_t from, int64_t to);
// The entries of the dictionary d (read in s) but /key and those that are
// damaged, each as " /Key value".
void ed_entries_but(EdText *t, const Span *s, const Value *d, const char *key);
// The text as a malloc'd block (the caller owns it), or null when an append
// failed; the EdText is empty afterwards.
unsigned char *ed_take(EdText *t, int64_t *len);
void ed_free(EdText *t);

struct NavWork;
// The text t made becomes object n's text in the output (t is emptied).
void nav_set_text(NavWork *w, int64_t n, EdText *t);
// The first token of the value v.
void value_token(const unsigned char *buf, const Value *v, Token *t);

enum {
    kNkAction = 1,  // an action dictionary
    kNkDest,        // an explicit destination, or a dictionary with /D
    kNkField,       // a form field that is not one of the pages' annotations
    kNkOutline,     // an outline item
    kNkNameNode,    // a node of the named-destination tree
    kNkDestsDict,   // the older dictionary of named destinations
};

enum { kAnnNone = 0, kAnnKept, kAnnDropped };

struct NavItem {
    int64_t num;
    int32_t kind;
};

struct WrapSlot {
    int64_t stream;  // -1: empty
    int64_t rot;
    int64_t key;
};

// What an outline item (or the outline dictionary) gets of the tree its
// /First and /Next chains make: /Count (has_count 0 for an item without
// children), and the numbers of its /Parent, /Prev, /Next, /First and /Last
// (0: none).
struct OutlineCount {
    int64_t num;
    int64_t count;
    int has_count;
    int64_t parent, prev, next, first, last;
};

// A value found in some span (an entry of a dictionary).
struct NavAttr {
    int found;
    const unsigned char *buf;
    Value v;
};

struct NavWork {
    const Doc *doc;
    CarryPlan *plan;
    NavCounts *counts;
    int level;
    PageXform *xf;          // per page
    unsigned char *ann;     // per input number: kAnn...
    unsigned char *queued;  // per input number: has an edit of its own
    NavItem *items;
    int64_t nitems, cap_items;
    WrapSlot *wraps;  // appearances turned with their page: (stream, rotation) -> key
    int64_t nwraps, cap_wraps;
    int need_appearances;              // the input's form asks viewers to make its appearances
    NavAttr form_da, form_q, form_co;  // the form's default appearance, quadding, calculations
    OutlineCount *counts_of;           // by number: the outline's counts
    int64_t ncounts;
    int oc_carried;      // the output's catalog has /OCProperties
    int64_t files_kept;  // embedded files of the /EmbeddedFiles tree kept
    int oom;
};

// Counts what the catalog and the pages hold that is not carried.
void nav_count_left_out(NavWork *w);

// Queues object n for an edit of the given kind (once per object).
void nav_queue(NavWork *w, int64_t n, int32_t kind);
// The object n as an annotation the output keeps.
int nav_kept_annot(const NavWork *w, int64_t n);
int nav_dropped_annot(const NavWork *w, int64_t n);

// The value v read in buf, a reference followed, when it is a complete
// dictionary: 1 with the span it was read in and the dictionary.
int nav_dict(const NavWork *w, const unsigned char *buf, const Value *v, Span *out, Value *res);
// The dictionary of object n.
int nav_obj_dict(const NavWork *w, int64_t n, Span *out, Value *res);
// A number value (integer or real).
int value_number(const unsigned char *buf, const Value *v, double *x);
// An integer value, a reference followed.
int nav_int(const NavWork *w, const unsigned char *buf, const Value *v, int64_t *x);
// The text string v (a literal or hexadecimal string) as code points: at
// most cap stored, how many there are returned, -1 for no string
// (reader/textstr.h says how the bytes are read).
int64_t nav_text_points(const unsigned char *buf, const Value *v, uint32_t *out, int64_t cap);
// Whether the value is the keyword true, a reference followed.
int nav_true(const NavWork *w, const unsigned char *buf, const Value *v);
// The numbers of an array value (a reference followed): how many (at most
// cap are stored), or -1 when an element is not a number.
int64_t nav_numbers(const NavWork *w, const unsigned char *buf, const Value *v, double *out,
                    int64_t cap);

// actions.cpp: writes the action value v (a dictionary or a reference to
// one) as the output keeps it: 1, or 0 when the action is dropped (a kind
// PDF/A does not allow, or a GoTo that leads nowhere). A dropped action is
// counted.
int nav_action(NavWork *w, EdText *out, const unsigned char *buf, const Value *v);
void nav_action_object(NavWork *w, int64_t n);

// destinations.cpp: writes the destination v (explicit, named, or a
// dictionary with /D where allow_dict is set; a reference to one queues its
// object): 1, or 0 when it leads to a page that is not in the output.
int nav_dest(NavWork *w, EdText *out, const unsigned char *buf, const Value *v, int allow_dict);
void nav_dest_object(NavWork *w, int64_t n);
void nav_name_node(NavWork *w, int64_t n, int32_t kind);
// The entries of a node of the named-destination tree (or the dictionary
// of named destinations), as the output keeps them.
void nav_dest_tree_entries(NavWork *w, EdText *out, const Span *s, const Value *d, int32_t kind);

// appearance.cpp: the object an annotation on a page with transform xf
// shows for appearance stream n.
int64_t nav_appearance(NavWork *w, int64_t n, const PageXform *xf);

// annot_geometry.cpp: the value v (read in buf) of an annotation's entry
// as the new page with transform xf holds it (null: as it stands): pairs
// of coordinates, a list of such lists, a rectangle (kept upright and in
// its size for one that does not turn, no_rotate), insets.
void nav_put_points(NavWork *w, EdText *t, const unsigned char *buf, const Value *v,
                    const PageXform *xf);
void nav_put_ink(NavWork *w, EdText *t, const unsigned char *buf, const Value *v,
                 const PageXform *xf);
void nav_put_rect(NavWork *w, EdText *t, const unsigned char *buf, const Value *v,
                  const PageXform *xf, int no_rotate);
void nav_put_insets(NavWork *w, EdText *t, const unsigned char *buf, const Value *v,
                    const PageXform *xf);

// annots.cpp: the pages' annotations, into nav->annots.
int nav_annots(NavWork *w, NavPlan *nav);
// A widget that a field names but no page lists: whether it is kept (a
// field that is no widget is), and its text.
int nav_orphan_widget_kept(NavWork *w, int64_t n);
void nav_widget_object(NavWork *w, int64_t n);

// field_appearance.cpp: whether the widget d (in s) belongs to a button
// field (/FT /Btn, on it or on a field above it).
int nav_field_is_button(const NavWork *w, const Span *s, const Value *d);
// The field flags (/Ff) of the widget d and its value (/V), found on it or
// on a field above it.
int64_t nav_field_flags(const NavWork *w, const Span *s, const Value *d, NavAttr *value);
// Whether the output makes the appearance of widget
// n (dictionary d in s) from its field's value, and makes it: the key of the
// new appearance stream, turned with the page (xf, null for none), or 0.
int nav_field_shows_value(const NavWork *w, int64_t n, const Span *s, const Value *d);
int64_t nav_field_appearance(NavWork *w, int64_t n, const Span *s, const Value *d,
                             const PageXform *xf);

// outline_count.cpp: the tree of the outline whose dictionary is object
// root, kept in w; what item n gets of it (null for an item outside it);
// the outline dictionary's text with its count, first and last item; the
// links of item n written into t.
void nav_outline_counts(NavWork *w, int64_t root);
const OutlineCount *nav_outline_item(const NavWork *w, int64_t n);
void nav_outline_root(NavWork *w, int64_t n);
void nav_outline_links(const OutlineCount *c, EdText *t);

// optional_content.cpp: the catalog's /OCProperties as part 2 carries it.
void nav_oc_properties(NavWork *w, EdText *out);

// attachment.cpp: whether the file specification fs may stay in a part 2
// output (it embeds files that are PDF/A-1 or PDF/A-2, or none where
// `embedded` is 0), and its text there (a direct dictionary with /F and
// /UF).
int nav_filespec_ok(const NavWork *w, const unsigned char *buf, const Value *fs, int embedded);
void nav_filespec(NavWork *w, EdText *out, const unsigned char *buf, const Value *fs);
// The name tree of embedded files (the value tree) with the files that stay,
// as " /EmbeddedFiles << /Names [...] >>"; nothing when none does.
void nav_embedded_files(NavWork *w, EdText *out, const unsigned char *buf, const Value *tree);

// The font size and colour operator of a default appearance string (/DA),
// e.g. "0 0 0 rg /Helv 10 Tf": size 0 for one that fits the box, the colour
// in RGB or grey.
void nav_da_style(const NavAttr *da, double *size, char colour[96]);
// Text in the embedded font /F0 at size, laid out in a box W x H: one line,
// centred upright, or lines broken where the text breaks them and where
// they would run out of the box; aligned by q (0 left, 1 centred, 2
// right). Written into t between BT and ET, its glyphs marked as shown.
void nav_text_lines(NavWork *w, EdText *t, const uint32_t *cps, int64_t ncp, double W, double H,
                    double size, int64_t q, int multi, int *oom);

// made_form.cpp: a form of the output's own that draws `content` (taken)
// in the box [0 0 W H], turned with its page (xf, null for none), with the
// resources `uses` names (kMade...): its key, or 0 when memory ran out.
enum { kMadeFont = 1, kMadeMultiply = 2 };
int64_t nav_made_form(NavWork *w, const PageXform *xf, double W, double H, EdText *content,
                      int uses);
// drawn.cpp: whether the output draws an appearance for annotation d (in s)
// that has none of its own, and draws it (the key of its form, or 0).
int nav_can_draw(const NavWork *w, const Span *s, const Value *d);
int64_t nav_drawn_appearance(NavWork *w, const Span *s, const Value *d, const PageXform *xf);
// button_appearance.cpp: the appearance states of a button widget that has
// none, drawn: " /AP << /N << ... >> >>" into t, and the state shown as
// *as (a name with its slash, at most 64 bytes). 0 when it cannot be drawn.
int nav_button_states(NavWork *w, EdText *t, const Span *s, const Value *d, const PageXform *xf,
                      char as[64]);

// acroform.cpp: what the catalog's /AcroForm says of the whole form (read
// before the annotations), and its value as the output keeps it.
void nav_form_defaults(NavWork *w);
void nav_acroform(NavWork *w, EdText *out, const unsigned char *buf, const Value *v);
void nav_field_object(NavWork *w, int64_t n);

// Each entry of the dictionary d (read in buf), in order, as entry(key,
// value), until entry returns 0: the walk that every rewritten dictionary
// text of the navigation copies, drops or replaces entries in.
template <class Entry>
static inline void nav_each_entry(const unsigned char *buf, const Value *d, Entry entry) {
    Lexer lx;
    dict_begin(&lx, buf, d->start, d->end);
    Token k;
    Value v;
    while (dict_entry(&lx, &k, &v))
        if (!entry(k, v)) break;
}

// The array that v (read in buf) is or refers to, written into out as " ["
// what element(buf, e) writes for each element " ]"; " []" when v leads to
// no readable array.
template <class Element>
static inline void nav_array_text(const NavWork *w, EdText *out, const unsigned char *buf,
                                  const Value *v, Element element) {
    Span s;
    Value a;
    if (!resolve_value(w->doc, buf, v, &s, &a) || a.type != kTokArrayOpen || a.err) {
        ed_str(out, " []");
        return;
    }
    ed_str(out, " [");
    Lexer lx;
    lex_init(&lx, s.buf, a.start + 1, a.end, kLexObjects);
    Value e;
    while (value_next(&lx, &e) != kTokEnd && e.type != kTokArrayClose) element(s.buf, e);
    ed_str(out, " ]");
}
