// The subcommands of the pdfa program.
#pragma once
#include <stdio.h>

namespace cli {

void usage(FILE *to);
int cmd_convert(int argc, char **argv);
// check (is_report false) and report.
int cmd_files(int argc, char **argv, bool is_report);
// SIGINT, SIGTERM and SIGHUP: spool files are removed, and a supervisor
// stops its workers first.
void catch_signals();

}  // namespace cli
