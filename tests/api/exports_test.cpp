// The shared library's interface: exactly the seven entry points are
// exported, and the public header compiles as C and as C++.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/fixture.h"

TEST(Exports, ExactlyTheSevenEntryPoints) {
    if (!fx::have_tool("nm")) GTEST_SKIP() << "nm not installed";
    std::string out;
    ASSERT_EQ(fx::run(std::string("nm -D --defined-only '") + PDFA_LIBRARY_PATH + "'", &out), 0);
    // Lines are "ADDRESS TYPE NAME"; symbols of type A are version nodes.
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string addr, type, name;
    while (lines >> addr >> type >> name)
        if (type != "A") names.insert(name);
    std::set<std::string> want = {"pdfa_init",       "pdfa_cleanup",    "pdfa_last_error",
                                  "pdfa_convert_1b", "pdfa_convert_2b", "pdfa_check",
                                  "pdfa_report"};
    EXPECT_EQ(names, want) << out;
}

TEST(Exports, HeaderCompilesAsCAndCxx) {
    std::string header = std::string(PDFA_SOURCE_DIR) + "/include/pdfa.h";
    std::string out;
    if (!fx::have_tool("cc") || !fx::have_tool("c++")) GTEST_SKIP() << "cc or c++ not installed";
    EXPECT_EQ(fx::run("cc -fsyntax-only -std=c99 -Wall -Wextra -pedantic -Werror -x c '" + header +
                          "' 2>&1",
                      &out),
              0)
        << out;
    EXPECT_EQ(fx::run("c++ -fsyntax-only -std=c++11 -Wall -Wextra -pedantic -Werror -x c++ '" +
                          header + "' 2>&1",
                      &out),
              0)
        << out;
    // A C program that calls every entry point links against the library.
    std::string src = fx::write_temp(
        "host.c",
        "#include \"pdfa.h\"\n#include <stdio.h>\n"
        "int main(void) {\n"
        "    int ok = pdfa_init() == 1;\n"
        "    ok = ok && pdfa_check(NULL) == 0 && pdfa_last_error()[0] == 'N';\n"
        "    ok = ok && pdfa_convert_1b(NULL, NULL) == 0 && pdfa_convert_2b(NULL, NULL) == 0;\n"
        "    ok = ok && pdfa_report(NULL)[0] == '{';\n"
        "    pdfa_cleanup();\n"
        "    ok = ok && pdfa_last_error()[0] == 0;\n"
        "    puts(ok ? \"ok\" : \"bad\");\n"
        "    return !ok;\n}\n");
    std::string exe = fx::temp_dir() + "/host";
    // The C compiler of the build: a sanitized library needs the runtimes of
    // the compiler that built it, loaded by the program.
    std::string lib = PDFA_LIBRARY_PATH;
    std::string libdir = lib.substr(0, lib.rfind('/'));
    ASSERT_EQ(fx::run(std::string("'") + PDFA_C_COMPILER + "' -std=c99 -I'" + PDFA_SOURCE_DIR +
                          "/include' '" + src + "' '" + lib + "' -Wl,-rpath,'" + libdir + "' -o '" +
                          exe + "' " + PDFA_HOST_FLAGS + " 2>&1",
                      &out),
              0)
        << out;
    EXPECT_EQ(fx::run("'" + exe + "'", &out), 0);
    EXPECT_EQ(out, "ok\n");
}
