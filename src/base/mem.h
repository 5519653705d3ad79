// Scope guards for malloc'd blocks: the library allocates with malloc/realloc
// so that a failed allocation is a null pointer, never an exception.
#pragma once
#include <stdlib.h>

template <typename T>
struct FreeOnExit {
    T *&p;
    explicit FreeOnExit(T *&ptr) : p(ptr) {}
    ~FreeOnExit() {
        free(p);
        p = nullptr;
    }
    FreeOnExit(const FreeOnExit &) = delete;
    FreeOnExit &operator=(const FreeOnExit &) = delete;
};

// Doubling growth for the library's growable arrays: returns 1 when there is
// room for one more element, 0 (array unchanged) when growing failed.
template <typename T, typename N>
static inline int grow_for_one(T *&items, N count, N &cap, N first) {
    if (count < cap) return 1;
    N ncap = cap == 0 ? first : cap * 2;
    if (ncap <= cap) return 0;
    T *n = (T *)realloc(items, (size_t)ncap * sizeof(T));
    if (!n) return 0;
    items = n;
    cap = ncap;
    return 1;
}

// A finished array keeps only the elements it holds (an array of one
// element in a first block of 16 would keep fifteen empty ones). When
// shrinking fails, the array stays as it is.
template <typename T, typename N>
static inline void shrink_to_count(T *&items, N count, N &cap) {
    if (count >= cap) return;
    if (count == 0) {
        free(items);
        items = nullptr;
        cap = 0;
        return;
    }
    T *n = (T *)realloc(items, (size_t)count * sizeof(T));
    if (!n) return;
    items = n;
    cap = count;
}
