// Which PDF/A part a loaded document claims.
#pragma once
#include <stdint.h>

#include "reader/doc.h"

int pdfa_level_of(const Doc *doc, const unsigned char *data, int64_t len);
