// The exported entry points: argument checks, the load frame and the rules of
// the last-error text.
#include <gtest/gtest.h>

#include <string>

#include "api/util.h"
#include "pdfa.h"
#include "support/fixture.h"

namespace {
// Read during static initialisation, before any test calls the library.
const std::string g_error_at_start = pdfa_last_error();

// Copies the text at once, so a result stays valid whatever later calls do to the library's
// message.
std::string err() { return pdfa_last_error(); }
}  // namespace

// Compares the copy taken at start-up, because tests that ran earlier in the same process may have
// left a message behind.
TEST(EntryPoints, NoMessageBeforeAnyCall) { EXPECT_EQ(g_error_at_start, ""); }

TEST(EntryPoints, InitAndCleanupClearTheMessage) {
    // Three calls of pdfa_init with no cleanup between them: a repeated call must succeed and
    // clear as the first does.
    for (int i = 0; i < 3; i++) {
        pdfa_check(nullptr);
        // Makes sure there is a message to clear; without it the check after pdfa_init could pass
        // for nothing.
        ASSERT_NE(err(), "");
        EXPECT_EQ(pdfa_init(), 1);
        EXPECT_EQ(err(), "");
    }
    pdfa_check(nullptr);
    pdfa_cleanup();
    EXPECT_EQ(err(), "");
    // With no message the result is an empty string, not null. Hosts may use it unchecked, as
    // err() does when it builds a std::string.
    EXPECT_NE(pdfa_last_error(), nullptr);
}

TEST(EntryPoints, NullPathsTouchNoFile) {
    std::string in = fx::write_temp("null-in.pdf", fx::simple_doc());
    std::string out = fx::temp_dir() + "/null-out.pdf";
    struct Row {
        const char *what;
        int (*call)(const char *, const char *);
        const char *a, *b;
    } rows[] = {
        {"1b null input", pdfa_convert_1b, nullptr, out.c_str()},
        {"1b null output", pdfa_convert_1b, in.c_str(), nullptr},
        {"2b null input", pdfa_convert_2b, nullptr, out.c_str()},
        {"2b null output", pdfa_convert_2b, in.c_str(), nullptr},
        {"2b both null", pdfa_convert_2b, nullptr, nullptr},
    };
    for (const Row &r : rows) {
        // All rows expect the same text, so the previous row's message must go first, or a call
        // that set none would still pass.
        pdfa_cleanup();
        EXPECT_EQ(r.call(r.a, r.b), 0) << r.what;
        EXPECT_EQ(err(), "NULL path argument") << r.what;
        // The rows with a null input do pass a usable output path: a converter that opened its
        // output before checking both arguments would leave a file here.
        EXPECT_FALSE(fx::file_exists(out)) << r.what;
    }
    pdfa_cleanup();
    EXPECT_EQ(pdfa_check(nullptr), 0);
    EXPECT_EQ(err(), "NULL path argument");
}

TEST(EntryPoints, LoaderMessagesReachTheHost) {
    // Nothing is cleared between the cases below, so each failure must also replace the message of
    // the one before.
    std::string missing = fx::temp_dir() + "/no-such-file.pdf";
    EXPECT_EQ(pdfa_check(missing.c_str()), 0);
    EXPECT_EQ(err(), "cannot open " + missing);

    std::string empty = fx::write_temp("empty.pdf", "");
    EXPECT_EQ(pdfa_check(empty.c_str()), 0);
    EXPECT_EQ(err(), "empty input file: " + empty);

    std::string text = fx::write_temp("text.pdf", "just some words, no objects\n");
    EXPECT_EQ(pdfa_check(text.c_str()), 0);
    // The three escaped bytes are the UTF-8 form of the dash in the message.
    EXPECT_EQ(err(), "no PDF objects found \xE2\x80\x94 not a PDF: " + text);

    std::string enc = fx::write_temp("enc.pdf", apitest::encrypted_doc());
    EXPECT_EQ(pdfa_check(enc.c_str()), 0);
    EXPECT_EQ(err(), "encrypted PDFs are not supported: " + enc);

    // The message is cut to 1,023 bytes, whatever the path's length.
    std::string long_path = fx::temp_dir() + "/" + std::string(2000, 'p');
    // The full message would have at least 12 + 1 + 2000 = 2013 bytes ("cannot open ", the slash
    // and the name), so it is cut well inside the path.
    EXPECT_EQ(pdfa_check(long_path.c_str()), 0);
    EXPECT_EQ(err().size(), 1023u);
    EXPECT_EQ(err(), ("cannot open " + long_path).substr(0, 1023));
}

