// Encrypted inputs. Files that qpdf encrypts with the empty user password
// (RC4 of 40 and 128 bits, also through crypt filters, AES-128, AES-256 of
// revisions 5 and 6, AES-128 and AES-256 with the metadata left clear; objects in
// object streams) convert in both parts to
// the same page content as the plain file they were made from, and their
// report still says they are encrypted. Files that need a password, whose
// key does not open them, or whose ciphertext is cut short fail cleanly.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pdfa.h"
#include "reader/doc.h"
#include "reader/stream.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

// A page of text in a standard font with an annotation, an information
// dictionary and an XMP packet: strings in dictionaries, in content and in
// metadata, and streams of each kind the handler treats apart.
std::string plain_source() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.obj(4,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] "
          "/Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
    b.flate_stream(5,
                   "0.2 0.4 0.8 rg 72 600 200 50 re f\n"
                   "BT /F1 14 Tf 72 720 Td (Hello \\(encrypted\\) World) Tj 0 -20 Td "
                   "[(Ke) 80 (rning)] TJ 0 -20 Td <48657820737472696E67> Tj ET\n",
                   // A string in a stream's dictionary, decrypted beside its data.
                   "/Note (in the dictionary)");
    b.obj(6,
          "<< /Type /Annot /Subtype /Link /Rect [72 500 92 520] /Border [0 0 0] /F 4 "
          "/Contents (A note) /Dest [4 0 R /Fit] >>");
    b.stream(
        7,
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"
        "<?xpacket end='w'?>",
        "/Type /Metadata /Subtype /XML");
    b.obj(8, "<< /Title (Encrypted input) /Author (Q. Tester) >>");
    return b.finish(1, "/Info 8 0 R");
}

struct Files {
    std::string plain;  // qpdf's plain rewrite, with object streams
    std::string dir;
};

const Files &files() {
    static Files f = [] {
        Files r;
        r.dir = fx::temp_dir();
        std::string src = fx::write_temp("enc-source.pdf", plain_source());
        r.plain = r.dir + "/enc-plain.pdf";
        fx::run("qpdf --object-streams=generate '" + src + "' '" + r.plain + "'");
        return r;
    }();
    return f;
}

// The encrypted copy of the plain file that qpdf makes with these options
// (with object streams unless objstm says otherwise).
std::string encrypted(const std::string &name, const std::string &options,
                      const std::string &objstm = "generate") {
    std::string out = files().dir + "/enc-" + name + ".pdf";
    fx::run("qpdf --allow-weak-crypto --object-streams=" + objstm + " --encrypt " + options +
            " -- '" + files().plain + "' '" + out + "'");
    return out;
}

// The decoded data of every stream of a file but its XMP packet (which
// names the input), in index order; or of its XMP packets alone.
std::vector<std::string> decoded_streams(const std::string &path, bool xmp = false) {
    std::vector<std::string> out;
    Doc doc;
    if (doc_load(path.c_str(), &doc) == 0) {
        Buf scratch;
        buf_init(&scratch);
        for (int32_t i = 0; i < doc.objs.count; i++) {
            const ObjEntry *e = &doc.objs.items[i];
            if (!e->has_stream) continue;
            std::string dict((const char *)doc.data + e->dict_start,
                             (size_t)(e->stream_kw - e->dict_start));
            if ((dict.find("/Metadata") != std::string::npos) != xmp) continue;
            // The object streams and the cross-reference stream of a part 2
            // output hold its dictionaries, not content.
            if (dict.find("/Type /ObjStm") != std::string::npos ||
                dict.find("/Type /XRef") != std::string::npos)
                continue;
            int64_t n = 0;
            const unsigned char *p = decoded_stream(e, doc.data, doc.len, &scratch, &n);
            out.push_back(p ? std::string((const char *)p, (size_t)n) : "(unreadable)");
        }
        buf_free(&scratch);
    }
    doc_free(&doc);
    return out;
}

