// The words pdftotext reads from a file, each with its box: where text
// stands in an input and in its output.
#pragma once
#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace wd {

struct Word {
    std::string text;
    double x0, x1, y0;
};

inline std::vector<Word> words(const std::string &path) {
    std::string out;
    fx::run("pdftotext -q -bbox '" + path + "' -", &out);
    std::vector<Word> w;
    std::regex re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
        "yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
         ++it)
        w.push_back({(*it)[4], std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2])});
    return w;
}

}  // namespace wd
