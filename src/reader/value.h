// PDF values over the lexer: the extent of one value, indirect references,
// and the entries of a dictionary.
//
// A value is a number, a name, a string, a keyword such as true or null, a
// dictionary from "<<" through its ">>", an array from "[" through its "]",
// or an indirect reference: the three tokens integer, integer, R. A
// reference is only ever that token sequence, so reference-like text inside
// a string or a comment is never one.
#pragma once
#include <stdint.h>

#include "reader/lexer.h"

// The type of a value that is an indirect reference, beside the token types.
enum : int32_t { kValRef = 64 };

struct Value {
    int64_t start;  // first byte
    int64_t end;    // just past the last byte (the closing ">>", "]", "R")
    int64_t num;    // kValRef: the object number
    // Null when the value is complete; otherwise why not: a dictionary or
    // array that the range ends inside, or a damaged first token.
    const char *err;
    int32_t type;  // the first token's type, or kValRef
};

// The next value of lx; returns its type, kTokEnd when there is none. A
// closer that ends nothing here (">>" or "]" first) is a value of one token.
// Inside a dictionary or an array a closer of the other kind is passed over.
int32_t value_next(Lexer *lx, Value *v);

// When the tokens after the integer t, just read from lx, are an integer
// and the keyword R, they are consumed: returns 1 with *num (t's value) and
// *end (just past the R). Otherwise 0 and lx stays where it was. Both
// integers must be unsigned.
int ref_follows(Lexer *lx, const Token *t, int64_t *num, int64_t *end);

// The next indirect reference of lx's text, at any depth: 1 with *num and
// its extent [*start, *end), 0 when there is none left. Strings, names and
// comments are tokens of their own and are never searched.
int ref_next(Lexer *lx, int64_t *num, int64_t *start, int64_t *end);

// Entries of the dictionary whose "<<" is the first token of [from, to):
// dict_begin positions lx after it (0 when no dictionary starts there) and
// dict_entry reads one key and its value at a time, 0 at the dictionary's
// end. A key that is no name, and the value after it, are passed over.
int dict_begin(Lexer *lx, const unsigned char *buf, int64_t from, int64_t to);
int dict_entry(Lexer *lx, Token *key, Value *val);

// Whether the value v (read in buf) is the name /name.
int value_is_name(const unsigned char *buf, const Value *v, const char *name);

// The value of /key at the top level of that dictionary: 1 with *val, or 0.
int dict_get(const unsigned char *buf, int64_t from, int64_t to, const char *key, Value *val);
// The values of up to 32 keys in one walk: bit k of the result is set when
// keys[k] was found, its value in vals[k] (the first entry of each key).
uint32_t dict_get_keys(const unsigned char *buf, int64_t from, int64_t to, const char *const *keys,
                       int nkeys, Value *vals);
