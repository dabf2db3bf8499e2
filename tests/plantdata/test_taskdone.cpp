// Care-task completion (taskdoneK6) over one small fixture: two specimens sharing a task date in one
// garden area and a third in another area, a task with one to-do left, a task of the classification
// "a", a to-do whose date row is missing and a task of a classification that cultures lacks. Each
// scenario checks the messages, the rows left and the exact bytes of the event's remarks (the note
// starts with its own line break in the HM611 build, so the remarks gain two).
#include <gtest/gtest.h>

#include "pd_fixture.h"
#include "plantdata/taskdone.h"
#include "xbase/workarea.h"

using xb::Value;

namespace {

struct Todo {
    double plant, task, date, area;
};

struct Fixture : pdtest::HostSession {
    Fixture() {
        for (const char* t : {"tasks", "taskheds", "taskdats", "tasktodo", "spevents", "cultures"})
            plantdata::createTable(data, plantdata::tableDef(t));
        add("cultures", {{"culturecd", Value::str("A")}, {"culturede", Value::str("Water")}});
        add("cultures", {{"culturecd", Value::str("a")}, {"culturede", Value::str("Aerate")}});
        // task: code, dates; head for every task but 5
        const std::vector<std::pair<double, const char*>> tasks = {{1, "A"}, {2, "A"}, {3, "a"}, {4, "A"}, {5, "C"}};
        for (auto [no, cd] : tasks) {
            add("tasks", {{"taskno", Value::number(no)}, {"culturecd", Value::str(cd)}});
            if (no != 5) add("taskheds", {{"taskno", Value::number(no)}, {"culturecd", Value::str(cd)}});
        }
        for (auto [task, date] : std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 1}, {3, 1}, {5, 1}})
            add("taskdats", {{"taskno", Value::number(task)}, {"taskdateno", Value::number(date)},
                             {"taskdt", Value::ymd(2026, 3, static_cast<int>(date))}});
        const std::vector<Todo> todos = {{10, 1, 2, 1}, {10, 1, 1, 1}, {11, 1, 1, 1}, {12, 1, 1, 2},
                                         {20, 2, 1, 1}, {30, 3, 1, 1}, {40, 4, 1, 1}, {50, 5, 1, 1}};
        for (const auto& t : todos)
            add("tasktodo", {{"plantno", Value::number(t.plant)}, {"specimenno", Value::number(1)},
                             {"taskno", Value::number(t.task)}, {"taskdateno", Value::number(t.date)},
                             {"grno", Value::number(5)}, {"gnareacd", Value::number(t.area)}});
        for (double p : {10, 11, 12, 20, 30, 40, 50})
            add("spevents", {{"plantno", Value::number(p)}, {"specimenno", Value::number(1)},
                             {"culturecd", Value::str("A")}, {"remarks", Value::str("Done today")}});
        for (const char* t : {"tasks", "taskheds", "taskdats", "tasktodo", "spevents", "cultures"}) s.data.use(data, t);
    }
    void add(const std::string& table, const xb::ValueMap& v) {
        auto t = xb::DbfTable::open(data, table);
        std::vector<std::pair<int, Value>> row;
        for (const auto& [f, x] : v) row.push_back({t->requireField(f), x});
        t->append(row);
    }
    // Event record numbers: one per plant, in the order above.
    static double eventOf(double plant) {
        const double plants[] = {10, 11, 12, 20, 30, 40, 50};
        for (int i = 0; i < 7; ++i)
            if (plants[i] == plant) return i + 1;
        return 0;
    }
    void done(double plant, const std::string& code, double area = 1, double event = -1,
              K6COMMON::TaskdoneBuild b = K6COMMON::TaskdoneBuild::HM611) {
        K6COMMON::taskdoneK6(s, plant, 1, code, 0, 5, area, event < 0 ? eventOf(plant) : event, b);
    }
    std::string state() {
        return pdtest::python(
            "import dbfread\n"
            "d = '" + data.string() + "/'\n"
            "print('todo', [(int(r['PLANTNO']), int(r['TASKNO'] or 0), int(r['TASKDATENO'] or 0)) for r in dbfread.DBF(d + 'tasktodo.dbf')])\n"
            "print('dates', [(int(r['TASKNO'] or 0), int(r['TASKDATENO'] or 0), r['FLAG']) for r in dbfread.DBF(d + 'taskdats.dbf')])\n"
            "print('heads', [(int(r['TASKNO']), r['FLAG']) for r in dbfread.DBF(d + 'taskheds.dbf')])\n"
            "for r in dbfread.DBF(d + 'spevents.dbf'):\n"
            "    print('event', int(r['PLANTNO']), int(r['TASKNO'] or 0), int(r['TASKDATENO'] or 0), repr(r['REMARKS']))\n");
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : dialogs->messages) out.push_back(m.title + ": " + m.text);
        return out;
    }
};

