#include "support/fixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fx {

PdfBuilder::PdfBuilder(const std::string &version) {
    out_ = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
}

PdfBuilder &PdfBuilder::obj(int64_t num, const std::string &body) {
    offsets_.emplace_back(num, (int64_t)out_.size());
    out_ += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    return *this;
}

PdfBuilder &PdfBuilder::stream(int64_t num, const std::string &data,
                               const std::string &dict_extra) {
    std::string dict = "<< /Length " + std::to_string(data.size());
    if (!dict_extra.empty()) dict += " " + dict_extra;
    dict += " >>\nstream\n" + data + "\nendstream";
    return obj(num, dict);
}

PdfBuilder &PdfBuilder::flate_stream(int64_t num, const std::string &data,
                                     const std::string &dict_extra) {
    std::string extra = "/Filter /FlateDecode";
    if (!dict_extra.empty()) extra += " " + dict_extra;
    return stream(num, zlib_compress(data), extra);
}

PdfBuilder &PdfBuilder::raw(const std::string &bytes) {
    out_ += bytes;
    return *this;
}

int64_t PdfBuilder::offset_of(int64_t num) const {
    int64_t off = -1;
    for (auto &p : offsets_)
        if (p.first == num) off = p.second;
    return off;
}

static std::string xref_entry(int64_t off) {
    char line[32];
    snprintf(line, sizeof line, "%010lld 00000 n \n", (long long)off);
    return line;
}

std::string PdfBuilder::finish(int64_t root, const std::string &trailer_extra) {
    int64_t max = 0;
    for (auto &p : offsets_) max = std::max(max, p.first);
    int64_t xref = (int64_t)out_.size();
    out_ += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f \n";
    for (int64_t n = 1; n <= max; n++) {
        int64_t off = offset_of(n);
        out_ += off >= 0 ? xref_entry(off) : std::string("0000000000 65535 f \n");
    }
    out_ +=
        "trailer\n<< /Size " + std::to_string(max + 1) + " /Root " + std::to_string(root) + " 0 R";
    if (!trailer_extra.empty()) out_ += " " + trailer_extra;
    out_ += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    section_begin_ = offsets_.size();
    last_xref_ = xref;
    return out_;
}

std::string PdfBuilder::finish_update(int64_t root, const std::string &trailer_extra) {
    int64_t max = 0;
    for (auto &p : offsets_) max = std::max(max, p.first);
    int64_t xref = (int64_t)out_.size();
    out_ += "xref\n";
    for (size_t i = section_begin_; i < offsets_.size(); i++)
        out_ += std::to_string(offsets_[i].first) + " 1\n" + xref_entry(offsets_[i].second);
    out_ +=
        "trailer\n<< /Size " + std::to_string(max + 1) + " /Root " + std::to_string(root) + " 0 R";
    if (last_xref_ >= 0) out_ += " /Prev " + std::to_string(last_xref_);
    if (!trailer_extra.empty()) out_ += " " + trailer_extra;
    out_ += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    section_begin_ = offsets_.size();
    last_xref_ = xref;
    return out_;
}

std::string simple_doc(int pages, const std::string &content) {
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 0; k < pages; k++) kids += (k ? " " : "") + std::to_string(4 + 2 * k) + " 0 R";
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int k = 0; k < pages; k++) {
        b.obj(4 + 2 * k,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 "
              "R >> >> /Contents " +
                  std::to_string(5 + 2 * k) + " 0 R >>");
        b.stream(5 + 2 * k, content);
    }
    return b.finish(1);
}

std::string drawing_doc(int pages, bool broken_last) {
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; i++) kids += std::to_string(3 + 2 * i) + " 0 R ";
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; i++) {
        std::string content;
        for (int k = 0; content.size() < 60000; k++)
            content += std::to_string(i) + " " + std::to_string(k) + " m 10 10 l S\n";
        bool last = i == pages - 1;
        b.obj(3 + 2 * i,
              "<< /Type /Page /Parent 2 0 R /Contents " +
                  (broken_last && last ? std::string("/Nothing") : std::to_string(4 + 2 * i) + " 0 R") +
                  " >>");
        b.flate_stream(4 + 2 * i, content);
    }
    return b.finish();
}

