// The subcommands of the pdfa program.
#pragma once
#include <stdio.h>

namespace cli {

void usage(FILE *to);
int cmd_convert(int argc, char **argv);
// check (is_report false) and report.
int cmd_files(int argc, char **argv, bool is_report);
// SIGINT, SIGTERM, SIGHUP and SIGPIPE: spool files are removed, and a
// supervisor stops its workers first; then the program ends by the signal.
void catch_signals();

}  // namespace cli
