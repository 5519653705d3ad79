// Loading a large document: 100,000 pages, each with a content stream whose
// /Length is an indirect object (about 300,000 objects in all), under a
// two-level page tree. Prints the best and median time of doc_load.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "reader/doc.h"
#include "support/fixture.h"

// Objects numbered 1..n written in any order, with an exact xref table.
struct Writer {
    std::string out = "%PDF-1.4\n";
    std::vector<int64_t> off;
    void obj(int64_t num, const std::string &body) {
        if ((int64_t)off.size() <= num) off.resize((size_t)num + 1, -1);
        off[(size_t)num] = (int64_t)out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    std::string finish() {
        int64_t x = (int64_t)out.size();
        out += "xref\n0 " + std::to_string(off.size()) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t n = 1; n < off.size(); n++) {
            snprintf(line, sizeof line, "%010lld 00000 n \n", (long long)(off[n] < 0 ? 0 : off[n]));
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(off.size()) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(x) + "\n%%EOF\n";
        return out;
    }
};

int main(int argc, char **argv) {
    const int pages = argc > 1 ? atoi(argv[1]) : 100000;
    const int fanout = 100;
    const int nodes = (pages + fanout - 1) / fanout;
    // 1 catalog, 2 root, 3..nodes+2 intermediate nodes, then per page:
    // page P, content P+1, length P+2.
    const int64_t first_page = nodes + 3;
    Writer b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int n = 0; n < nodes; n++) kids += std::to_string(3 + n) + " 0 R ";
    b.obj(2,
          "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
              " /MediaBox [0 0 612 792] >>");
    for (int n = 0; n < nodes; n++) {
        std::string k;
        int count = 0;
        for (int p = n * fanout; p < std::min(pages, (n + 1) * fanout); p++, count++)
            k += std::to_string(first_page + 3 * p) + " 0 R ";
        b.obj(3 + n,
              "<< /Type /Pages /Parent 2 0 R /Kids [" + k + "] /Count " + std::to_string(count) +
                  " >>");
    }
    for (int p = 0; p < pages; p++) {
        int64_t num = first_page + 3 * p;
        std::string content = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + ") Tj ET";
        b.obj(num,
              "<< /Type /Page /Parent " + std::to_string(3 + p / fanout) +
                  " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                  "/BaseFont /Helvetica >> >> >> /Contents " +
                  std::to_string(num + 1) + " 0 R >>");
        b.obj(num + 1,
              "<< /Length " + std::to_string(num + 2) + " 0 R >>\nstream\n" + content +
                  "\nendstream");
        b.obj(num + 2, std::to_string(content.size()));
    }
    std::string path = fx::write_temp("load_bench.pdf", b.finish());
    printf("file: %zu bytes, %d pages, %lld objects\n", b.out.size(), pages,
           (long long)(first_page - 1 + 3LL * pages));

    std::vector<double> ms;
    for (int run = 0; run < 7; run++) {
        Doc doc;
        auto t0 = std::chrono::steady_clock::now();
        int rc = doc_load(path.c_str(), &doc);
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0 || doc.pages.count != pages) {
            fprintf(stderr, "load failed: rc %d, %d pages\n", rc, doc.pages.count);
            return 1;
        }
        if (run == 0)
            printf("indexed objects: %d, max_num %lld\n", doc.objs.count, (long long)doc.max_num);
        doc_free(&doc);
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    printf("doc_load: best %.1f ms, median %.1f ms (7 runs)\n", ms[0], ms[ms.size() / 2]);
    return 0;
}
