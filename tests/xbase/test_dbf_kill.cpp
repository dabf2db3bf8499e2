// Writers killed with SIGKILL at a random moment, for each kind of write (append, replace with a
// memo, delete and recall, reindex): the table opens, check reports what the kill left, reindex
// repairs it so that check and the independent reader agree, no counted record is torn and no
// record shows a memo of another version of its fields.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "cdx_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;
using cdxtest::joined;

namespace {

// Records: CODE (a candidate key), VER (how often written) and NOTE, whose text names both.
std::string noteFor(const std::string& code, int ver) {
    return "version " + std::to_string(ver) + " of " + code + std::string(static_cast<size_t>(ver % 7) * 40, '.');
}

std::vector<std::pair<int, Value>> row(const std::string& code, int ver) {
    return {{0, Value::str(code)}, {1, Value::number(ver)}, {2, Value::str(noteFor(code, ver))}};
}

fs::path makeTable(const fs::path& dir) {
    std::vector<TagSpec> tags{{"CODE", "CODE", "", false, false, true},
                              {"VER", "STR(VER,6)+CODE", "", true, false, false},
                              {"LIVE", "CODE", ".NOT.DELETED()", false, false, false}};
    CreateOptions opt;
    opt.tags = &tags;
    fs::path file = dir / "KILLED.DBF";
    auto t = DbfTable::create(file, {{"CODE", 'C', 8, 0}, {"VER", 'N', 6, 0}, {"NOTE", 'M', 4, 0}}, opt);
    for (int i = 1; i <= 300; ++i) t->append(row("k" + std::to_string(i), 0));
    return file;
}

// What every counted record must be, whatever moment the kill came at.
void expectWhole(DbfTable& t) {
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        RecordImage rec(t, r, t.readRecord(r));
        ASSERT_TRUE(rec.bytes()[0] == ' ' || rec.bytes()[0] == '*') << "record " << r << " is torn";
        std::string code = rec.value(0).text;
        while (!code.empty() && code.back() == ' ') code.pop_back();
        int ver = static_cast<int>(rec.value(1).num);
        ASSERT_EQ(rec.value(2).text, noteFor(code, ver)) << "record " << r << " shows the memo of another version";
    }
}

}  // namespace

TEST(DbfKill, EveryKindOfWriteKilledAtRandomLeavesATableThatReindexRepairs) {
    struct Kind {
        const char* name;
        std::function<void(DbfTable&, std::mt19937&, int)> write;  // the I-th write
    };
    const Kind kinds[] = {
        {"append", [](DbfTable& t, std::mt19937&, int i) { t.append(row("a" + std::to_string(i), 0)); }},
        {"replace with a memo",
         [](DbfTable& t, std::mt19937& rng, int) {
             uint32_t r = 1 + rng() % t.recordCount();
             RecordImage rec(t, r, t.readRecord(r));
             std::string code = rec.value(0).text;
             while (!code.empty() && code.back() == ' ') code.pop_back();
             t.put(r, row(code, static_cast<int>(rec.value(1).num) + 1));
         }},
        {"delete and recall",
         [](DbfTable& t, std::mt19937& rng, int) {
             uint32_t r = 1 + rng() % t.recordCount();
             t.setDeleted(r, !t.isDeleted(r));
         }},
        {"reindex", [](DbfTable& t, std::mt19937&, int) { t.reindex(); }},
    };
    std::mt19937 rng(20261227);
    for (const Kind& k : kinds) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(k.name) + " run " + std::to_string(run));
            TempDir dir;
            fs::path file = makeTable(dir.path);
            unsigned seed = rng();
            pid_t pid = ::fork();
            if (pid == 0) {
                std::mt19937 own(seed);
                auto t = DbfTable::openFile(file);
                for (int i = 1;; ++i) k.write(*t, own, i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(40 + rng() % 160));
            ::kill(pid, SIGKILL);
            int st = 0;
            ::waitpid(pid, &st, 0);
            ASSERT_TRUE(WIFSIGNALED(st)) << "the writer ended by itself";

            auto t = DbfTable::openFile(file);
            expectWhole(*t);
            std::vector<std::string> problems = t->check();
            // What a kill may leave: a record past the count, keys of the write under way.
            for (const auto& p : problems)
                EXPECT_TRUE(p.find("past its") != std::string::npos || p.rfind("Tag ", 0) == 0) << p;
            t->reindex();
            EXPECT_EQ(t->check(), std::vector<std::string>{}) << "before the repair:\n" << joined(problems);
            expectWhole(*t);
            EXPECT_EQ(compareWithReaders({file}, "dbfread"), "");
            EXPECT_FALSE(fs::exists(dir / "KILLED.CDX.new"));
        }
    }
}