struct Variant {
    const char *name, *options;
};
const Variant kOpenable[] = {
    {"rc4-40", "'' owner 40"},
    {"rc4-128", "'' owner 128 --use-aes=n"},
    {"aes-128", "'' owner 128 --use-aes=y"},
    {"aes-256", "'' owner 256"},
    {"aes-256-r5", "'' owner 256 --force-R5"},
    {"rc4-128-crypt-filters", "'' owner 128 --use-aes=n --force-V4"},
    {"aes-128-clear-metadata", "'' owner 128 --use-aes=y --cleartext-metadata"},
    {"aes-256-clear-metadata", "'' owner 256 --cleartext-metadata"},
};

TEST(Encrypted, ConvertsAsItsPlainOriginal) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    for (int part = 1; part <= 2; part++) {
        std::string want_out = files().dir + "/plain-" + std::to_string(part) + ".pdf";
        auto convert = part == 1 ? pdfa_convert_1b : pdfa_convert_2b;
        ASSERT_EQ(convert(files().plain.c_str(), want_out.c_str()), 1) << pdfa_last_error();
        std::vector<std::string> want = decoded_streams(want_out);
        ASSERT_FALSE(want.empty());
        for (const Variant &v : kOpenable) {
            std::string in = encrypted(v.name, v.options);
            std::string report = pdfa_report(in.c_str());
            EXPECT_NE(report.find("\"encrypted\": true,\n  \"password_needed\": false,"),
                      std::string::npos)
                << v.name << report;
            // The XMP packet reads as clear text, decrypted or left clear.
            if (part == 1) {
                std::vector<std::string> xmp = decoded_streams(in, true);
                ASSERT_EQ(xmp.size(), 1u) << v.name;
                EXPECT_NE(xmp[0].find("id='W5M0MpCehiHzreSzNTczkc9d'"), std::string::npos)
                    << v.name;
            }
            std::string out = files().dir + "/out-" + v.name + "-" + std::to_string(part) + ".pdf";
            ASSERT_EQ(convert(in.c_str(), out.c_str()), 1) << v.name << ": " << pdfa_last_error();
            EXPECT_EQ(decoded_streams(out), want) << v.name << " part " << part;
            // Part 2 writes the annotation in an object stream.
            std::string text = wu::parse_out(fx::read_file(out)).bytes;
            EXPECT_EQ(text.find("/Encrypt"), std::string::npos) << v.name;
            // The annotation's string, decrypted.
            EXPECT_NE(text.find("/Contents (A note)"), std::string::npos) << v.name;
            if (part == 1 && fx::have_preflight()) {
                std::string log;
                fx::preflight_a1b(out, &log);
                EXPECT_NE(log.find("is a valid PDF/A-1b file"), std::string::npos) << v.name << log;
            }
        }
    }
}

// The file with [at, at + n) replaced by what, the last "startxref" moved
// with the bytes after the edit, and tail appended.
std::string edit(const std::string &file, size_t at, size_t n, const std::string &what,
                 const std::string &tail = "") {
    size_t sx = file.rfind("startxref");
    if (sx == std::string::npos || at + n > sx) return file;
    long moved = std::stol(file.substr(sx + 10)) + (long)what.size() - (long)n;
    return file.substr(0, at) + what + file.substr(at + n, sx + 10 - at - n) +
        std::to_string(moved) + "\n%%EOF\n" + tail;
}

