// Keyed search on an in-memory order: seeks per second over 100,000 keys.
#include <chrono>
#include <cstdio>
#include <random>

#include "xbase/workarea.h"

using namespace xb;

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int seeks = argc > 2 ? std::atoi(argv[2]) : 500000;
    Workspace ws;
    WorkArea& wa = ws.createCursor("wfbench", {{"GENUSCD", 'N', 10, 0}, {"SPECIESCD", 'N', 10, 0}, {"NAME", 'C', 30, 0}});
    // Ten species per genus make each code pair unique: record index 57 gets genus 5 and species
    // 7, and no other index gives that pair.
    for (int i = 0; i < records; ++i) {
        wa.append({{"GENUSCD", Value::number(i / 10)}, {"SPECIESCD", Value::number(i % 10)},
                   {"NAME", Value::str("Name " + std::to_string(i * 7919 % records))}});
    }
    // The clock starts once the records are in, so the build time covers indexing a full table and
    // none of the appends.
    auto t0 = std::chrono::steady_clock::now();
    wa.indexOn({"gcxsc", "STR(GENUSCD,10)+STR(SPECIESCD,10)"});
    auto t1 = std::chrono::steady_clock::now();
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, records - 1);
    char key[32];
    int hits = 0;
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < seeks; ++i) {
        int r = pick(rng);
        // Must match the index expression byte for byte: two numbers, each right-aligned in ten
        // columns. For r = 57 that is nine blanks and 5, then nine blanks and 7. The 20 characters
        // and the terminator fit the buffer. This formatting is part of the measured time.
        std::snprintf(key, sizeof key, "%10d%10d", r / 10, r % 10);
        hits += wa.seek(Value::str(key)) ? 1 : 0;
    }
    auto t3 = std::chrono::steady_clock::now();
    double build = std::chrono::duration<double>(t1 - t0).count();
    double secs = std::chrono::duration<double>(t3 - t2).count();
    std::printf("memorder_build_100k %.3f s\n", build);
    std::printf("memorder_seeks_per_second %.0f seeks/s\n", seeks / secs);
    std::printf("memorder_seek_hits %d of %d\n", hits, seeks);
    // Each key sought comes from an existing record, so a single miss fails the run.
    return hits == seeks ? 0 : 1;
}
