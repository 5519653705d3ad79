// The one failure channel of the library: a process-wide sentence.
#pragma once

extern char g_err[1024];

// Replaces the last-error text; longer messages are cut to 1,023 bytes.
void set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void clear_error(void);
