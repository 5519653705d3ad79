// Temporary: the report is being built.
#include "pdfa.h"
static char g_report[65536] = "{}\n";
extern "C" PDFA_API const char *pdfa_report(const char *path) { return g_report; }
