// pdfa check and pdfa report: the PDF/A part (1, 2 or 3) a file claims,
// and its description.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "pdfa.h"

namespace cli {

namespace {

// Standard input in place of "-"; false with the message printed.
bool input_path(const std::string &arg, std::string *path) {
    if (arg != "-") {
        *path = arg;
        return true;
    }
    std::string err;
    if (!spool_stdin(path, &err)) {
        fprintf(stderr, "pdfa: %s\n", err.c_str());
        return false;
    }
    return true;
}

// Runs one(shown name, path) for every file, with standard input in place
// of "-" and the error text cleared first; returns how many files could not
// be read. Only a file that cannot be read leaves a message: one that
// claims no PDF/A part, or whose report was made, clears it or leaves it empty.
template <class One>
size_t each_file(const std::vector<std::string> &files, One one) {
    size_t unreadable = 0;
    for (const std::string &f : files) {
        std::string path;
        if (!input_path(f, &path)) {
            unreadable++;
            continue;
        }
        pdfa_cleanup();
        errno = 0;
        one(f, path);
        int saved_errno = errno;
        fflush(stdout);
        if (*pdfa_last_error()) {
            LibraryPaths paths{f, path, "", "", ""};
            std::string e = library_error(pdfa_last_error(), paths, saved_errno);
            fprintf(stderr, "pdfa: %s\n", with_password_hint(e, path).c_str());
            unreadable++;
        }
    }
    return unreadable;
}

// 0 when every file claims a PDF/A part, 1 when one claims none, 2 when one
// cannot be read: a script can ask "is this PDF/A?".
int cmd_check(const std::vector<std::string> &files) {
    bool none = false;
    size_t unreadable = each_file(files, [&](const std::string &f, const std::string &path) {
        int part = pdfa_check(path.c_str());
        none |= part == 0;
        if (files.size() > 1) {
            printf("%s: %d\n", f.c_str(), part);
        } else {
            printf("%d\n", part);
        }
    });
    return unreadable ? 2 : none ? 1 : 0;
}

// The report is printed whatever happened; a file that could not be loaded
// also fails the command.
int cmd_report(const std::vector<std::string> &files, bool json) {
    return each_file(files, [&](const std::string &, const std::string &path) {
        std::string text = unspool(pdfa_report(path.c_str()));
        if (json) text = json_one_line(text.c_str()) + "\n";
        fputs(text.c_str(), stdout);
    });
}

}  // namespace

// check and report: FILE... with no options but --json for report.
int cmd_files(int argc, char **argv, bool is_report) {
    std::vector<std::string> files;
    bool json = false, options = true;
    int stdin_uses = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            usage(stdout);
            return 0;
        } else if (options && is_report && a == "--json") {
            json = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "pdfa: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            stdin_uses += a == "-";
            files.push_back(a);
        }
    }
    if (files.empty()) {
        fprintf(stderr, "pdfa: %s needs a FILE\n", is_report ? "report" : "check");
        usage(stderr);
        return 2;
    }
    if (stdin_uses > 1) {
        fprintf(stderr, "pdfa: standard input (-) can be read only once\n");
        usage(stderr);
        return 2;
    }
    pdfa_init();
    if (stdin_uses) catch_signals();
    int rc = is_report ? (cmd_report(files, json) ? 1 : 0) : cmd_check(files);
    spool_cleanup();
    return rc;
}

}  // namespace cli
