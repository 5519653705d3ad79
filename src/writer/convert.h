// The conversion driver.
#pragma once
#include "reader/doc.h"
#include "writer/nav.h"

// 1 when the output file was written, else 0 with the reason in g_err.
int pdfa_convert_core(const Doc *doc, const char *out_path, int level);
// The same, also telling what became of the input's annotations and
// destinations (counts may be null).
int pdfa_convert_counted(const Doc *doc, const char *out_path, int level, NavCounts *counts);