// Hand edits of qpdf's AES-128 file. A stream whose /Length is a reference
// (as pdfTeX writes them): the clear text gets a direct one that fits the
// decrypted data. Strings under the /Identity crypt filter: they are taken
// as they are (here the ciphertext), while streams are still decrypted.
TEST(Encrypted, IndirectLengthsAndIdentityStrings) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::string want_out = files().dir + "/plain-edits.pdf";
    ASSERT_EQ(pdfa_convert_2b(files().plain.c_str(), want_out.c_str()), 1);
    std::vector<std::string> want = decoded_streams(want_out);
    std::string aes = fx::read_file(encrypted("aes-128", "'' owner 128 --use-aes=y"));

    std::smatch m;
    ASSERT_TRUE(std::regex_search(aes, m, std::regex("/Length (\\d+)")));
    std::string ref = "/Length 999 0 R";
    std::string in = fx::write_temp("enc-ref-length.pdf",
                                    edit(aes, (size_t)m.position(0), (size_t)m.length(0), ref,
                                         "999 0 obj\n" + m[1].str() + "\nendobj\n"));
    Doc doc;
    ASSERT_EQ(doc_load(in.c_str(), &doc), 0);
    std::string clear((const char *)doc.data, (size_t)doc.len);
    doc_free(&doc);
    EXPECT_EQ(clear.find(ref), std::string::npos);
    EXPECT_NE(clear.find("999 0 obj"), std::string::npos);
    std::string out = files().dir + "/out-ref-length.pdf";
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1) << pdfa_last_error();
    EXPECT_EQ(decoded_streams(out), want);

    // Without object streams, so that the annotation's string is one of
    // its own.
    std::string flat =
        fx::read_file(encrypted("aes-128-flat", "'' owner 128 --use-aes=y", "disable"));
    std::string flat_out = files().dir + "/out-flat.pdf";
    std::string flat_in = files().dir + "/enc-aes-128-flat.pdf";
    ASSERT_EQ(pdfa_convert_2b(flat_in.c_str(), flat_out.c_str()), 1) << pdfa_last_error();
    // Decrypted strings are written in hexadecimal.
    EXPECT_NE(wu::parse_out(fx::read_file(flat_out)).bytes.find("/Contents <41206E6F7465>"),
              std::string::npos);
    size_t strf = flat.find("/StrF /StdCF");
    ASSERT_NE(strf, std::string::npos);
    in = fx::write_temp("enc-identity-strings.pdf", edit(flat, strf, 12, "/StrF /Identity"));
    out = files().dir + "/out-identity-strings.pdf";
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1) << pdfa_last_error();
    EXPECT_EQ(decoded_streams(out), want);
    EXPECT_EQ(wu::parse_out(fx::read_file(out)).bytes.find("/Contents <41206E6F7465>"),
              std::string::npos);
}

// A stream whose chain starts with the /Crypt filter under /Identity holds
// clear data: it is not decrypted, and the filter leaves the chain. Here
// the page content of qpdf's AES-128 file (without object streams) is put
// back in clear under that filter.
TEST(Encrypted, IdentityCryptFilterOfAStream) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::string want_out = files().dir + "/plain-crypt-filter.pdf";
    ASSERT_EQ(pdfa_convert_2b(files().plain.c_str(), want_out.c_str()), 1);
    std::string plain_flat = files().dir + "/plain-flat.pdf";
    fx::run("qpdf --object-streams=disable '" + files().plain + "' '" + plain_flat + "'");
    std::string clear = fx::read_file(plain_flat);
    std::string aes =
        fx::read_file(encrypted("aes-128-flat", "'' owner 128 --use-aes=y", "disable"));
    // The content stream: the one whose dictionary has the /Note string.
    size_t note = clear.find("/Note");
    ASSERT_NE(note, std::string::npos);
    size_t head = clear.rfind(" 0 obj", note);
    head = clear.rfind('\n', head) + 1;
    std::string header = clear.substr(head, clear.find("obj", head) + 3 - head);
    std::string object = clear.substr(head, clear.find("endobj", note) - head);
    size_t filter = object.find("/Filter /FlateDecode");
    ASSERT_NE(filter, std::string::npos);
    object.replace(filter, 20,
                   "/Filter [/Crypt /FlateDecode] /DecodeParms [<< /Type "
                   "/CryptFilterDecodeParms /Name /Identity >> null]");
    size_t at = aes.find("\n" + header);
    ASSERT_NE(at, std::string::npos) << header;
    at++;
    size_t end = aes.find("endobj", at);
    std::string in = fx::write_temp("enc-crypt-filter.pdf", edit(aes, at, end - at, object));
    std::string out = files().dir + "/out-crypt-filter.pdf";
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1) << pdfa_last_error();
    EXPECT_EQ(decoded_streams(out), decoded_streams(want_out));
}

