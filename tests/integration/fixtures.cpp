// Writes the integration's fixture inputs into a directory: small PDFs with
// text in simple standard-encoded fonts (literal strings, TJ arrays, hex
// strings), device RGB colours and an inline image. Their conversions must
// keep every word and pass a PDF/A validator without any error.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/fixture.h"

namespace {

void save(const std::string &dir, const char *name, const std::string &bytes) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// One page: literal, TJ array and hex string in Helvetica (WinAnsi), an RGB
// fill and stroke, and an inline RGB image whose data holds delimiters.
std::string text_page() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.obj(4,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
          "/Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
    std::string image;
    for (int i = 0; i < 4; i++) image += std::string("(<[", 3);
    b.stream(5,
             "0.9 0.2 0.1 rg 0.1 0.3 0.8 RG 4 w 72 600 220 60 re B\n"
             "0 0 0 rg BT /F1 18 Tf 72 720 Td (Hello, archive world.) Tj\n"
             "0 -24 Td [(Kerned ) -120 (words ) 80 (in an array)] TJ\n"
             "0 -24 Td <48657820737472696E67732061726520746578742C20746F6F2E> Tj\n"
             "0 -24 Td (Caf\351 cr\350me br\373l\351e \\(WinAnsi\\)) Tj ET\n"
             "q 40 0 0 40 400 400 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " +
                 image + "\nEI Q\n");
    return b.finish(1);
}

// Three pages under an intermediate Pages node that holds the MediaBox,
// fonts Times-Roman (WinAnsi) and Courier (MacRoman), a rotated page, a
// Flate-compressed content stream and a content array.
std::string pages_doc() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>");
    b.obj(3,
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 "
          "/MediaBox [0 0 595 842] /Resources << /Font << /T 10 0 R /C 11 0 R >> >> >>");
    b.obj(4, "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>");
    b.obj(5, "<< /Type /Page /Parent 3 0 R /Rotate 90 /Contents [8 0 R 9 0 R] >>");
    b.obj(6,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] "
          "/Resources << /Font << /T 10 0 R >> >> /Contents 12 0 R >>");
    b.flate_stream(7,
                   "BT /T 16 Tf 60 760 Td (First page, set in Times.) Tj "
                   "0 -20 Td [(A) 120 (V) 120 (A) -500 (kerning)] TJ ET");
    b.stream(8, "BT /C 12 Tf 60 700 Td (Second page: Courier,) Tj");
    b.stream(9, "0 -16 Td (rotated a quarter turn.) Tj ET");
    b.obj(10,
          "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    b.obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /MacRomanEncoding >>");
    b.stream(12,
             "0.2 0.6 0.2 rg 20 20 360 260 re f 1 1 1 rg "
             "BT /T 20 Tf 40 150 Td (Third page, small and green.) Tj ET");
    return b.finish(1, "/Info << /Title (Fixture pages) /Producer (fixture builder) >>");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    save(dir, "fixture-text.pdf", text_page());
    save(dir, "fixture-pages.pdf", pages_doc());
    save(
        dir, "fixture-simple.pdf",
        fx::simple_doc(2, "BT /F1 12 Tf 72 720 Td (Hello) Tj 0 -14 Td [(simple ) 50 (doc)] TJ ET"));
    return 0;
}
