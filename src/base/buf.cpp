#include "base/buf.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

static const uint64_t kFirstBlock = 1048576;

// Large buffers (decoded content, its rewritten copy, the output file) are
// written once from start to end: backed by 2 MiB pages where the system
// offers them on request, they take one page fault per 2 MiB instead of one
// per 4 KiB, which is a quarter of the time of a conversion of large content.
static const uint64_t kHugeFrom = 4u << 20;
static const uintptr_t kHugePage = 2u << 20;

static void advise_huge(unsigned char *data, uint64_t cap) {
#ifdef MADV_HUGEPAGE
    if (cap < kHugeFrom) return;
    uintptr_t from = ((uintptr_t)data + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t to = ((uintptr_t)data + cap) & ~(kHugePage - 1);
    if (to > from) madvise((void *)from, to - from, MADV_HUGEPAGE);  // a hint: failure is no matter
#else
    (void)data;
    (void)cap;
#endif
}

void buf_init(Buf *b) {
    b->len = 0;
    b->cap = kFirstBlock;
    b->data = (unsigned char *)malloc(kFirstBlock);
    if (b->data) b->data[0] = 0;
}

void buf_free(Buf *b) {
    free(b->data);
    b->data = nullptr;
    b->len = b->cap = 0;
}

void buf_reserve(Buf *b, uint64_t n) {
    if (!b->data) {
        b->cap = kFirstBlock;
        b->len = 0;
        b->data = (unsigned char *)malloc(kFirstBlock);
        if (!b->data) return;
        b->data[0] = 0;
    }
    uint64_t need = b->len + n + 1;
    if (need < b->len) {  // wrapped: no block can hold it
        free(b->data);
        b->data = nullptr;
        b->len = b->cap = 0;
        return;
    }
    if (need <= b->cap) return;
    // Growing by half: while realloc moves a block, the old and the new one
    // are both there, 2.5 times the old size (doubling would take 3 times).
    uint64_t cap = b->cap ? b->cap : kFirstBlock;
    while (cap < need) {
        if (cap > UINT64_MAX / 3) {
            cap = need;
            break;
        }
        cap += cap / 2;
    }
    unsigned char *nd = (unsigned char *)realloc(b->data, cap);
    if (!nd) {
        free(b->data);
        b->data = nullptr;
        b->len = b->cap = 0;
        return;
    }
    b->data = nd;
    b->cap = cap;
    advise_huge(nd, cap);
}

void buf_hint(Buf *b, uint64_t n) {
    if (!b->data || n > UINT64_MAX - b->len - 1 || b->len + n + 1 <= b->cap) return;
    uint64_t cap = b->len + n + 1;
    unsigned char *nd;
    if (b->len < b->cap / 4) {
        // realloc may copy the whole old block however little of it is in
        // use (a hint mostly comes right after buf_init's megabyte): the
        // bytes in use and the terminator alone are copied.
        nd = (unsigned char *)malloc(cap);
        if (!nd) return;
        memcpy(nd, b->data, b->len + 1);
        free(b->data);
    } else {
        nd = (unsigned char *)realloc(b->data, cap);
        if (!nd) return;
    }
    b->data = nd;
    b->cap = cap;
    advise_huge(nd, cap);
}

void buf_bytes(Buf *b, const void *src, uint64_t n) {
    buf_reserve(b, n);
    if (!b->data) return;
    if (n) memcpy(b->data + b->len, src, n);
    b->len += n;
    b->data[b->len] = 0;
}

void buf_str(Buf *b, const char *s) { buf_bytes(b, s, strlen(s)); }

void buf_fmt(Buf *b, const char *fmt, ...) {
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if ((size_t)n < sizeof small) {
        buf_bytes(b, small, (uint64_t)n);
        return;
    }
    buf_reserve(b, (uint64_t)n);
    if (!b->data) return;
    va_start(ap, fmt);
    vsnprintf((char *)b->data + b->len, (size_t)n + 1, fmt, ap);
    va_end(ap);
    b->len += (uint64_t)n;
}
