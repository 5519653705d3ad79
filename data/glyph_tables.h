// Tables generated at build time from files of Debian packages, and from
// data/encodings.txt checked against them (data/glyph_gen.py,
// data/decomp_gen.py, data/family_gen.py); none is committed. Read them through
// src/font/glyphnames.h, encodings.h, std14.h and decompose.h rather than
// directly.
#pragma once
#include <stdint.h>

// Glyph names in byte order: name i is the NUL-terminated text at
// g_gn_text + g_gn_offset[i]. The ids are the indices; 0xFFFF is no name.
extern "C" const uint32_t g_gn_count;
extern "C" const char g_gn_text[];
extern "C" const uint32_t g_gn_offset[];
// Unicode of each name by the Adobe Glyph List, extended by the glyph names
// of TeX fonts: 0 for none, a code point, or 0x80000000 | length << 24 |
// offset of a sequence in g_gn_seq.
extern "C" const uint32_t g_gn_unicode[];
extern "C" const uint32_t g_gn_seq[];
// The ITC Zapf Dingbats glyph list: names (ids, ascending) and characters.
extern "C" const uint32_t g_gn_zapf_count;
extern "C" const uint16_t g_gn_zapf_id[];
extern "C" const uint32_t g_gn_zapf_unicode[];

// Encodings, code -> name id: StandardEncoding, WinAnsiEncoding,
// MacRomanEncoding, MacExpertEncoding, the built-in encodings of Symbol and
// ZapfDingbats, and the CFF expert encoding.
extern "C" const uint16_t g_enc_standard[256];
extern "C" const uint16_t g_enc_winansi[256];
extern "C" const uint16_t g_enc_macroman[256];
extern "C" const uint16_t g_enc_macexpert[256];
extern "C" const uint16_t g_enc_symbol[256];
extern "C" const uint16_t g_enc_zapfdingbats[256];
extern "C" const uint16_t g_enc_cff_expert[256];

// CFF: the standard strings (SID 0..390 -> name id) and the predefined
// expert charsets (glyph index -> name id).
extern "C" const uint16_t g_cff_std_strings[391];
extern "C" const uint32_t g_cff_expert_charset_count;
extern "C" const uint16_t g_cff_expert_charset[];
extern "C" const uint32_t g_cff_expert_subset_charset_count;
extern "C" const uint16_t g_cff_expert_subset_charset[];

// TrueType 'post' formats 1 and 2: the 258 standard Macintosh glyph names.
extern "C" const uint16_t g_post_mac_names[258];

// Widths of the standard 14 fonts (in the order of Std14Font, std14.h), in
// 1/1000 em: name id -> column (0xFFFF when no font has the glyph), and
// g_std14_widths[font * g_std14_columns + column] (0xFFFF when that font lacks it).
extern "C" const uint16_t g_std14_column[];
extern "C" const uint32_t g_std14_columns;
extern "C" const uint16_t g_std14_widths[];
// Metrics of the standard 14 fonts: per font eight values, the ascent (the
// top of d, else of the bounding box), the descent (the bottom of p, else of
// the box), the cap height, the italic angle in tenths of a degree, and the
// bounding box (llx lly urx ury), in 1/1000 em.
extern "C" const int16_t g_std14_metrics[];

// Font families by fontconfig's 45-latin.conf (data/family_gen.py): names
// lowered and without spaces, longer names first; the class of each is 0
// sans-serif, 1 serif, 2 monospace.
extern "C" const uint32_t g_family_count;
extern "C" const char *const g_family_name[];
extern "C" const uint8_t g_family_class[];

// Character decompositions, ascending by code point: g_decomp_ref[i] is
// offset << 8 | tag << 3 | length of the parts in g_decomp_seq.
extern "C" const uint32_t g_decomp_count;
extern "C" const uint32_t g_decomp_cp[];
extern "C" const uint32_t g_decomp_ref[];
extern "C" const uint32_t g_decomp_seq[];
