// The byte classes of PDF syntax.
#pragma once

// PDF white space: NUL, TAB, LF, FF, CR, space (VT is not one of them).
static constexpr int is_pdf_ws(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
static constexpr int is_digit_c(unsigned char c) { return c >= '0' && c <= '9'; }
static constexpr int is_alnum_c(unsigned char c) {
    return is_digit_c(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Characters that continue a name in the scanner's name terminator rule.
static constexpr int is_name_char(unsigned char c) {
    return is_alnum_c(c) || c == '+' || c == '-' || c == '_';
}
// The delimiters ( ) < > [ ] { } / %.
static constexpr int is_pdf_delim(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
        c == '}' || c == '/' || c == '%';
}
// Any byte that PDF lets stand inside a name, a number or a keyword: neither
// white space nor a delimiter. Producers write font resource names such as
// /F1.0 or /TT2#20.
static constexpr int is_pdf_regular(unsigned char c) { return !is_pdf_ws(c) && !is_pdf_delim(c); }

// The same classes as one table lookup per byte, for the loops that walk
// text byte by byte. kPdfNest marks the delimiters that open or close a
// dictionary or an array, or start a string or a comment that may hide one:
// ( % < > [ ]. kPdfStr marks the bytes that a literal string's end depends
// on: ( ) and the backslash.
enum : unsigned char { kPdfWs = 1, kPdfDelim = 2, kPdfNest = 4, kPdfStr = 8 };
struct PdfClassTable {
    unsigned char c[256];
    constexpr PdfClassTable() : c() {
        for (int b = 0; b < 256; b++) {
            unsigned char u = (unsigned char)b;
            c[b] = (unsigned char)((is_pdf_ws(u) ? kPdfWs : 0) | (is_pdf_delim(u) ? kPdfDelim : 0) |
                                   (u == '(' || u == '%' || u == '<' || u == '>' || u == '[' ||
                                            u == ']'
                                        ? kPdfNest
                                        : 0) |
                                   (u == '(' || u == ')' || u == '\\' ? kPdfStr : 0));
        }
    }
};
inline constexpr PdfClassTable kPdfClass;
// Whether the class (from kPdfClass) is that of a regular byte.
static constexpr int pdf_class_regular(unsigned char cls) {
    return (cls & (kPdfWs | kPdfDelim)) == 0;
}