TEST(EntryPoints, FailedLoadLeavesAnExistingOutputUntouched) {
    // Known contents show both a deleted and a truncated output: the input has to load before the
    // output is opened for writing.
    std::string out = fx::write_temp("keep.pdf", "previous contents");
    std::string missing = fx::temp_dir() + "/missing-input.pdf";
    EXPECT_EQ(pdfa_convert_1b(missing.c_str(), out.c_str()), 0);
    EXPECT_EQ(err(), "cannot open " + missing);
    EXPECT_EQ(fx::read_file(out), "previous contents");
}

TEST(EntryPoints, CheckOfAnOrdinaryFileKeepsThePreviousMessage) {
    std::string plain = fx::write_temp("plain.pdf", fx::simple_doc(2));
    pdfa_check(nullptr);
    // A result of 0 means either a failed load or a file that claims no part, and in the second
    // case the message is left alone. To tell them apart a host clears the message first, as the
    // second half does: 0 with an empty message is then a file that was read.
    EXPECT_EQ(pdfa_check(plain.c_str()), 0);
    EXPECT_EQ(err(), "NULL path argument");
    pdfa_cleanup();
    EXPECT_EQ(pdfa_check(plain.c_str()), 0);
    EXPECT_EQ(err(), "");
}

// These need the converter.
TEST(EntryPoints, ConvertedFilesClaimTheirPart) {
    std::string in = fx::write_temp("conv-in.pdf", apitest::text_doc());
    std::string out1 = fx::temp_dir() + "/conv-1b.pdf";
    std::string out2 = fx::temp_dir() + "/conv-2b.pdf";
    // Fatal on failure, since everything below reads these two files.
    ASSERT_EQ(pdfa_convert_1b(in.c_str(), out1.c_str()), 1) << err();
    ASSERT_EQ(pdfa_convert_2b(in.c_str(), out2.c_str()), 1) << err();

    pdfa_check(nullptr);  // a message that a returned part must clear
    EXPECT_EQ(pdfa_check(out2.c_str()), 2);
    EXPECT_EQ(err(), "");
    pdfa_check(nullptr);
    EXPECT_EQ(pdfa_check(out1.c_str()), 1);
    EXPECT_EQ(err(), "");

    // A converted file converts again, to the other part.
    std::string again = fx::temp_dir() + "/conv-again.pdf";
    ASSERT_EQ(pdfa_convert_2b(out1.c_str(), again.c_str()), 1) << err();
    EXPECT_EQ(pdfa_check(again.c_str()), 2);

    // A part 2 file whose packet is stored plainly (what a failed compression
    // leaves) is read as part 2 too: the part 1 file with its one digit
    // changed has exactly that form, at the same offsets.
    std::string bytes = fx::read_file(out1);
    size_t at = bytes.find("pdfaid:part=\"1\"");
    ASSERT_NE(at, std::string::npos);
    // The packet was found as plain text, so its dictionary must not name a compression filter, or
    // a reader would try to inflate it.
    EXPECT_EQ(bytes.find("/FlateDecode >>\nstream\n<?xpacket"), std::string::npos);
    // Offset 13 is the digit: "pdfaid:part" takes 0 to 10, the equals sign 11 and the opening
    // quote 12. Replacing one byte by one keeps the stream's length true as well.
    bytes[at + 13] = '2';
    std::string plain2 = fx::write_temp("conv-plain-2b.pdf", bytes);
    EXPECT_EQ(pdfa_check(plain2.c_str()), 2);
}

TEST(EntryPoints, SuccessAfterFailureClearsTheMessage) {
    std::string in = fx::write_temp("after-fail.pdf", fx::simple_doc());
    std::string out = fx::temp_dir() + "/after-fail-out.pdf";
    std::string missing = fx::temp_dir() + "/nothing-here.pdf";
    EXPECT_EQ(pdfa_convert_2b(missing.c_str(), out.c_str()), 0);
    EXPECT_NE(err(), "");
    // A conversion that succeeds clears the old message by itself, unlike a check that returns 0.
    EXPECT_EQ(pdfa_convert_2b(in.c_str(), out.c_str()), 1);
    EXPECT_EQ(err(), "");
}
