// Temporary: the writer is being built.
#include "writer/convert.h"

#include "api/error.h"

int pdfa_convert_core(const Doc *doc, const char *out_path, int level) {
    set_error("conversion not available yet");
    return 0;
}
