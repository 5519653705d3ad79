// Renders of a page with pdftoppm, compared pixel by pixel.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace ru {

// A greyscale rendering: width, height and one byte per pixel.
struct Gray {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    unsigned char at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// Page `page` of the file at `dpi`, as a viewer shows it (the crop box),
// without anti-aliasing; empty when pdftoppm fails.
inline Gray render(const std::string &pdf, int dpi = 36, int page = 1) {
    Gray g;
    std::string base = pdf + "-r";
    std::string out;
    if (fx::run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                    std::to_string(page) + " -cropbox -gray -aa no -aaVector no -singlefile '" +
                    pdf + "' '" + base + "' 2>&1",
                &out) != 0)
        return g;
    std::string pgm = fx::read_file(base + ".pgm");
    unlink((base + ".pgm").c_str());
    int maxv = 0, used = 0;
    if (sscanf(pgm.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxv, &used) != 3 || maxv != 255) {
        g.w = g.h = 0;
        return g;
    }
    size_t at = (size_t)used + 1;
    if (pgm.size() < at + (size_t)g.w * g.h) {
        g.w = g.h = 0;
        return g;
    }
    g.px.assign(pgm.begin() + (long)at, pgm.begin() + (long)(at + (size_t)g.w * g.h));
    return g;
}

// Pixels that differ by more than a grey step of 24, and dark pixels of a.
struct Diff {
    long differ = 0, dark = 0;
};
inline Diff compare(const Gray &a, const Gray &b) {
    Diff d;
    for (size_t k = 0; k < a.px.size() && k < b.px.size(); k++) {
        d.differ += std::abs((int)a.px[k] - (int)b.px[k]) > 24;
        d.dark += a.px[k] < 128;
    }
    return d;
}

}  // namespace ru
