// Byte-level scanning primitives over an in-memory PDF (or a decoded buffer).
// Offsets and limits are signed 64-bit; -1 means nothing found. A limit is
// exclusive. Digit runs saturate instead of overflowing.
#pragma once
#include <stdint.h>

#include "reader/pdfchars.h"

int64_t skip_ws(const unsigned char *buf, int64_t pos, int64_t limit);
int kw_at(const unsigned char *buf, int64_t pos, int64_t len, const char *kw);
int64_t find_kw(const unsigned char *buf, int64_t len, int64_t from, const char *kw);
int64_t find_name(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                  const char *name);
int64_t find_name_top(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                      const char *name);
int64_t parse_int_at(const unsigned char *buf, int64_t len, int64_t *pos);
int64_t read_int_adv(const unsigned char *buf, int64_t len, int64_t *pos);
int64_t dict_stream_kw(const unsigned char *buf, int64_t len, int64_t pos);
// From the first digit of an object header "N G obj" at pos: the offset just
// past the keyword obj (or past as much of the header as is there), within limit.
int64_t obj_header_end(const unsigned char *buf, int64_t limit, int64_t pos);
// Just past the ">>" that closes the dictionary whose "<<" is at pos, or -1
// when there is none there or the buffer ends first. Literal and hexadecimal
// strings inside are skipped whole: a hex string's ">" followed by the
// dictionary's own ">>" must not count as the end (/N<FEFF>>>).
int64_t dict_extent(const unsigned char *buf, int64_t len, int64_t pos);
void parse_length(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                  int64_t *direct, int64_t *ref);
