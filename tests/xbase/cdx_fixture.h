// Helpers of the compound index tests: walking tags, the order a tag must have over the records,
// and the independent reader of index files (cdx_reference.py).
#pragma once
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbf_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

namespace cdxtest {

using namespace dbftest;

inline std::vector<xb::KeyEntry> walk(xb::IndexTag& t) {
    std::vector<xb::KeyEntry> out;
    for (auto e = t.first(); e; e = t.next(*e)) {
        out.push_back(*e);
        if (out.size() > 10'000'000) break;
    }
    return out;
}

inline std::vector<xb::KeyEntry> walkBack(xb::IndexTag& t) {
    std::vector<xb::KeyEntry> out;
    for (auto e = t.last(); e; e = t.prev(*e)) {
        out.push_back(*e);
        if (out.size() > 10'000'000) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Comparable forms of entries (key, record); an absent entry is ("<none>", 0).
using Pair = std::pair<std::string, uint32_t>;
inline Pair pr(const xb::KeyEntry& e) { return {e.key, e.recno}; }
inline Pair pr(const std::optional<xb::KeyEntry>& e) { return e ? pr(*e) : Pair{"<none>", 0}; }
inline std::vector<Pair> pr(const std::vector<xb::KeyEntry>& v) {
    std::vector<Pair> out;
    for (const auto& e : v) out.push_back(pr(e));
    return out;
}

// Tag order of ENTRIES: ascending (key, record), read backwards for a descending tag; a unique
// tag keeps one entry per key (the lowest record's).
inline std::vector<xb::KeyEntry> tagOrder(std::vector<xb::KeyEntry> v, bool descending, bool unique) {
    std::sort(v.begin(), v.end(), [](const xb::KeyEntry& a, const xb::KeyEntry& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    if (unique)
        v.erase(std::unique(v.begin(), v.end(), [](const xb::KeyEntry& a, const xb::KeyEntry& b) { return a.key == b.key; }),
                v.end());
    if (descending) std::reverse(v.begin(), v.end());
    return v;
}

// The order TAG must have over the table's records, by its expression.
inline std::vector<xb::KeyEntry> expectedOrder(xb::Table& t, xb::IndexTag& tag) {
    std::vector<xb::KeyEntry> v;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        xb::RecordImage img(t, r, t.readRecord(r));
        if (auto k = tag.keyFor(img)) v.push_back({*k, r});
    }
    return tagOrder(std::move(v), tag.info().spec.descending, tag.info().spec.unique);
}

inline std::string hexStripped(std::string_view key, char pad) {
    while (!key.empty() && key.back() == pad) key.remove_suffix(1);
    std::string out;
    char buf[4];
    for (unsigned char c : key) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

struct RefTag {
    int keyLength = 0, options = 0;
    bool descending = false;
    std::vector<std::pair<std::string, uint32_t>> entries;  // stored order: (hex key without pad, record)
};

struct RefResult {
    int status = -1;
    std::map<std::string, RefTag> tags;
    std::vector<std::string> problems;
    std::string raw;
};

// Reads FILE with the independent reader; BINARY names the tags with numeric or date keys.
inline RefResult readReference(const fs::path& file, const std::vector<std::string>& binary = {}) {
    std::vector<std::string> argv{PYTHON3, std::string(TESTS_SRC_DIR) + "/xbase/cdx_reference.py", file.string()};
    if (!binary.empty()) {
        std::string list;
        for (const auto& b : binary) list += (list.empty() ? "" : ",") + b;
        argv.push_back("--binary");
        argv.push_back(list);
    }
    RunResult r = run(argv);
    RefResult out;
    out.status = r.status;
    out.raw = r.out + r.err;
    std::istringstream in(r.out);
    std::string line;
    RefTag* cur = nullptr;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string what;
        ls >> what;
        if (what == "tag") {
            std::string name;
            RefTag t;
            ls >> name >> t.keyLength >> t.options >> t.descending;
            cur = &(out.tags[name] = t);
        } else if (what == "entry" && cur) {
            std::string hex;
            uint32_t rec = 0;
            ls >> hex >> rec;
            cur->entries.emplace_back(hex == "-" ? "" : hex, rec);
        } else if (what == "problem") {
            out.problems.push_back(line.substr(8));
        }
    }
    if (!r.err.empty()) out.problems.push_back(r.err);
    return out;
}

// The engine's entries of TAG in stored order, as the reference reader gives them.
inline std::vector<std::pair<std::string, uint32_t>> storedEntries(xb::IndexTag& tag) {
    char pad = tag.info().keyType == 'N' || tag.info().keyType == 'D' ? '\0' : ' ';
    std::vector<xb::KeyEntry> v = walk(tag);
    std::sort(v.begin(), v.end(), [](const xb::KeyEntry& a, const xb::KeyEntry& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& e : v) out.emplace_back(hexStripped(e.key, pad), e.recno);
    return out;
}

inline std::vector<std::string> binaryTags(const xb::Table& t) {
    std::vector<std::string> out;
    for (const auto& tag : t.tags())
        if (tag->info().keyType == 'N' || tag->info().keyType == 'D') out.push_back(tag->name());
    return out;
}

inline std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

}  // namespace cdxtest
