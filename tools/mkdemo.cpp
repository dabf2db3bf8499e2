// mkdemo FOLDER [--seed N] [--plants N] [--specimens N] [--older] [--codepage N]
//
// Writes the demo plant database into FOLDER (created when missing; a folder that holds a table of
// the catalog already is refused). The same options always give byte-identical files. --plants and
// --specimens ask for a larger database (for benchmarks); --older leaves out the newer structure;
// --codepage writes the tables in that code page (1252 unless given; 1250 for Central Europe).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "plantdata/demo.h"
#include "xbase/error.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: mkdemo FOLDER [--seed N] [--plants N] [--specimens N] [--older] [--codepage N]\n");
    return 2;
}

bool number(const char* text, unsigned long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return usage();
    plantdata::DemoOptions opt;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        unsigned long long n = 0;
        if (a == "--older") {
            opt.structure = plantdata::Structure::oldest();
            continue;
        }
        if ((a != "--seed" && a != "--plants" && a != "--specimens" && a != "--codepage") || i + 1 >= argc ||
            !number(argv[i + 1], n))
            return usage();
        ++i;
        if (a == "--seed") opt.seed = n;
        else if (a == "--plants") opt.plants = static_cast<size_t>(n);
        else if (a == "--codepage") opt.codePage = n > 65535 ? -1 : static_cast<int>(n);
        else opt.specimens = static_cast<size_t>(n);
    }
    try {
        plantdata::DemoSummary s = plantdata::makeDemoDatabase(argv[1], opt);
        std::printf("%s: %zu tables, %zu families, %zu genera, %zu species, %zu plants, %zu specimens, "
                    "%zu gardeners, %zu garden areas, %zu tasks, %zu events\n",
                    argv[1], s.files.size(), s.families, s.genera, s.species, s.plants, s.specimens,
                    s.gardeners, s.areas, s.tasks, s.events);
        return 0;
    } catch (const xb::Error& e) {
        std::fprintf(stderr, "mkdemo: Error %d: %s\n", e.number(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdemo: %s\n", e.what());
    }
    return 1;
}
