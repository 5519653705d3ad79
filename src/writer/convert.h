// The conversion driver.
#pragma once
#include "reader/doc.h"

// 1 when the output file was written, else 0 with the reason in g_err.
// in_path names the input in messages about it.
int pdfa_convert_core(const Doc *doc, const char *out_path, int level,
                      const char *in_path = nullptr);
