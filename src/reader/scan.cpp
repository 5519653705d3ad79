// Byte-level scanning primitives. The library never tokenises a file: every
// question it asks of PDF syntax is one of these bounded scans.
//
// Two boundary rules decide what counts:
//  - a keyword ("obj", "stream", "xref", ...) stands alone when the bytes
//    around it are not letters or digits ("/", "+", "-", "_" do not block it);
//  - a name (/Type) ends where the next byte is not a letter, digit, "+",
//    "-" or "_".
#include "reader/scan.h"

#include <string.h>

// Decimal digit runs saturate here instead of overflowing: a number this
// large is no offset, length or object number of any file we can hold.
static int64_t acc_digit(int64_t v, unsigned char c) {
    int64_t d = c - '0';
    if (v > (INT64_MAX - d) / 10) return INT64_MAX;
    return v * 10 + d;
}

int64_t skip_ws(const unsigned char *buf, int64_t pos, int64_t limit) {
    while (pos < limit && is_pdf_ws(buf[pos])) pos++;
    return pos;
}

int kw_at(const unsigned char *buf, int64_t pos, int64_t len, const char *kw) {
    int64_t n = (int64_t)strlen(kw);
    if (pos < 0 || pos > len - n) return 0;
    if (memcmp(buf + pos, kw, (size_t)n) != 0) return 0;
    if (pos > 0 && is_alnum_c(buf[pos - 1])) return 0;
    if (pos + n == len) return 1;
    return !is_alnum_c(buf[pos + n]);
}

int64_t find_kw(const unsigned char *buf, int64_t len, int64_t from, const char *kw) {
    int64_t n = (int64_t)strlen(kw);
    if (from < 0) from = 0;
    unsigned char first = (unsigned char)kw[0];
    for (int64_t i = from; i <= len - n; i++) {
        const void *hit = memchr(buf + i, first, (size_t)(len - n - i + 1));
        if (!hit) return -1;
        i = (const unsigned char *)hit - buf;
        if (kw_at(buf, i, len, kw)) return i;
    }
    return -1;
}

// True when /name stands at a (a is the slash) and ends at the limit or
// before a byte that cannot continue a name.
static int name_at(const unsigned char *buf, int64_t a, int64_t stop, const char *name, int64_t n) {
    if (buf[a] != '/' || a + 1 + n > stop) return 0;
    if (memcmp(buf + a + 1, name, (size_t)n) != 0) return 0;
    return a + 1 + n == stop || !is_name_char(buf[a + 1 + n]);
}

int64_t find_name(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                  const char *name) {
    if (stop > len) stop = len;
    if (from < 0) from = 0;
    int64_t n = (int64_t)strlen(name);
    for (int64_t a = from; a + 1 + n <= stop; a++) {
        if (buf[a] != '/') {
            const void *hit = memchr(buf + a, '/', (size_t)(stop - 1 - n - a + 1));
            if (!hit) return -1;
            a = (const unsigned char *)hit - buf;
        }
        if (name_at(buf, a, stop, name, n)) return a;
    }
    return -1;
}

int64_t obj_header_end(const unsigned char *buf, int64_t limit, int64_t pos) {
    int64_t p = pos;
    parse_int_at(buf, limit, &p);
    p = skip_ws(buf, p, limit);
    if (p < limit && is_digit_c(buf[p])) parse_int_at(buf, limit, &p);
    p = skip_ws(buf, p, limit);
    if (kw_at(buf, p, limit, "obj")) p += 3;
    return p;
}

int64_t literal_end(const unsigned char *buf, int64_t len, int64_t pos) {
    int64_t depth = 1;
    for (int64_t i = pos + 1; i < len; i++) {
        if (buf[i] == '\\') {
            i++;
        } else if (buf[i] == '(') {
            depth++;
        } else if (buf[i] == ')') {
            if (--depth == 0) return i;
        }
    }
    return -1;
}

// The offset after the literal string whose "(" is at i, or -1 when it runs
// into the limit.
static int64_t skip_literal(const unsigned char *buf, int64_t i, int64_t stop) {
    int64_t e = literal_end(buf, stop, i);
    return e < 0 ? -1 : e + 1;
}

int64_t dict_extent(const unsigned char *buf, int64_t len, int64_t pos) {
    if (!buf || pos < 0 || pos + 1 >= len || buf[pos] != '<' || buf[pos + 1] != '<') return -1;
    int64_t depth = 0;
    int64_t p = pos;
    while (p + 1 < len) {
        unsigned char c = buf[p];
        if (c == '<' && buf[p + 1] == '<') {
            depth++;
            p += 2;
        } else if (c == '>' && buf[p + 1] == '>') {
            p += 2;
            if (--depth == 0) return p;
        } else if (c == '(') {
            int64_t e = literal_end(buf, len, p);
            if (e < 0) return -1;
            p = e + 1;
        } else if (c == '<') {
            const void *gt = memchr(buf + p + 1, '>', (size_t)(len - p - 1));
            if (!gt) return -1;
            p = (const unsigned char *)gt - buf + 1;
        } else {
            p++;
        }
    }
    return -1;
}

