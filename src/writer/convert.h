// The conversion driver.
#pragma once
#include "reader/doc.h"

// 1 when the output file was written, else 0 with the reason in g_err.
int pdfa_convert_core(const Doc *doc, const char *out_path, int level);
