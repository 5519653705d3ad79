// Decoders for the PDF stream filters other than FlateDecode (which is
// inflate.h), and reversal of the PNG and TIFF predictors.
#pragma once
#include <stdint.h>

// Every decoder writes into dst, which holds dst_cap bytes, and works like
// inflate_decompress: 0 on success with *produced bytes written (damaged data
// part-way delivers the bytes decoded before the damage), -1 when the output
// would exceed dst_cap (*produced = 0; nothing in dst counts).
int ahx_decode(const unsigned char *src, uint64_t src_len, unsigned char *dst, uint64_t dst_cap,
               uint64_t *produced);
int a85_decode(const unsigned char *src, uint64_t src_len, unsigned char *dst, uint64_t dst_cap,
               uint64_t *produced);
int rl_decode(const unsigned char *src, uint64_t src_len, unsigned char *dst, uint64_t dst_cap,
              uint64_t *produced);
// early_change: the /EarlyChange parameter (1 by default, 0 or 1).
int lzw_decode(const unsigned char *src, uint64_t src_len, unsigned char *dst, uint64_t dst_cap,
               int early_change, uint64_t *produced);

// Largest output the ASCIIHex, ASCII85 and RunLength decoders can produce
// from src_len bytes.
uint64_t ahx_bound(uint64_t src_len);
uint64_t a85_bound(uint64_t src_len);
uint64_t rl_bound(uint64_t src_len);

// /DecodeParms of a FlateDecode or LZWDecode stream.
struct PredictorParams {
    int64_t predictor;  // 1 none, 2 TIFF, 10..15 PNG (the row tags decide)
    int64_t colors;     // default 1
    int64_t bpc;        // /BitsPerComponent, default 8
    int64_t columns;    // default 1
};
void predictor_defaults(PredictorParams *p);

// Reverses the predictor in place: data holds *len predicted bytes and is
// left holding *len unpredicted ones (PNG rows lose their tag byte). 0 on
// success (also for predictor 1 and unknown predictor numbers, which leave the
// data as it is), -1 when the parameters describe no valid sample layout.
int predictor_undo(unsigned char *data, uint64_t *len, const PredictorParams *p);
