// A page's font resources: the names its content selects fonts by, and the
// input objects they name.
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"
#include "reader/doc.h"

// The entries /name N G R of the /Font dictionary of the resources text t
// (the dictionary given directly or by reference); names of 1 to 63 bytes,
// kept as written, each with its last entry (as the output keeps it) in
// the place of its first. Entries that do not fit the list are dropped.
void page_font_list(const Doc *doc, const unsigned char *t, int64_t len, FontResList *list);
