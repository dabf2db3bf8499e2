/*
 * Closes the planned task that a piece of work on one specimen fulfils. It finds the specimen's
 * first matching to-do, checks the task date and the optional event record, tells the user, and
 * only then writes. Writing runs from the bottom up: the date is flagged when this was its last
 * to-do, the to-do is deleted, the task head is flagged when its dates are all finished, and the
 * event receives the task numbers and a note. The early returns lie before the first write, so a
 * failed check changes no record. The build argument selects message wording and whether an
 * unmatched specimen is reported.
 */
#include "plantdata/taskdone.h"

#include <cmath>

#include "common/session.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace K6COMMON {

namespace {

// The settings of the lookups here (leading-part seeks, no nearest key, deleted rows hidden); the
// caller's come back afterwards.
class Lookups {
public:
    // Copies all settings but changes and restores just these three. Being a destructor, the
    // restore also runs on the early returns and on exceptions.
    explicit Lookups(xb::Settings& s) : s_(s), was_(s) {
        s_.exact = false;
        s_.near = false;
        s_.deletedHidden = true;
    }
    ~Lookups() {
        s_.exact = was_.exact;
        s_.near = was_.near;
        s_.deletedHidden = was_.deletedHidden;
    }
    Lookups(const Lookups&) = delete;
    Lookups& operator=(const Lookups&) = delete;

private:
    xb::Settings& s_;
    xb::Settings was_;
};

void info(rt::Session& s, const std::string& text, const std::string& title) {
    s.dialogs().message({text, title, rt::Icon::Information, rt::Buttons::Ok, 1, 0});
}

// The classification code of task TASKNO ("" when the task is missing).
std::string taskCode(xb::WorkArea& tasks, double taskno) {
    // Changes the order and position of tasks, so callers must not count on its current record
    // afterwards.
    tasks.setOrder("taskno");
    if (!tasks.seek(xb::Value::number(taskno))) return {};
    return xb::rtrim(tasks.str("culturecd"));
}

}  // namespace

