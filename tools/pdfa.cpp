// pdfa: command-line host of the quorvine-pdfa library.
#include <stdio.h>
#include <string.h>

#include "pdfa.h"

static void usage(FILE *to) {
    fprintf(to,
            "usage: pdfa check FILE\n"
            "       pdfa report FILE\n"
            "       pdfa convert [--part 1|2] INPUT OUTPUT\n"
            "\n"
            "  check    print the PDF/A part (1, 2 or 3) that FILE claims, 0 for none\n"
            "  report   print a JSON description of FILE\n"
            "  convert  write INPUT as a PDF/A-1b (--part 1) or PDF/A-2b (--part 2,\n"
            "           the default) file to OUTPUT\n"
            "\n"
            "On failure the reason is printed on standard error and the exit status is 1\n"
            "(for report: when FILE could not be loaded; the report is printed anyway).\n"
            "Wrong usage exits with status 2.\n");
}

static int fail(void) {
    const char *e = pdfa_last_error();
    fprintf(stderr, "pdfa: %s\n", *e ? e : "failed");
    return 1;
}

int main(int argc, char **argv) {
    if (argc >= 2 &&
        (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help"))) {
        usage(stdout);
        return 0;
    }
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    pdfa_init();
    const char *cmd = argv[1];
    if (!strcmp(cmd, "check") && argc == 3) {
        pdfa_cleanup();
        int part = pdfa_check(argv[2]);
        printf("%d\n", part);
        if (part == 0 && *pdfa_last_error()) return fail();
        return 0;
    }
    if (!strcmp(cmd, "report") && argc == 3) {
        // The report is printed whatever happened; a file that could not be
        // loaded also fails the command. Only a failed load sets the message.
        pdfa_cleanup();
        fputs(pdfa_report(argv[2]), stdout);
        if (*pdfa_last_error()) return fail();
        return 0;
    }
    if (!strcmp(cmd, "convert")) {
        int part = 2, i = 2;
        if (i < argc && !strcmp(argv[i], "--part")) {
            if (i + 1 >= argc || (strcmp(argv[i + 1], "1") && strcmp(argv[i + 1], "2"))) {
                fprintf(stderr, "pdfa: --part takes 1 or 2\n");
                return 2;
            }
            part = argv[i + 1][0] - '0';
            i += 2;
        }
        if (argc - i != 2) {
            usage(stderr);
            return 2;
        }
        int ok = part == 1 ? pdfa_convert_1b(argv[i], argv[i + 1])
                           : pdfa_convert_2b(argv[i], argv[i + 1]);
        return ok ? 0 : fail();
    }
    usage(stderr);
    return 2;
}
