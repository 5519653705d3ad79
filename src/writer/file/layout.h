// Which object number holds what in the output (N input pages):
//   1                        the catalog
//   2                        the page tree
//   3i + 3, 3i + 4, 3i + 5   page i: its page dictionary, the form that holds
//                            its content, the content stream that draws it
//   F = 3N + 3 .. F + 4      the embedded font (free entries where no
//                            font shows it)
//   F + 5 .. F + 10          sRGB profile, two free entries, output
//                            intent, XMP metadata, information
//   C = F + 11 ...           the carried objects, then the objects added for
//                            them (CIDSet streams, the CMYK input profile)
#pragma once
#include <stdint.h>

struct Layout {
    int64_t npages;
    int64_t font;           // F: the Type 0 font; F + 1 .. F + 4 its parts
    int64_t icc;            // the sRGB ICC profile stream
    int64_t rgb_space;      // free: pages name [/ICCBased icc] directly
    int64_t intent_marker;  // free
    int64_t intent;         // the GTS_PDFA1 output intent
    int64_t metadata;       // the XMP packet
    int64_t info;           // the document information dictionary
    int64_t first_carried;  // C
};

const int64_t kCatalogNum = 1, kPageTreeNum = 2;

static inline Layout layout_of(int64_t npages) {
    const int64_t F = 3 * npages + 3;
    return Layout{npages, F, F + 5, F + 6, F + 7, F + 8, F + 9, F + 10, F + 11};
}
static inline int64_t layout_page(int64_t i) { return 3 * i + 3; }
static inline int64_t layout_page_form(int64_t i) { return 3 * i + 4; }
static inline int64_t layout_page_content(int64_t i) { return 3 * i + 5; }