void taskdoneK6(rt::Session& s, double plantno, double specimenno, const std::string& culturecdIn, int32_t,
                double grno, double gnareacd, double eventrecno, TaskdoneBuild build) {
    const std::string code = xb::rtrim(culturecdIn);
    Lookups lookups(s.data.settings);
    xb::WorkArea& tasks = s.data.area("tasks");
    xb::WorkArea& taskheds = s.data.area("taskheds");
    xb::WorkArea& taskdats = s.data.area("taskdats");
    xb::WorkArea& todo = s.data.area("tasktodo");
    xb::WorkArea& events = s.data.area("spevents");
    xb::WorkArea& cultures = s.data.area("cultures");
    tasks.setOrder("taskno");
    taskdats.setOrder("TNOxDTNO");
    todo.setOrder("PxSxTxTDN");
    taskheds.setOrder("taskno");
    cultures.setOrder("culturecd");

    // The specimen's first to-do of this classification in this garden area, in key order.
    const std::string specimenKey = rt::strN(plantno, 10) + rt::strN(specimenno, 10);
    double taskno = 0, taskdateno = 0;
    uint32_t todoRecno = 0;
    // The key covers only plant and specimen, the leading part of the PxSxTxTDN key, which works
    // because Lookups has turned exact off. An empty code skips the search and ends as not found.
    if (!code.empty() && todo.seek(xb::Value::str(specimenKey))) {
        for (; !todo.eof() && todo.num("plantno") == plantno && todo.num("specimenno") == specimenno; todo.skip(1)) {
            if (todo.num("grno") != grno || todo.num("gnareacd") != gnareacd) continue;
            const double t = todo.num("taskno");
            // Remembered before tasks is searched and gone back to afterwards, so that taskdateno
            // and the next skip are read from this to-do row.
            const uint32_t here = todo.recno();
            const bool same = taskCode(tasks, t) == code;
            todo.go(here);
            if (!same) continue;
            taskno = t;
            taskdateno = todo.num("taskdateno");
            todoRecno = here;
            break;
        }
    }
    // Record numbers start at 1, so 0 means no match. Only the HM641 build says so; the other
    // returns silently.
    if (todoRecno == 0) {
        if (build == TaskdoneBuild::HM641) info(s, "No tasks for: " + specimenKey, "Info");
        return;
    }
    std::string note;
    if (build == TaskdoneBuild::HM641)
        note = "Found Task no: " + rt::strN(taskno, 10) + " TaskDateno: " + rt::strN(taskdateno, 10) +
               " for Plantno:" + rt::strN(plantno, 10) + " SpecimenNo: " + rt::strN(specimenno, 10) +
               " Tasktodorecno: " + rt::strN(todoRecno, 10);

    // The to-do rows of this task date in this area, every specimen, up to two (they are rows of the
    // matched task, so of its classification).
    int sameDate = 0;
    // Counts without an index, over the whole table, and stops at two because only "exactly one"
    // matters later. The matched row is counted too, so 1 means that it is the last one for this
    // date in this area.
    todo.setOrder("");
    todo.scan([&](xb::WorkArea& w) {
        if (w.num("taskno") == taskno && w.num("taskdateno") == taskdateno && w.num("grno") == grno &&
            w.num("gnareacd") == gnareacd)
            ++sameDate;
        return sameDate < 2;
    });
    todo.setOrder("PxSxTxTDN");

    const std::string dateKey = rt::strN(taskno, 10) + rt::strN(taskdateno, 10);
    if (!taskdats.seek(xb::Value::str(dateKey))) {
        info(s, "Not found in taskdats", "Info");
        return;
    }
    const uint32_t dateRecno = taskdats.recno();
    const int32_t plannedDay = taskdats.date("taskdt");

    // The event is checked before anything is written.
    const bool hasEvent = eventrecno > 0;
    const uint32_t eventRecno = hasEvent ? static_cast<uint32_t>(std::lround(eventrecno)) : 0;
    if (hasEvent) {
        events.refresh();
        bool ok = eventRecno >= 1 && eventRecno <= events.recordCount();
        if (ok) {
            // Deleted rows are made visible here so that the position can be reached and the
            // deleted() test can refuse it. The number must also belong to this plant and
            // specimen, not merely exist.
            xb::ShowDeleted all(s.data.settings);
            events.setOrder("");
            events.go(eventRecno);
            ok = !events.deleted() && events.num("plantno") == plantno && events.num("specimenno") == specimenno;
        }
        if (!ok) {
            info(s, "Event record NOT FOUND for this specimen", "Info");
            return;
        }
    }

    std::string culture = "Not found in CULTURES";
    {
        // Exact search plus the comparison keep code "AB" from taking the description of "ABC". A
        // miss changes only the message text.
        xb::ExactOn exact(s.data.settings);
        if (cultures.seek(xb::Value::str(code)) && xb::rtrim(cultures.str("culturecd")) == code)
            culture = xb::rtrim(cultures.str("culturede"));
    }
    info(s,
         "FOUND: Unfinished task for this specimen\n\nTask No: " + rt::strN(taskno, 10) +
             "\nTask PLANNED To Do Date: " + xb::formatDate(s.data.settings, plannedDay) + "\nCulture: " + culture +
             "\n\nThis matching task FOR THE ABOVE TO-DO DATE, created in the TASKS program will be set to Finished",
         "Matching task found");

    // With two specimens due on the date, the first call counts 2 and leaves the flag alone; the
    // second counts 1 and sets F.
    if (sameDate == 1) {
        taskdats.go(dateRecno);
        taskdats.replace("flag", xb::Value::str("F"));
    }
    todo.go(todoRecno);
    todo.deleteRecord();

    // Must follow the flagging above, so that the date just closed counts as finished. Dates
    // flagged F, F and blank leave the task open.
    bool finished = true;
    if (taskdats.seek(xb::Value::str(rt::strN(taskno, 10))))
        for (; !taskdats.eof() && taskdats.num("taskno") == taskno; taskdats.skip(1))
            if (xb::rtrim(taskdats.str("flag")) != "F") finished = false;

    const std::string number = rt::numText(taskno);
    if (finished) {
        if (taskheds.seek(xb::Value::number(taskno))) {
            note += "\rTask# " + number + " has been set to Status=FINISHED";
            taskheds.replace("flag", xb::Value::str("F"));
        }
    } else {
        note += "\rTask# " + number + " still has Unfinished actions\rTask NOT set to finished\r" +
                (build == TaskdoneBuild::HM641 ? "May be for ACTIVE for other specimens"
                                               : "Task is still ACTIVE for other specimens");
    }

    if (hasEvent) {
        // The note is appended to the existing remarks, so the event must be the current record
        // before they are read. Without an event the note is not stored anywhere.
        events.go(eventRecno);
        events.replace({{"taskno", xb::Value::number(taskno)},
                        {"taskdateno", xb::Value::number(taskdateno)},
                        {"remarks", xb::Value::str(events.str("remarks") + "\r" + note)}});
    }
}

}  // namespace K6COMMON
