// Growable byte buffer, always NUL-terminated.
#pragma once
#include <stdint.h>

// data is null when the buffer has no storage; otherwise len < cap and
// data[len] == 0. All three zero is a valid empty buffer. The owner frees data.
struct Buf {
    unsigned char *data;
    uint64_t len;
    uint64_t cap;
};

void buf_init(Buf *b);
// Frees the storage and leaves a valid empty buffer.
void buf_free(Buf *b);
// Room for n more bytes plus the terminator. A failed resize drops the
// contents (data null, len 0, cap 0).
void buf_reserve(Buf *b, uint64_t n);
// Room for n more bytes ahead of need, when the memory is there: a buffer
// whose final size is about known grows once instead of many times (each
// growth may copy it). Unlike buf_reserve, a failure leaves it as it was.
void buf_hint(Buf *b, uint64_t n);
void buf_bytes(Buf *b, const void *src, uint64_t n);
void buf_str(Buf *b, const char *s);
// printf-style append; text that cannot be formatted is dropped.
void buf_fmt(Buf *b, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
