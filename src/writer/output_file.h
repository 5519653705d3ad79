// Putting the finished output on disk without ever leaving a partial file.
#pragma once
#include <stdint.h>

// Writes len bytes to path. A regular file (or a path that does not exist
// yet) is replaced atomically: the bytes go to a new file in the same
// directory, which is renamed onto the path only after the write and the
// close succeeded; on failure it is removed and the path is untouched. A
// symbolic link is written through (its target is replaced). A path that
// exists and is not a regular file (a FIFO, a terminal, /dev/stdout) is
// written directly. 0, or -1 with "cannot write %s", "short write to %s" or
// "close error on %s" set (the path as given).
int write_output_file(const char *path, const unsigned char *data, uint64_t len);
