// Helpers for reader tests: load PDF bytes through doc_load, or run single
// loader passes over bytes held in memory.
#pragma once
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/error.h"
#include "reader/doc.h"
#include "reader/passes.h"
#include "support/fixture.h"

namespace rx {

// doc_load over bytes written to a scratch file; the Doc is freed on scope exit.
struct Loaded {
    Doc doc;
    int rc;
    std::string path;
    std::string err;
    explicit Loaded(const std::string &bytes) {
        static int n = 0;
        path = fx::write_temp("load" + std::to_string(n++) + ".pdf", bytes);
        rc = doc_load(path.c_str(), &doc);
        err = g_err;
    }
    ~Loaded() { doc_free(&doc); }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
};

// A Doc whose data is a copy of the bytes, as doc_load leaves it before the
// passes run.
struct MemDoc {
    Doc doc;
    explicit MemDoc(const std::string &bytes) {
        memset(&doc, 0, sizeof doc);
        doc.root = -1;
        doc.catalog = -1;
        doc.len = (int64_t)bytes.size();
        doc.data = (unsigned char *)malloc(bytes.size() ? bytes.size() : 1);
        memcpy(doc.data, bytes.data(), bytes.size());
    }
    // Scan, extents and filter: the working list before object streams.
    MemDoc &scan() {
        objscan_scan(&doc);
        objscan_extents(&doc);
        objscan_filter(&doc);
        return *this;
    }
    // Everything up to the final index.
    MemDoc &index() {
        scan();
        objstm_expand(&doc);
        objscan_final_index(&doc);
        return *this;
    }
    const ObjEntry *find(int64_t num) const { return doc_find(&doc, num); }
    // Count of working/final entries with that number.
    int count(int64_t num) const {
        int c = 0;
        for (int32_t i = 0; i < doc.objs.count; i++) c += doc.objs.items[i].num == num;
        return c;
    }
    std::string bytes_of(const ObjEntry *e) const {
        if (e->in_objstm) return std::string((const char *)e->data, (size_t)e->len);
        return std::string((const char *)doc.data + e->start,
                           (size_t)((e->endobj > 0 ? e->endobj + 6 : doc.len) - e->start));
    }
    std::string stream_data(const ObjEntry *e) const {
        return std::string((const char *)doc.data + e->data_start,
                           (size_t)(e->data_end - e->data_start));
    }
    ~MemDoc() { doc_free(&doc); }
    MemDoc(const MemDoc &) = delete;
    MemDoc &operator=(const MemDoc &) = delete;
};

}  // namespace rx
