// Byte-level scanning primitives over an in-memory PDF (or a decoded buffer).
// Offsets and limits are signed 64-bit; -1 means nothing found. A limit is
// exclusive. Digit runs saturate instead of overflowing.
#pragma once
#include <stdint.h>

// PDF whitespace: NUL, TAB, LF, FF, CR, space (VT is not one of them).
static inline int is_pdf_ws(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
static inline int is_digit_c(unsigned char c) { return c >= '0' && c <= '9'; }
static inline int is_alnum_c(unsigned char c) {
    return is_digit_c(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Characters that continue a name token.
static inline int is_name_char(unsigned char c) {
    return is_alnum_c(c) || c == '+' || c == '-' || c == '_';
}
static inline int is_pdf_delim(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
        c == '}' || c == '/' || c == '%';
}
// Any byte that PDF lets stand inside a name: neither white space nor a
// delimiter. Producers write font resource names such as /F1.0 or /TT2#20.
static inline int is_pdf_regular(unsigned char c) { return !is_pdf_ws(c) && !is_pdf_delim(c); }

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
// The ")" that closes the literal string whose "(" is at pos, or -1 when the
// string runs into len. Parentheses nest; a backslash escapes the byte after it.
// From the first digit of an object header "N G obj" at pos: the offset just
// past the keyword obj (or past as much of the header as is there), within limit.
int64_t obj_header_end(const unsigned char *buf, int64_t limit, int64_t pos);
int64_t literal_end(const unsigned char *buf, int64_t len, int64_t pos);
// Just past the ">>" that closes the dictionary whose "<<" is at pos, or -1
// when there is none there or the buffer ends first. Literal and hexadecimal
// strings inside are skipped whole: a hex string's ">" followed by the
// dictionary's own ">>" must not count as the end (/N<FEFF>>>).
int64_t dict_extent(const unsigned char *buf, int64_t len, int64_t pos);
void parse_length(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                  int64_t *direct, int64_t *ref);
