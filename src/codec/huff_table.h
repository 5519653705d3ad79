// Lookup tables for the canonical Huffman codes of deflate (RFC 1951 3.2.2),
// used by the inflate decoder.
#pragma once
#include <stdint.h>

// One table entry, 32 bits:
//   bits 0-7    bits to take for the symbol: its code and, for lengths and
//               distances, the extra bits that follow the code
//   bits 8-11   code length in bits (1..15; for a link, the index bits of
//               its second-level table; 0 in invalid entries)
//   bits 12-14  kind (below)
//   bits 16-30  value: the literal byte, the base length or distance, the
//               code-length symbol, or for a link where its table starts
//   bit 31      set for literals, so that one sign test finds them
enum HuffKind : uint32_t {
    kHuffLiteral = 0,  // a literal byte, or a code-length symbol
    kHuffLength = 1,   // a length symbol (257..285)
    kHuffEnd = 2,      // end of block (256)
    kHuffBad = 3,      // a coded symbol that no valid data uses (286, 287)
    kHuffInvalid = 4,  // no code starts with these bits
    kHuffLink = 5,     // longer codes: look the next bits up in a second-level table
    kHuffDist = 6,     // a distance symbol
};

constexpr uint32_t huff_bits(uint32_t e) { return e & 0xff; }
constexpr uint32_t huff_len(uint32_t e) { return (e >> 8) & 15; }
constexpr uint32_t huff_extra(uint32_t e) { return huff_bits(e) - huff_len(e); }
constexpr uint32_t huff_kind(uint32_t e) { return (e >> 12) & 7; }
constexpr uint32_t huff_value(uint32_t e) { return (e >> 16) & 0x7fff; }
constexpr bool huff_is_literal(uint32_t e) { return (int32_t)e < 0; }
// A symbol's entry without its code length.
constexpr uint32_t huff_entry(uint32_t kind, uint32_t value, uint32_t extra) {
    return (kind == kHuffLiteral ? 0x80000000u : 0) | value << 16 | kind << 12 | extra;
}
// A symbol's entry with its code length.
constexpr uint32_t huff_with_len(uint32_t e, uint32_t len) { return e + len + (len << 8); }
// A link to the second-level table at index at, of 2^bits entries.
constexpr uint32_t huff_link(uint32_t at, uint32_t bits) {
    return at << 16 | kHuffLink << 12 | bits << 8;
}

// Table sizes: the first level indexes the next root bits of the input; codes
// longer than root bits continue in second-level tables placed after it.
// The bounds hold for every code that is not over-subscribed: only the last
// first-level slot in canonical order can hold an incomplete subtree, every
// other subtree of depth d is complete and has at least d + 1 codes.
const int kLitRoot = 10;
const int kLitEntries = (1 << kLitRoot) + 2048;
const int kDistRoot = 8;
const int kDistEntries = (1 << kDistRoot) + 1024;
const int kClenRoot = 7;  // code-length codes are at most 7 bits long
const int kClenEntries = 1 << kClenRoot;

// Builds the table of the canonical code given by the code length of each of
// n symbols (0: no code), where sym_entry[s] is symbol s's entry from
// huff_entry. Returns 0 for a complete code, a positive number (the codes left
// unused) for an incomplete one, and a negative number for an
// over-subscribed one, for which no table is built. A code without any
// symbol is complete and gives a table of invalid entries only.
int huff_build(uint32_t *table, int root, int capacity, const uint8_t *lengths, int n,
               const uint32_t *sym_entry, int16_t *count);
