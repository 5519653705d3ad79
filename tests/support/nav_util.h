// Conversions that also tell what became of annotations and destinations,
// and reading back a page's annotations and the catalog of an output.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "reader/doc.h"
#include "support/fixture.h"
#include "support/writer_util.h"
#include "writer/convert.h"
#include "writer/nav/nav.h"

namespace nu {

struct Converted {
    int rc = 0;
    NavCounts counts{};
    std::string in, path;
    wu::OutFile f;
};

// Converts the bytes to the given part, keeping the output on disk; the
// output's structure and references are checked.
inline Converted convert(const std::string &name, const std::string &pdf, int level = 2) {
    Converted c;
    c.in = fx::write_temp(name + ".pdf", pdf);
    c.path = fx::temp_dir() + "/" + name + "-out" + std::to_string(level) + ".pdf";
    Doc doc;
    if (doc_load(c.in.c_str(), &doc) != 0) {
        ADD_FAILURE() << name << ": does not load";
        return c;
    }
    c.rc = pdfa_convert_core(&doc, c.path.c_str(), level, c.in.c_str(), &c.counts);
    doc_free(&doc);
    EXPECT_EQ(c.rc, 1) << name;
    if (c.rc) {
        c.f = wu::parse_out(fx::read_file(c.path));
        EXPECT_EQ(c.f.error, "") << name;
        EXPECT_EQ(wu::check_refs(c.f), "") << name;
        EXPECT_EQ(wu::unreferenced(c.f), "") << name;
    }
    return c;
}

// The object numbers an array entry "/Key [ ... ]" of text names.
inline std::vector<int64_t> array_refs(const std::string &text, const std::string &key) {
    size_t at = text.find("/" + key + " [");
    if (at == std::string::npos) return {};
    size_t end = text.find(']', at);
    return wu::refs(text.substr(at, end - at));
}

// The dictionaries of the annotations of output page i, in /Annots order.
inline std::vector<std::string> annots(const wu::OutFile &f, int i) {
    std::vector<std::string> out;
    for (int64_t n : array_refs(wu::dict(f, wu::page(f, (size_t)i)), "Annots"))
        out.push_back(wu::dict(f, n));
    return out;
}

inline bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The number of the object that "/Key N 0 R" in text names, -1 for none.
inline int64_t ref_of(const std::string &text, const std::string &key) {
    std::smatch m;
    std::regex re("/" + key + " ([0-9]+) 0 R");
    if (!std::regex_search(text, m, re)) return -1;
    return std::stoll(m[1]);
}

}  // namespace nu