int64_t find_name_top(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                      const char *name) {
    if (stop > len) stop = len;
    if (from < 0) from = 0;
    if (from >= stop) return -1;
    int64_t n = (int64_t)strlen(name);
    int64_t depth = 0;
    int64_t i = from;
    while (i < stop) {
        unsigned char c = buf[i];
        if (c == '%') {
            while (i < stop && buf[i] != '\r' && buf[i] != '\n') i++;
            if (i >= stop) return -1;
        } else if (c == '(') {
            i = skip_literal(buf, i, stop);
            if (i < 0) return -1;
        } else if (c == '<') {
            if (i + 1 >= stop) return -1;
            if (buf[i + 1] == '<') {
                depth++;
                i += 2;
            } else {
                const void *gt = memchr(buf + i + 1, '>', (size_t)(stop - i - 1));
                if (!gt) return -1;
                i = (const unsigned char *)gt - buf + 1;
            }
        } else if (c == '>') {
            if (i + 1 < stop && buf[i + 1] == '>') {
                if (depth > 0) depth--;
                i += 2;
            } else {
                i++;
            }
        } else if (c == '/') {
            if (depth <= 1 && name_at(buf, i, stop, name, n)) return i;
            i++;
        } else {
            i++;
        }
    }
    return -1;
}

int64_t parse_int_at(const unsigned char *buf, int64_t len, int64_t *pos) {
    int64_t i = *pos;
    if (i < 0 || i >= len) return -1;
    i = skip_ws(buf, i, len);
    if (i >= len) return -1;
    int neg = 0;
    if (buf[i] == '-') {
        neg = 1;
        i++;
        if (i >= len) return -1;
    }
    if (!is_digit_c(buf[i])) return -1;
    int64_t v = 0;
    while (i < len && is_digit_c(buf[i])) v = acc_digit(v, buf[i++]);
    *pos = i;
    return neg ? -v : v;
}

int64_t read_int_adv(const unsigned char *buf, int64_t len, int64_t *pos) {
    int64_t i = *pos;
    if (i < 0 || i >= len) return -1;
    i = skip_ws(buf, i, len);
    if (i >= len) {
        *pos = len;
        return -1;
    }
    int neg = 0;
    if (buf[i] == '+' || buf[i] == '-') {
        neg = buf[i] == '-';
        i++;
        if (i >= len) {
            *pos = len;
            return -1;
        }
    }
    int64_t v = 0;
    int digits = 0;
    while (i < len && is_digit_c(buf[i])) {
        v = acc_digit(v, buf[i++]);
        digits = 1;
    }
    if (i >= len) {
        *pos = len;
        return neg ? -v : v;
    }
    if (digits) {
        *pos = i;
        return neg ? -v : v;
    }
    // No digit: step past the offending byte so that a caller reading a
    // sequence always advances, but stop on an "R" (the end of a reference).
    *pos = buf[i] == 'R' ? i : i + 1;
    return -1;
}

int64_t dict_stream_kw(const unsigned char *buf, int64_t len, int64_t pos) {
    if (pos < 0) return -1;
    int64_t depth = 0;
    int64_t i = pos;
    while (i < len) {
        unsigned char c = buf[i];
        if (c == '<') {
            if (i + 1 >= len) return -1;
            if (buf[i + 1] == '<') {
                depth++;
                i += 2;
            } else {
                i++;
            }
        } else if (c == '>') {
            if (i + 1 >= len) return -1;
            if (buf[i + 1] == '>') {
                depth--;
                if (depth == 0) {
                    int64_t s = skip_ws(buf, i + 2, len);
                    return kw_at(buf, s, len, "stream") ? s : -1;
                }
                i += 2;
            } else {
                i++;
            }
        } else if (c == '(') {
            i = skip_literal(buf, i, len);
            if (i < 0) return -1;
        } else {
            i++;
        }
    }
    return -1;
}

void parse_length(const unsigned char *buf, int64_t len, int64_t from, int64_t stop,
                  int64_t *direct, int64_t *ref) {
    *direct = -1;
    *ref = -1;
    if (stop > len) stop = len;
    const int64_t n = 6;  // "Length"
    for (int64_t a = find_name(buf, len, from, stop, "Length"); a >= 0;
         a = find_name(buf, len, a + 1, stop, "Length")) {
        // The byte right after the name ends it and is passed over unseen.
        int64_t q = skip_ws(buf, a + 1 + n + 1, stop);
        if (q >= stop) return;
        unsigned char c = buf[q];
        if (c == '[') {
            // Some producers write the length as an array; the last
            // non-negative number in it is taken.
            int64_t last = -1;
            int64_t i = q + 1;
            while (i < stop && buf[i] != ']') {
                int64_t p = i;
                int64_t v = parse_int_at(buf, stop, &p);
                if (p == i) {
                    i++;
                    continue;
                }
                if (v >= 0) last = v;
                i = p;
            }
            if (last >= 0) {
                *direct = last;
                return;
            }
        } else if (is_digit_c(c) || c == '-') {
            int64_t p = q;
            int64_t v = parse_int_at(buf, len, &p);
            if (v < 0) continue;
            int64_t j = skip_ws(buf, p, stop);
            if (j < stop && is_digit_c(buf[j])) {
                parse_int_at(buf, stop, &j);
                j = skip_ws(buf, j, stop);
                if (j < stop && buf[j] == 'R' && (j + 1 >= stop || !is_alnum_c(buf[j + 1]))) {
                    *ref = v;
                    return;
                }
            }
            *direct = v;
            return;
        }
    }
}