std::string composite_doc(bool cjk) {
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << "
          "/Font << /C 5 0 R >> >> >>");
    b.stream(
        4,
        std::string("BT /C 12 Tf 40 200 Td <002B0048004F004F0052> Tj [<0003> -250 "
                    "<003A00520055004F0047>] TJ ET\nBT /C 10 Tf 40 150 Td (\\000+\\000H) Tj ET\n") +
            (cjk ? "BT /C 12 Tf 40 100 Td <1000> Tj ET\n" : ""));
    b.obj(5,
          "<< /Type /Font /Subtype /Type0 /BaseFont /ArialMT /Encoding /Identity-H "
          "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>");
    b.obj(6,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ArialMT /CIDSystemInfo << /Registry "
          "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 "
          "/W [43 [700] 72 79 520 82 [540] 58 [900]] >>");
    b.obj(7,
          "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1040] "
          "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>");
    b.stream(8,
             "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
             "9 beginbfchar\n<0003> <0020>\n<002B> <0048>\n<0048> <0065>\n<004F> <006C>\n"
             "<0052> <006F>\n<003A> <0057>\n<0055> <0072>\n<0047> <0064>\n<1000> <65E5>\n"
             "endbfchar\nendcmap\nCMapName currentdict /CMapResource defineresource pop end end\n");
    return b.finish();
}

std::string zlib_compress(const std::string &data, int level) {
    uLongf cap = compressBound(data.size());
    std::string out(cap, '\0');
    if (compress2((Bytef *)out.data(), &cap, (const Bytef *)data.data(), data.size(), level) !=
        Z_OK)
        abort();
    out.resize(cap);
    return out;
}

std::string decoded_object(const std::string &obj) {
    size_t f = obj.find("/Filter /FlateDecode ");
    size_t s = obj.find(">>\nstream\n");
    size_t e = obj.rfind("\nendstream\nendobj\n");
    size_t l = obj.find("/Length ");
    if (f == std::string::npos || s == std::string::npos || e == std::string::npos ||
        l == std::string::npos || f > s || l > s || e < s + 10)
        return obj;
    std::string data = obj.substr(s + 10, e - s - 10);
    size_t digits = l + 8;
    while (digits < s && obj[digits] >= '0' && obj[digits] <= '9') digits++;
    if (obj.substr(l + 8, digits - l - 8) != std::to_string(data.size())) return "<bad /Length>";
    std::string plain = zlib_uncompress(data);
    std::string dict = obj.substr(0, l + 8) + std::to_string(plain.size()) + obj.substr(digits, s - digits);
    size_t ff = dict.find("/Filter /FlateDecode ");
    dict.erase(ff, 21);
    return dict + ">>\nstream\n" + plain + obj.substr(e);
}

std::string zlib_uncompress(const std::string &data) {
    z_stream s{};
    inflateInit(&s);
    std::string out;
    char chunk[65536];
    s.next_in = (Bytef *)data.data();
    s.avail_in = data.size();
    int rc;
    do {
        s.next_out = (Bytef *)chunk;
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - s.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&s);
    if (rc != Z_STREAM_END) return std::string("<zlib error>");
    return out;
}

static std::string g_temp;

static void remove_temp() {
    if (!g_temp.empty()) {
        std::string cmd = "rm -rf '" + g_temp + "'";
        if (system(cmd.c_str())) {
        }
    }
}

std::string temp_dir() {
    if (g_temp.empty()) {
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pdfa-test-XXXXXX";
        char *d = mkdtemp(tmpl.data());
        if (!d) abort();
        g_temp = d;
        atexit(remove_temp);
    }
    return g_temp;
}

std::string write_temp(const std::string &name, const std::string &bytes) {
    std::string path = temp_dir() + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
    return path;
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int run(const std::string &cmd, std::string *out) {
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    std::string acc;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) acc.append(buf, n);
    int st = pclose(p);
    if (out) *out = acc;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Where the whole suite runs (scripts/test.sh sets PDFA_REQUIRE_TOOLS), a
// test that needs a missing tool fails: a skip there would hide that the
// test never ran.
static bool missing_tool(const std::string &name) {
    const char *required = getenv("PDFA_REQUIRE_TOOLS");
    if (required && *required && strcmp(required, "0") != 0) {
        fprintf(stderr, "%s is not installed and PDFA_REQUIRE_TOOLS is set (scripts/packages.sh)\n",
                name.c_str());
        exit(1);
    }
    return false;
}

bool have_tool(const std::string &name) {
    return run("command -v " + name + " >/dev/null 2>&1") == 0 || missing_tool(name);
}

bool have_preflight() {
    return have_tool("java") &&
        (file_exists("/usr/share/java/preflight.jar") || missing_tool("PDFBox Preflight"));
}

int preflight_a1b(const std::string &path, std::string *out) {
    const char *jars =
        "/usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar:"
        "/usr/share/java/xmpbox.jar:/usr/share/java/commons-logging.jar:"
        "/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar";
    return run(std::string("java -cp ") + jars + " org.apache.pdfbox.preflight.Validator_A1b " +
                   path + " 2>&1",
               out);
}

}  // namespace fx
