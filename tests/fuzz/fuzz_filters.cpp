// libFuzzer harness for stream decoding. The first input byte picks a
// /Filter and /DecodeParms text; the rest is the stream data, placed in a
// synthetic "1 0 obj << ... >> stream ... endstream" object and decoded with
// decoded_stream. The data also makes a round trip through the encoder:
// qv_deflate then inflate_decompress must give the bytes back.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "codec/deflate.h"
#include "codec/inflate.h"
#include "reader/doc.h"
#include "reader/stream.h"

// The first input byte modulo the table's length picks the entry: with 16 entries, byte 17 gives
// entry 1, plain LZW. Adding, removing or moving an entry changes what saved inputs test.
static const char *const kDicts[] = {
    "/Filter /FlateDecode",
    "/Filter /LZWDecode",
    "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
    "/Filter /ASCIIHexDecode",
    "/Filter /ASCII85Decode",
    "/Filter /RunLengthDecode",
    "/Filter [/ASCIIHexDecode /FlateDecode]",
    "/Filter [/A85 /LZW /Fl]",
    "/Filter [/AHx /RL]",
    "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
    "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 5 "
    ">>",
    "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /BitsPerComponent 4 /Columns 7 >>",
    "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 1 /BitsPerComponent 16 /Columns 3 "
    ">>",
    "/Filter /LZWDecode /DecodeParms << /Predictor 11 /Colors 2 /BitsPerComponent 1 /Columns 9 >>",
    "/Filter /FlateDecode /DecodeParms << /Predictor 13 /Colors 4 /BitsPerComponent 2 /Columns "
    "99999999999 >>",
    "/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 10 /Columns 1 >>]",
};
static const int kNDicts = (int)(sizeof kDicts / sizeof kDicts[0]);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A selector byte is needed, but a single byte is enough: it tests an empty stream.
    if (size < 1) return 0;
    const char *dict = kDicts[data[0] % kNDicts];
    const uint8_t *body = data + 1;
    size_t blen = size - 1;

    // The copy below trusts hn, and snprintf returns the untruncated length, so the longest entry
    // plus a 20-digit length must fit here.
    char head[256];
    int hn = snprintf(head, sizeof head, "1 0 obj\n<< %s /Length %zu >>\nstream\n", dict, blen);
    static const char tail[] = "\nendstream\nendobj\n";
    size_t total = (size_t)hn + blen + sizeof tail - 1;
    // The block has exactly the object's size, with no terminating NUL, so that a read past the
    // end is seen by the sanitizer.
    unsigned char *file = (unsigned char *)malloc(total);
    memcpy(file, head, (size_t)hn);
    if (blen) memcpy(file + hn, body, blen);
    memcpy(file + hn + blen, tail, sizeof tail - 1);

    ObjEntry e;
    memset(&e, 0, sizeof e);
    e.num = 1;
    e.start = 0;
    e.dict_start = (int64_t)(strstr(head, "<<") - head);
    // This finds the keyword only as long as no table entry contains the text "stream".
    e.stream_kw = (int64_t)(strstr(head, "stream") - head);
    e.data_start = hn;
    e.data_end = hn + (int64_t)blen;
    // "endobj" and its newline are the last 7 bytes, so this is the offset of its first letter.
    e.endobj = (int64_t)(total - 7);
    e.has_stream = 1;
    Buf buf;
    buf_init(&buf);
    // Starting at -1 exposes a result returned without its length being set.
    int64_t n = -1;
    const unsigned char *p = decoded_stream(&e, file, (int64_t)total, &buf, &n);
    if (p && n < 0) abort();
    free(buf.data);

    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (qv_deflate(body, blen, &z, &zlen) == 0) {
        // The spare byte gives room for one byte too many, which then shows as got != blen, and
        // keeps the size above zero for an empty body.
        unsigned char *back = (unsigned char *)malloc(blen + 1);
        uint64_t got = 0;
        int r = inflate_decompress(z, zlen, back, blen + 1, &got);
        if (r != 0 || got != blen || (blen && memcmp(back, body, blen) != 0)) abort();
        free(back);
        free(z);
    }
    free(file);
    return 0;
}