// The independent part 2 checker, where it is installed.
TEST(Encrypted, OutputsPassThePart2Checker) {
    const char *checker = "/work/shared/pdfa-check/pdfa2check.py";
    if (!fx::have_tool("qpdf") || !fx::file_exists(checker)) GTEST_SKIP() << "no checker";
    for (const Variant &v : kOpenable) {
        std::string in = encrypted(v.name, v.options);
        std::string out = files().dir + "/check-" + v.name + ".pdf";
        ASSERT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1) << v.name;
        std::string log;
        EXPECT_EQ(fx::run(std::string("/usr/bin/python3 ") + checker + " --part 2 --no-extra '" +
                              out + "' 2>&1",
                          &log),
                  0)
            << v.name << log;
    }
}

// A file refused as encrypted: the design's message, and no output.
void expect_refused(const std::string &in, const std::string &what) {
    std::string out = files().dir + "/refused-" + what + ".pdf";
    EXPECT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 0) << what;
    EXPECT_EQ(std::string(pdfa_last_error()), "encrypted PDFs are not supported: " + in) << what;
    EXPECT_FALSE(fx::file_exists(out)) << what;
}

TEST(Encrypted, PasswordsAndWrongKeysAreRefused) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    struct Case {
        const char *name, *options;
    } cases[] = {
        {"user-password-aes-256", "secret owner 256"},
        {"user-password-rc4-128", "secret owner 128 --use-aes=n"},
    };
    for (const Case &c : cases) {
        std::string in = encrypted(c.name, c.options);
        expect_refused(in, c.name);
        std::string report = pdfa_report(in.c_str());
        EXPECT_NE(report.find("\"password_needed\": true,"), std::string::npos) << report;
    }
    // Another /P gives revisions 2 to 4 another key, which /U then rejects;
    // another /U hash rejects the empty password of revision 6.
    std::string rc4 = fx::read_file(encrypted("rc4-128", "'' owner 128 --use-aes=n"));
    std::string p = std::regex_replace(rc4, std::regex("/P -(\\d)"), "/P -9$1",
                                       std::regex_constants::format_first_only);
    p = std::regex_replace(p, std::regex("/Length (\\d+) /O"), "/Length $1/O",
                           std::regex_constants::format_first_only);
    ASSERT_NE(p, rc4);
    expect_refused(fx::write_temp("enc-wrong-p.pdf", p), "another /P");
    // Revision 6: a /U hash and a /Perms that both reject the empty
    // password; a /Perms alone that does not check (which only spares the
    // hash of /U when it does: the file opens); and another /UE, which the
    // hash of /U accepts but which gives a key that decrypts nothing
    // readable.
    std::string aes = fx::read_file(encrypted("aes-256", "'' owner 256"));
    auto flip_hex = [](std::string t, const std::string &key) {
        size_t at = t.find(key + " <");
        if (at != std::string::npos) {
            char &c = t[at + key.size() + 2];
            c = c == '0' ? '1' : '0';
        }
        return t;
    };
    expect_refused(fx::write_temp("enc-wrong-u.pdf", flip_hex(flip_hex(aes, "/U"), "/Perms")),
                   "another /U");
    std::string perms = fx::write_temp("enc-wrong-perms.pdf", flip_hex(aes, "/Perms"));
    std::string out = files().dir + "/perms.pdf";
    EXPECT_EQ(pdfa_convert_2b(perms.c_str(), out.c_str()), 1) << pdfa_last_error();
    std::string ue = fx::write_temp("enc-wrong-ue.pdf", flip_hex(aes, "/UE"));
    out = files().dir + "/ue.pdf";
    EXPECT_EQ(pdfa_convert_2b(ue.c_str(), out.c_str()), 0);
    EXPECT_STRNE(pdfa_last_error(), "");
    EXPECT_FALSE(fx::file_exists(out));
    // Another security handler, and an unknown revision.
    std::string other =
        std::regex_replace(aes, std::regex("/Filter /Standard"), "/Filter /Strange");
    ASSERT_NE(other, aes);
    expect_refused(fx::write_temp("enc-handler.pdf", other), "another handler");
    std::string r7 = std::regex_replace(aes, std::regex("/R 6"), "/R 7");
    ASSERT_NE(r7, aes);
    expect_refused(fx::write_temp("enc-r7.pdf", r7), "revision 7");
}