bool has(const std::string& state, const std::string& line) { return state.find(line) != std::string::npos; }

const std::string kFound =
    "Matching task found: FOUND: Unfinished task for this specimen\n\nTask No:          1\n"
    "Task PLANNED To Do Date: 01/03/2026\nCulture: Water\n\n"
    "This matching task FOR THE ABOVE TO-DO DATE, created in the TASKS program will be set to Finished";

TEST(Taskdone, FirstAndSecondOfOneAreaThenTheOtherArea) {
    Fixture f;
    f.done(10, "A");  // the lower date of task 1 comes first; (11) shares it in the area
    std::string st = f.state();
    EXPECT_EQ(f.texts(), (std::vector<std::string>{kFound}));
    EXPECT_TRUE(has(st, "todo [(10, 1, 2), (11, 1, 1), (12, 1, 1),")) << st;
    EXPECT_TRUE(has(st, "dates [(1, 1, ''), (1, 2, ''),")) << st;
    EXPECT_TRUE(has(st, "event 10 1 1 'Done today\\r\\rTask# 1 still has Unfinished actions\\rTask NOT set to "
                        "finished\\rTask is still ACTIVE for other specimens'")) << st;
    f.done(11, "A");  // the last of the date in this area: the date is finished, the task not
    st = f.state();
    EXPECT_TRUE(has(st, "dates [(1, 1, 'F'), (1, 2, ''),")) << st;
    EXPECT_TRUE(has(st, "heads [(1, ''),")) << st;
    f.done(10, "A");  // date 2, the task's last date
    f.done(12, "A", 2);
    st = f.state();
    EXPECT_TRUE(has(st, "dates [(1, 1, 'F'), (1, 2, 'F'),")) << st;
    EXPECT_TRUE(has(st, "heads [(1, 'F'),")) << st;
    EXPECT_TRUE(has(st, "event 12 1 1 'Done today\\r\\rTask# 1 has been set to Status=FINISHED'")) << st;
}

TEST(Taskdone, ScenarioTable) {
    struct Case {
        const char* what;
        double plant;
        const char* code;
        double event;  // -1: the plant's own event
        K6COMMON::TaskdoneBuild build;
        std::vector<std::string> messages;  // titles only when the text is long
        std::vector<std::string> lines;     // expected in the state
        bool unchanged;                     // every file as before
    };
    using B = K6COMMON::TaskdoneBuild;
    const std::vector<Case> cases = {
        {"the last to-do of a task", 20, "A", -1, B::HM611, {"Matching task found"},
         {"heads [(1, ''), (2, 'F')", "event 20 2 1 'Done today\\r\\rTask# 2 has been set to Status=FINISHED'"}, false},
        {"\"A\" is not \"a\"", 30, "A", -1, B::HM611, {}, {}, true},
        {"an empty code matches nothing", 30, "", -1, B::HM611, {}, {}, true},
        {"no date row", 40, "A", -1, B::HM611, {"Info: Not found in taskdats"}, {}, true},
        {"classification missing, task without a head", 50, "C", -1, B::HM611, {"Matching task found"},
         {"event 50 5 1 'Done today\\r'", "(5, 1, 'F')"}, false},
        {"event record 0", 20, "A", 0, B::HM611, {"Matching task found"},
         {"heads [(1, ''), (2, 'F')", "event 20 0 0 'Done today'"}, false},
        {"an event of another specimen", 20, "A", 1, B::HM611, {"Info: Event record NOT FOUND for this specimen"}, {},
         true},
        {"an event past the end", 20, "A", 99, B::HM611, {"Info: Event record NOT FOUND for this specimen"}, {}, true},
        {"HM641: nothing for the specimen", 30, "A", -1, B::HM641, {"Info: No tasks for:         30         1"}, {},
         true},
        {"HM641: the note names what was found", 11, "A", -1, B::HM641, {"Matching task found"},
         {"event 11 1 1 'Done today\\rFound Task no:          1 TaskDateno:          1 for Plantno:        11 "
          "SpecimenNo:          1 Tasktodorecno:          3\\rTask# 1 still has Unfinished actions\\rTask NOT set "
          "to finished\\rMay be for ACTIVE for other specimens'"},
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        const std::string before = f.state();
        f.done(k.plant, k.code, 1, k.event, k.build);
        std::vector<std::string> titles;
        for (const auto& m : f.dialogs->messages)
            titles.push_back(m.title == "Matching task found" ? m.title : m.title + ": " + m.text);
        EXPECT_EQ(titles, k.messages);
        const std::string st = f.state();
        if (k.unchanged) { EXPECT_EQ(st, before); }
        for (const auto& l : k.lines) EXPECT_TRUE(has(st, l)) << l << "\n" << st;
    }
}

}  // namespace
