// Conversion time against page count and against input bytes.
//
//   bench_convert_bench [max_pages]
//
// Pages: documents of N pages in one flat Pages node, each page with its own
// content stream; even pages have their own resources with their own
// graphics state (which names one more object, so carrying is transitive),
// odd pages inherit the node's resources; all share one font. N doubles up
// to max_pages (default 100,000).
// Bytes: one page whose content stream (compressed) and one carried image
// grow from 8 MiB to 64 MiB.
// Each line gives the time of pdfa_convert_2b (load, convert, write) and the
// time per page or per MiB, which stays flat when the conversion is linear.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "pdfa.h"
#include "support/fixture.h"

namespace {

// Builds a PDF with an exact classic cross-reference table in linear time.
struct Writer {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<long> off;
    void obj(long n, const std::string &body) {
        if ((long)off.size() <= n) off.resize(n + 1, -1);
        off[n] = (long)out.size();
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    void stream(long n, const std::string &data, const std::string &extra = "") {
        obj(n,
            "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
                "\nendstream");
    }
    std::string finish() {
        long x = (long)out.size();
        out += "xref\n0 " + std::to_string(off.size()) + "\n0000000000 65535 f \n";
        char e[32];
        for (size_t k = 1; k < off.size(); k++) {
            if (off[k] < 0)
                snprintf(e, sizeof e, "0000000000 65535 f \n");
            else
                snprintf(e, sizeof e, "%010ld 00000 n \n", off[k]);
            out += e;
        }
        out += "trailer\n<< /Size " + std::to_string(off.size()) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(x) + "\n%%EOF\n";
        return out;
    }
};

std::string pages_doc(long n) {
    Writer w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    kids.reserve((size_t)n * 12);
    for (long k = 0; k < n; k++) kids += std::to_string(10 + 4 * k) + " 0 R ";
    w.obj(2,
          "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) +
              " /Resources << /Font << /F1 3 0 R >> >> >>");
    w.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (long k = 0; k < n; k++) {
        long p = 10 + 4 * k;
        // Odd pages inherit their resources from the Pages node above them.
        std::string res = k % 2 ? ""
                                : " /Resources << /Font << /F1 3 0 R >> /ExtGState << /G " +
                std::to_string(p + 2) + " 0 R >> >>";
        w.obj(p,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                  std::to_string(p + 1) + " 0 R" + res + " >>");
        w.stream(p + 1,
                 std::string(k % 2 ? "" : "/G gs ") + "BT /F1 12 Tf 72 720 Td (Page " +
                     std::to_string(k + 1) + ") Tj ET");
        w.obj(p + 2, "<< /Type /ExtGState /CA 1 /SMask " + std::to_string(p + 3) + " 0 R >>");
        w.obj(p + 3, "<< /Type /Mask /S /Luminosity >>");
    }
    return w.finish();
}

std::string bytes_doc(size_t mib) {
    std::string content;
    content.reserve(mib << 20);
    unsigned r = 1;
    while (content.size() < (mib << 19)) {
        r = r * 1103515245u + 12345u;
        content +=
            std::to_string(r % 600) + " " + std::to_string((r >> 8) % 800) + " m 10 10 l S\n";
    }
    std::string img(mib << 19, '\0');
    for (size_t i = 0; i < img.size(); i++) img[i] = (char)((i * 7919) >> 3);
    Writer w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /XObject << /Im 5 0 R >> >> >>");
    w.stream(4, fx::zlib_compress(content, 1), " /Filter /FlateDecode");
    w.stream(5, img,
             " /Type /XObject /Subtype /Image /Width 1024 /Height " +
                 std::to_string(img.size() / 1024) +
                 " /ColorSpace /DeviceGray /BitsPerComponent 8");
    return w.finish();
}

double time_convert(const std::string &pdf, const std::string &dir, size_t *out_bytes) {
    std::string in = dir + "/in.pdf", out = dir + "/out.pdf";
    FILE *f = fopen(in.c_str(), "wb");
    fwrite(pdf.data(), 1, pdf.size(), f);
    fclose(f);
    auto t0 = std::chrono::steady_clock::now();
    int ok = pdfa_convert_2b(in.c_str(), out.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
        fprintf(stderr, "conversion failed: %s\n", pdfa_last_error());
        exit(1);
    }
    *out_bytes = fx::read_file(out).size();
    unlink(in.c_str());
    unlink(out.c_str());
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
    long max_pages = argc > 1 ? atol(argv[1]) : 100000;
    std::string dir = fx::temp_dir();
    pdfa_init();
    printf("%10s %12s %12s %10s %14s\n", "pages", "input", "output", "ms", "us/page");
    for (long n = 12500; n <= max_pages; n *= 2) {
        std::string pdf = pages_doc(n);
        size_t out = 0;
        double best = 1e30;
        for (int rep = 0; rep < 3; rep++) {
            double ms = time_convert(pdf, dir, &out);
            if (ms < best) best = ms;
        }
        printf("%10ld %12zu %12zu %10.1f %14.2f\n", n, pdf.size(), out, best,
               best * 1000.0 / (double)n);
    }
    printf("\n%10s %12s %12s %10s %14s\n", "MiB", "input", "output", "ms", "ms/MiB(out)");
    for (size_t mib = 8; mib <= 64; mib *= 2) {
        std::string pdf = bytes_doc(mib);
        size_t out = 0;
        double best = 1e30;
        for (int rep = 0; rep < 3; rep++) {
            double ms = time_convert(pdf, dir, &out);
            if (ms < best) best = ms;
        }
        printf("%10zu %12zu %12zu %10.1f %14.2f\n", mib, pdf.size(), out, best,
               best / ((double)out / 1048576.0));
    }
    return 0;
}
