// Input fonts: what kind each is, how its codes map to the embedded font's
// glyphs, and which glyphs the output uses.
#pragma once
#include <stdint.h>

#include "reader/doc.h"

enum { kFontSimple = 1, kFontType0 = 2, kFontType3 = 4 };
enum { kEncWinAnsi = 1, kEncMacRoman = 2 };

struct FontInfo {
    int64_t obj;
    int32_t kind;
    int32_t encoding;
};

// One font resource of a page: /name -> input object number.
struct FontRes {
    char name[64];
    int64_t obj;
};

struct FontResList {
    FontRes *items;
    int32_t count;
    int32_t cap;
};

// Returns 0 when the list cannot grow (the entry is dropped).
int fontreslist_push(FontResList *list, const char *name, int64_t obj);

extern unsigned char g_tu_used[8192];
extern uint32_t g_tu_uni[65536];
void glyph_use_clear(void);

int analyse_font(const unsigned char *data, int64_t len, const ObjEntry *e, FontInfo *out);
int code_to_gid(const FontInfo *f, int code);