// The command line names the reason when it is a password; the library's
// message is the same for every encryption it cannot read.
TEST(Encrypted, CommandLineSaysAPasswordIsNeeded) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::string pw = encrypted("password", "secret owner 256");
    std::string aes = fx::read_file(encrypted("aes-256", "'' owner 256"));
    std::string other = fx::write_temp(
        "enc-cli-handler.pdf",
        std::regex_replace(aes, std::regex("/Filter /Standard"), "/Filter /Strange"));
    std::string out = files().dir + "/cli-out.pdf", err_file = files().dir + "/cli.err";
    struct Row {
        std::string in, err;
    } rows[] = {
        {pw, "pdfa: " + pw + ": encrypted PDFs are not supported (a password is needed)\n"},
        {other, "pdfa: " + other + ": encrypted PDFs are not supported\n"},
    };
    for (const Row &r : rows) {
        // convert, check and report: each says why on standard error.
        for (std::string cmd : {"convert '" + r.in + "' '" + out + "'", "check '" + r.in + "'",
                                "report '" + r.in + "'"}) {
            int rc = fx::run(std::string("'") + PDFA_CLI_PATH + "' " + cmd + " >/dev/null 2>'" +
                             err_file + "'");
            EXPECT_NE(rc, 0) << cmd;
            EXPECT_EQ(fx::read_file(err_file), r.err) << cmd;
            EXPECT_FALSE(fx::file_exists(out));
        }
    }
}

// Ciphertext cut short: a stream (the object stream, the page content, the
// XMP packet) loses its last bytes, so that its AES data is no whole number
// of blocks, or shorter than its IV. The load and the conversion end without
// a fault, and what converts reads back.
TEST(Encrypted, TruncatedCiphertextFailsCleanly) {
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::string aes = fx::read_file(encrypted("aes-128", "'' owner 128 --use-aes=y"));
    int converted = 0, failed = 0;
    for (size_t s = aes.find("stream\n"); s != std::string::npos; s = aes.find("stream\n", s + 1)) {
        size_t data = s + 7, end = aes.find("endstream", data);
        if (s >= 3 && aes.compare(s - 3, 3, "end") == 0) continue;
        ASSERT_NE(end, std::string::npos);
        for (size_t keep : {40u, 20u, 8u, 0u}) {
            if (data + keep >= end) continue;
            std::string cut = aes.substr(0, data + keep) + "\n" + aes.substr(end);
            std::string in = fx::write_temp("enc-cut.pdf", cut);
            std::string out = files().dir + "/cut.pdf";
            if (pdfa_convert_2b(in.c_str(), out.c_str()) == 1) {
                converted++;
                Doc doc;
                EXPECT_EQ(doc_load(out.c_str(), &doc), 0) << keep;
                doc_free(&doc);
            } else {
                failed++;
                EXPECT_STRNE(pdfa_last_error(), "") << keep;
            }
        }
    }
    // The catalog sits in the object stream: cutting it fails the load.
    EXPECT_GT(failed, 0);
    EXPECT_GT(converted, 0);
}

}  // namespace
