// Binary search over the library's sorted arrays.
#pragma once
#include <stdint.h>

// The first index i in [0, n) at which below(i) is false, or n: for an array
// sorted by key, below(i) says whether element i's key is below the one
// sought.
template <typename Below>
static inline int64_t first_not_below(int64_t n, Below below) {
    int64_t lo = 0, hi = n;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (below(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
