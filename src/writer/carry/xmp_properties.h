// Whether an XMP packet uses only namespaces and properties of the
// predefined schemas (xmp_properties.cpp).
#pragma once
#include <stdint.h>

// 1 when packet c declares RDF's namespace and otherwise only those of
// predefined schemas, and every qualified name of it (its elements' and
// attributes') is a property of a predefined schema of the XMP edition
// that PDF/A part `level` refers to (2004 for part 1, 2005 for part 2), a
// field of a structure type, or RDF's, XML's or the packet wrapper's; 0
// otherwise, also for a prefix that no declaration binds.
int xmp_packet_predefined(const unsigned char *c, int64_t len, int level);
