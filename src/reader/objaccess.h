// Object access: the value an indexed object holds, the entries of its
// dictionary with indirect references followed, and a page's effective
// resources.
#pragma once
#include <stdint.h>

#include "reader/doc.h"
#include "reader/value.h"

// A stretch of text: bytes [from, to) of buf.
struct Span {
    const unsigned char *buf;
    int64_t from, to;
};

// The text of the object's value: a member's own bytes; a stream's
// dictionary (from its "<<" up to the keyword stream); a plain object's body
// after "N G obj" up to its endobj. 0 when it has none.
int obj_value_span(const Doc *doc, const ObjEntry *e, Span *out);

// The value v read in buf, with a reference followed: *out is the span in
// which *res was read (res may be v's own copy). 0 for a reference to an
// object that is missing or holds nothing.
int resolve_value(const Doc *doc, const unsigned char *buf, const Value *v, Span *out, Value *res);

// The value of /key in the object's own dictionary, reference followed. 0
// when the key is absent or names nothing.
int obj_dict_get(const Doc *doc, const ObjEntry *e, const char *key, Span *out, Value *res);

// The integer that object n holds; -1 when it is missing, a stream or no
// integer (or a negative one).
int64_t int_object(const Doc *doc, int64_t n);

// A page's effective resources dictionary: a span of the input (file or
// object-stream member), from "<<" through ">>". Found in the page itself,
// through an indirect reference, or up to 32 /Parent levels above it. Only
// a dictionary that reads as one complete value counts.
struct ResText {
    const unsigned char *p;
    int64_t len;
};
int page_resources(const Doc *doc, const ObjEntry *page, ResText *out);
// The same, with what is found above each page remembered for the next
// pages. A damaged dictionary (an array or string left open, a stray value)
// is read as the entries before the damage that hold a dictionary, an array
// or a reference, in a text the cache keeps: every reader of the page's
// resources (the content rewriter's fonts, the carried objects, the new
// page's /Resources) then sees the same entries.
// The object (num, 0 for a direct dictionary) whose damaged dictionary,
// at `from` of its buffer, was read as text (null when no entry could be).
struct ResKept {
    const unsigned char *from;
    unsigned char *text;
    int64_t len;
    int64_t num;
};
struct ResCache {
    void *slots;
    int64_t count, cap;
    ResKept *kept;  // the dictionaries read damaged
    int64_t nkept, cap_kept;
};
int page_resources_cached(const Doc *doc, const ObjEntry *page, ResCache *cache, ResText *out);
// The resources dictionary that v (read in buf) is or names, read the same
// way: 1 with its text, 0 when there is none (with a null cache, a damaged
// one counts as none).
int resources_value(const Doc *doc, const unsigned char *buf, const Value *v, ResCache *cache,
                    ResText *out);
void res_cache_free(ResCache *cache);
