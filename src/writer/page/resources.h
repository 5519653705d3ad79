// A new page's resources: the input page's resources text renumbered and
// edited like a carried object's, with DefaultCMYK when its content uses
// DeviceCMYK (PDF/A allows the device space only through a default space).
#pragma once
#include "font/fontres.h"
#include "writer/collect/carry.h"
#include "writer/file/out.h"

// The entry " /DefaultCMYK [...]" for the new page's own /ColorSpace when
// its content uses DeviceCMYK, else "". A form without resources of its own
// draws with the resources of the content that draws it; a validator may
// take the page's for them (PDFBox Preflight does), so both hold it.
void page_default_cmyk(const CarryPlan *p, int uses_cmyk, char *out, int cap);
// " /Resources <<...>>" of page i's form: its resources text renumbered and
// edited (DefaultCMYK when the content uses DeviceCMYK); when the page has
// none, only what DeviceCMYK needs.
void write_page_resources(Out *o, const CarryPlan *p, const ResText *res, int uses_cmyk);
