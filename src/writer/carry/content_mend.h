// Content mended for PDF/A as it is read: DeviceCMYK operands renamed to
// the resources' DefaultCMYK, inline images not interpolated.
#pragma once
#include <stdint.h>

// DeviceCMYK colour space operands and inline image colour spaces renamed
// to /DefaultCMYK, and /I (/Interpolate) true of inline images made false.
// *uses says whether the content uses DeviceCMYK at all (k, K, those
// names). A new block (caller frees) when something changed, else null.
unsigned char *mend_content(const unsigned char *c, int64_t len, int *uses, int64_t *out_len);
// Whether the content names a resource other than /DefaultCMYK: a name
// operand of Tf, Do, gs, sh, cs, CS, scn, SCN, BDC or DP that is no device
// or default colour space and no /Pattern, or holds an inline image.
int content_names_resources(const unsigned char *c, int64_t len);

// The bytes k, K and I: content without any of them neither uses DeviceCMYK
// (the k and K operators, the names DeviceCMYK and CMYK) nor holds an inline
// image's /I or /Interpolate, and mend_content leaves it as it is.
extern const char kMendBytes[];
// The same and T: content without it shows no text either, and selects no
// font (Tf).
extern const char kMendBytesOrText[];
