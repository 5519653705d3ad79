// Test fixtures: small PDFs built in memory with computed offsets, and
// scratch files on disk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fx {

// Builds a PDF file object by object. Offsets of every object are recorded so
// that finish() can write an exact classic cross-reference table.
class PdfBuilder {
public:
    explicit PdfBuilder(const std::string &version = "1.4");

    // "num 0 obj\n<body>\nendobj\n"
    PdfBuilder &obj(int64_t num, const std::string &body);
    // A stream object: "<< /Length n <dict_extra> >>\nstream\n<data>\nendstream".
    PdfBuilder &stream(int64_t num, const std::string &data, const std::string &dict_extra = "");
    // A stream whose data is compressed with zlib and marked /FlateDecode.
    PdfBuilder &flate_stream(int64_t num, const std::string &data,
                             const std::string &dict_extra = "");
    // Bytes written as they are (junk, comments, hand-made objects).
    PdfBuilder &raw(const std::string &bytes);

    // Offset of the header of object num as last written (-1 if never).
    int64_t offset_of(int64_t num) const;
    size_t size() const { return out_.size(); }
    const std::string &bytes() const { return out_; }

    // Appends "xref", a classic table covering 0..max, a trailer with /Size,
    // /Root and the extra entries, "startxref" and "%%EOF".
    std::string finish(int64_t root = 1, const std::string &trailer_extra = "");
    // Appends an incremental-update section for the objects written since the
    // previous finish(), with /Prev naming the previous table.
    std::string finish_update(int64_t root = 1, const std::string &trailer_extra = "");
    // Without any cross-reference data.
    std::string finish_bare() const { return out_; }

private:
    std::string out_;
    std::vector<std::pair<int64_t, int64_t>> offsets_;  // (num, offset), in write order
    size_t section_begin_ = 0;  // index into offsets_ where the current section starts
    int64_t last_xref_ = -1;
};

// A document of n pages, each with its own content stream and a Helvetica
// font resource /F1: catalog 1, pages 2, font 3, page k at 4 + 2k, content at 5 + 2k.
std::string simple_doc(int pages = 1,
                       const std::string &content = "BT /F1 12 Tf 72 720 Td (Hello) Tj ET");

// Pages of line drawings, about 60 KB of content each (compressed), whose
// output runs to megabytes; with broken_last the last page's /Contents
// names nothing.
std::string drawing_doc(int pages, bool broken_last = false);

// One page that shows "Hello World" (and "He" from a literal string) in a
// composite font /C without its program: /ArialMT, Identity-H, advances of
// its own in /W and /DW, a /ToUnicode that also maps code <1000> to U+65E5
// (a CJK character); with cjk the page shows that code too.
std::string composite_doc(bool cjk = false);

// zlib compression (the reference implementation) for fixtures.
std::string zlib_compress(const std::string &data, int level = 6);
std::string zlib_uncompress(const std::string &data);
// An object's text "N 0 obj\n<< ... >>\nstream\n...\nendstream\nendobj\n" whose
// dictionary says " /Filter /FlateDecode" (once) and /Length: the same text
// with that entry taken out, the data decoded and /Length saying its size;
// "<bad /Length>" when /Length does not give the stored data's size. Any
// other text is returned as it is.
std::string decoded_object(const std::string &obj);

// A fresh directory under the system temp dir, removed at process exit.
std::string temp_dir();
// Writes bytes to a file in temp_dir() and returns its path.
std::string write_temp(const std::string &name, const std::string &bytes);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
// Runs a shell command; returns its exit status and collects stdout.
int run(const std::string &cmd, std::string *out = nullptr);
bool have_tool(const std::string &name);
// PDFBox Preflight from Debian's libpdfbox2-java: whether it can run here, and
// its PDF/A-1b check of a file (exit status; stdout and stderr in *out).
bool have_preflight();
int preflight_a1b(const std::string &path, std::string *out);

}  // namespace fx
