// Whether a text is one complete PDF value, and what would complete it.
//
// The writer copies texts of the input (object bodies, stream dictionaries,
// resources) into its output. A reader of the output must be able to read
// each of them as exactly one value: balanced dictionaries and arrays,
// closed strings, names as dictionary keys, every key with a value, and no
// byte that starts no token.
#pragma once
#include <stdint.h>

enum { kTextSound = 0, kTextClosable = 1, kTextBroken = -1 };

// kTextSound when [from, to) of buf holds exactly one complete value (with
// white space and comments around it); kTextClosable when the text is such
// a value cut short, and appending the closing text written to close (NUL-
// terminated, cap bytes including the NUL) completes it: the ")" of open
// strings, the ">" of an open hex string, "null" for a key without a value,
// and the "]" and ">>" of open arrays and dictionaries. kTextBroken for
// anything else, or when the closing text does not fit.
int text_check(const unsigned char *buf, int64_t from, int64_t to, char *close, int64_t cap);
