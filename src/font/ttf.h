// Read-only TrueType reader over an sfnt file in memory, and the embedded font's facts.
#pragma once
#include <stdint.h>

struct TtfInfo {
    uint32_t units_per_em;
    uint32_t num_glyphs;
    char family[128];
    int32_t ok;
};

extern int32_t g_ttf_upm;
extern char g_ttf_family[128];
extern int32_t g_ttf_ready;

int find_table(const unsigned char *font, uint64_t font_len, const char *tag, uint32_t *off,
               uint32_t *len);
int ttf_info(const unsigned char *font, uint64_t font_len, TtfInfo *info);
int ttf_table(const unsigned char *font, uint64_t font_len, const char *tag, unsigned char **out,
              uint64_t *out_len);
int ttf_unicode_to_gid(const unsigned char *font, uint64_t font_len, uint32_t cp);
int ttf_advance(const unsigned char *font, uint64_t font_len, uint16_t gid);
int winansi_to_unicode(int code);
int macroman_to_unicode(int code);
void ttf_global_init(void);
