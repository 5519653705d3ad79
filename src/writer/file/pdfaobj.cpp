// The PDF/A identity of every output, objects F+5..F+10:
//   F + 5  the sRGB ICC profile stream     F + 8  the GTS_PDFA1 output intent
//   F + 9  XMP metadata packet             F + 10 document information
// F + 6 and F + 7 stay free: the pages name the profile's colour space
// directly, and nothing needs another copy of the profile.
// The profile and the intent are the same in every output; the packet and the
// information dictionary carry the part and the input's own description
// (docmeta.h).
// The CMYK input profile is written after the carried objects, in the
// outputs that use DeviceCMYK.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "codec/deflate.h"
#include "data/embedded.h"
#include "writer/file/pdfaobj.h"
#include "writer/file/docmeta.h"

static void write_plain_stream_tail(Out *o, const void *data, uint64_t n) {
    out_bytes(o, data, n);
    // The end-of-line before endstream is not part of the stream's data.
    out_str(o, "\nendstream\nendobj\n");
}

// A stream of data compressed at build time (entries: the dictionary's
// other entries, with a trailing space or none).
static void write_compressed_stream(Out *o, int64_t num, const char *entries,
                                    const unsigned char *z, uint64_t zlen) {
    out_begin_obj(o, num);
    out_fmt(o, "<< %s/Length %llu /Filter /FlateDecode >>\nstream\n", entries,
            (unsigned long long)zlen);
    write_plain_stream_tail(o, z, zlen);
}

// ISO 19005 6.2.3: the output intent and its profile, compressed (its
// curves repeat).
static void write_profile_objects(Out *o, int64_t F) {
    write_compressed_stream(o, F + 5, "/N 3 ", g_icc_esrgb_z, g_icc_esrgb_z_len);

    // ISO 19005 recognises only /GTS_PDFA1 as a PDF/A output intent.
    out_begin_obj(o, F + 8);
    out_fmt(o,
            "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1) "
            "/Info (sRGB IEC61966-2.1) /DestOutputProfile %ld 0 R >>\nendobj\n",
            (long)(F + 5));
}

// ISO 19005-1 6.7.2 forbids a filter on the metadata stream; part 2 allows
// one and gets the compressed packet.
static void write_metadata(Out *o, int64_t F, int level, const DocMeta *meta) {
    Buf packet;
    buf_init(&packet);
    meta_packet(&packet, meta, level);
    const uint64_t plen = packet.len;
    if (plen == 0) o->failed = 1;  // the buffer found no memory

    out_begin_obj(o, F + 9);
    if (level != 1) {
        unsigned char *z = nullptr;
        uint64_t zlen = 0;
        if (qv_deflate(packet.data, plen, &z, &zlen) == 0) {
            out_fmt(o,
                    "<< /Type /Metadata /Subtype /XML /Length %llu /Filter /FlateDecode "
                    ">>\nstream\n",
                    (unsigned long long)zlen);
            write_plain_stream_tail(o, z, zlen);
            free(z);
            buf_free(&packet);
            return;
        }
    }
    out_fmt(o, "<< /Type /Metadata /Subtype /XML /Length %llu >>\nstream\n",
            (unsigned long long)plen);
    write_plain_stream_tail(o, packet.data, plen);
    buf_free(&packet);
}

void write_cmyk_profile(Out *o, int64_t num) {
    write_compressed_stream(o, num, "/N 4 ", g_icc_cmyk_z, g_icc_cmyk_z_len);
}

void write_pdfa_objects(Out *o, int64_t F, int level, const DocMeta *meta) {
    write_profile_objects(o, F);
    write_metadata(o, F, level, meta);
    Buf info;
    buf_init(&info);
    meta_info_entries(&info, meta);
    out_begin_obj(o, F + 10);
    out_str(o, "<< ");
    out_bytes(o, info.data, info.len);
    out_str(o, " >>\nendobj\n");
    // An entry that lost its bytes would leave the dictionary without it.
    if (info.len == 0) o->failed = 1;
    buf_free(&info);
}
