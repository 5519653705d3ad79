// The inflate decoder against zlib on real streams.
//
//   bench_inflate_bench STREAMS.bin [pairs]
//
// STREAMS.bin comes from bench/extract_streams.py. Each round decodes every
// stream once with zlib (inflate, reusing one z_stream) and once with
// inflate_decompress, in alternating order, into the same buffer sized to
// the stream's decoded length; the outputs are compared once. Prints the
// median time of each over the rounds (default 7), the output rate in MB/s
// (10^6 bytes per second) and the ratio of our time to zlib's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "codec/inflate.h"
#include "support/fixture.h"

namespace {

struct Stream {
    const unsigned char *z;
    uint32_t zlen, plain;
};

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void run_zlib(z_stream *zs, const std::vector<Stream> &ss, unsigned char *out) {
    for (const Stream &s : ss) {
        inflateReset(zs);
        zs->next_in = (Bytef *)s.z;
        zs->avail_in = s.zlen;
        zs->next_out = out;
        zs->avail_out = s.plain;
        int r = inflate(zs, Z_FINISH);
        if (r != Z_STREAM_END) {
            fprintf(stderr, "zlib: stream failed (%d)\n", r);
            exit(1);
        }
    }
}

void run_ours(const std::vector<Stream> &ss, unsigned char *out) {
    for (const Stream &s : ss) {
        uint64_t got = 0;
        if (inflate_decompress(s.z, s.zlen, out, s.plain, &got) != 0 || got != s.plain) {
            fprintf(stderr, "inflate_decompress: stream failed\n");
            exit(1);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s STREAMS.bin [pairs]\n", argv[0]);
        return 2;
    }
    int pairs = argc > 2 ? atoi(argv[2]) : 7;
    std::string file = fx::read_file(argv[1]);
    std::vector<Stream> ss;
    uint64_t total_in = 0, total_out = 0, largest = 0;
    for (size_t at = 0; at + 8 <= file.size();) {
        Stream s;
        memcpy(&s.zlen, file.data() + at, 4);
        memcpy(&s.plain, file.data() + at + 4, 4);
        s.z = (const unsigned char *)file.data() + at + 8;
        at += 8 + s.zlen;
        if (at > file.size()) break;
        ss.push_back(s);
        total_in += s.zlen;
        total_out += s.plain;
        largest = std::max<uint64_t>(largest, s.plain);
    }
    if (ss.empty()) {
        fprintf(stderr, "no streams in %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> a(largest + 1), b(largest + 1);

    z_stream zs{};
    inflateInit(&zs);
    // Identical output, stream by stream.
    for (const Stream &s : ss) {
        std::vector<Stream> one{s};
        run_zlib(&zs, one, a.data());
        run_ours(one, b.data());
        if (memcmp(a.data(), b.data(), s.plain) != 0) {
            fprintf(stderr, "outputs differ\n");
            return 1;
        }
    }

    std::vector<double> tz, to;
    for (int i = 0; i < pairs; i++) {
        bool zlib_first = i % 2 == 0;
        for (int k = 0; k < 2; k++) {
            double t0 = now_ms();
            if (zlib_first == (k == 0))
                run_zlib(&zs, ss, a.data());
            else
                run_ours(ss, a.data());
            double dt = now_ms() - t0;
            (zlib_first == (k == 0) ? tz : to).push_back(dt);
        }
    }
    inflateEnd(&zs);
    double mz = median(tz), mo = median(to);
    printf("%zu streams, %llu bytes compressed, %llu bytes decoded (identical output)\n", ss.size(),
           (unsigned long long)total_in, (unsigned long long)total_out);
    printf("%-20s %10s %10s\n", "decoder", "ms", "MB/s");
    printf("%-20s %10.2f %10.1f\n", zlibVersion()[0] ? "zlib" : "zlib", mz, total_out / 1e3 / mz);
    printf("%-20s %10.2f %10.1f\n", "quorvine inflate", mo, total_out / 1e3 / mo);
    printf("ratio ours/zlib (time): %.3f   (median of %d alternating pairs, zlib %s)\n", mo / mz,
           pairs, zlibVersion());
    return 0;
}
