// The standard 14 fonts by name, and their widths per glyph name from the
// AFM files of the metric-compatible URW fonts (Nimbus Mono PS for Courier,
// Nimbus Sans for Helvetica, Nimbus Roman for Times, Standard Symbols PS for
// Symbol, D050000L for ZapfDingbats), generated at build time.
#include "font/std14.h"

#include <string.h>

#include "data/glyph_tables.h"
#include "font/glyphnames.h"

static const char *const std14_names[STD14_COUNT] = {
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats",
};

// A subset font's name begins with six capital letters and "+".
static void skip_subset_tag(const char **s, uint32_t *len) {
    if (*len < 7 || (*s)[6] != '+') return;
    for (int i = 0; i < 6; i++)
        if ((*s)[i] < 'A' || (*s)[i] > 'Z') return;
    *s += 7;
    *len -= 7;
}

int std14_by_name(const char *basefont, uint32_t len) {
    if (!basefont) return -1;
    skip_subset_tag(&basefont, &len);
    for (int i = 0; i < STD14_COUNT; i++)
        if (strlen(std14_names[i]) == len && memcmp(std14_names[i], basefont, len) == 0) return i;
    return -1;
}

int std14_width(int font, const char *glyph, uint32_t len) {
    if (font < 0 || font >= STD14_COUNT) return -1;
    int id = glyph_name_id(glyph, len);
    if (id < 0) return -1;
    uint32_t col = g_std14_column[id];
    if (col == 0xFFFF) return -1;
    uint32_t w = g_std14_widths[(uint32_t)font * g_std14_columns + col];
    return w == 0xFFFF ? -1 : (int)w;
}

int font_name_is_dingbats(const char *basefont, uint32_t len) {
    if (!basefont) return 0;
    skip_subset_tag(&basefont, &len);
    if (len == 8 && memcmp(basefont, "D050000L", 8) == 0) return 1;
    for (uint32_t i = 0; i + 8 <= len; i++)
        if (memcmp(basefont + i, "Dingbats", 8) == 0) return 1;
    return 0;
}

int std14_metrics(int font, int16_t out[8]) {
    if (font < 0 || font >= STD14_COUNT) return 0;
    for (int i = 0; i < 8; i++) out[i] = g_std14_metrics[font * 8 + i];
    return 1;
}
