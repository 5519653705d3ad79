// The texts that pdfa makes itself: JSON strings of arbitrary file names,
// reports on one line, and the progress line.
#include <gtest/gtest.h>

#include "cli.h"

TEST(CliText, JsonStringsStayValidForAnyBytes) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"plain/a.pdf", "\"plain/a.pdf\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"tab\tnew\nline\x01\x7f", "\"tab\\tnew\\nline\\u0001\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84\""},
        // Latin-1 file names, overlong forms, surrogates, cut sequences and
        // bytes past U+10FFFF are not UTF-8: each bad byte is one U+FFFD.
        {"caf\xe9.pdf", "\"caf\\ufffd.pdf\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"end\xe2\x82", "\"end\\ufffd\\ufffd\""},
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Row &r : rows) EXPECT_EQ(cli::json_string(r.in), r.out) << r.in;
}

TEST(CliText, ReportOnOneLineKeepsStrings) {
    const char *doc =
        "{\n  \"file\": \"a  b,\\\" c:\",\n  \"features\": {\n    \"x\": true\n  }\n}\n";
    EXPECT_EQ(cli::json_one_line(doc), "{\"file\": \"a  b,\\\" c:\", \"features\": {\"x\": true}}");
}

TEST(CliText, ProgressLine) {
    cli::Progress p;
    p.start = 100;
    p.total = 10;
    p.done = 4;
    p.failed = 1;
    p.total_bytes = 40000000;
    p.done_bytes = 10000000;
    // 10 MB in 5 s: 2 MB/s, and 30 MB to go take 15 s more.
    EXPECT_EQ(cli::progress_text(p, 105, false),
              "pdfa: 4/10 files, 1 failed, 2.0 MB/s, 0:05 elapsed, ETA 0:15");
    EXPECT_EQ(cli::progress_text(p, 105, true),
              "pdfa: 4/10 files, 1 failed, 2.0 MB/s, 0:05 elapsed");
    // No sizes known (pipes): by files. Long runs show hours.
    p.total_bytes = p.done_bytes = 0;
    EXPECT_EQ(cli::progress_text(p, 100 + 3725, false),
              "pdfa: 4/10 files, 1 failed, 0.0 MB/s, 1:02:05 elapsed, ETA 1:33:08");
    // Nothing done yet: no estimate.
    p.done = 0;
    EXPECT_EQ(cli::progress_text(p, 100.2, false),
              "pdfa: 0/10 files, 1 failed, 0.0 MB/s, 0:00 elapsed, ETA --:--");
}
