// Care-task completion (module K6COMMON): when care is recorded as an event of a specimen,
// taskdoneK6 finds the specimen's unfinished to-do of the same classification in the same garden
// area, tells the user, removes that to-do, flags the to-do date finished when it was the date's last
// to-do in the area and the task (its task head) once every date is finished, and notes the task on
// the event. Nothing in the suite's four programs calls it; the suite's other programs call it after
// they have stored a care event, with tasks, taskheds, taskdats, tasktodo, spevents and cultures open.
//
// Two builds: HM611 and HM641 (the latter tells the user when the specimen has no to-do and starts
// the event's note with a line naming what was found). Every line break written into the note and
// the event's remarks is a single CR.
//
// Choices made here:
//   - classification codes are compared letter for letter (never as a prefix, never ignoring case);
//     an empty code matches nothing;
//   - the event record is checked before anything is written: it must exist, not be deleted and be
//     an event of the same plant and specimen; otherwise the user is told ("Event record NOT FOUND
//     for this specimen", title "Info") and nothing is written;
//   - the relation of tasktodo to tasks is an explicit lookup of each to-do's task by taskno.
#pragma once
#include <cstdint>
#include <string>

namespace rt {
class Session;
}

namespace K6COMMON {

enum class TaskdoneBuild { HM611, HM641 };

// EVENTDATE is accepted and not used; EVENTRECNO 0 or less: no event to update.
void taskdoneK6(rt::Session& s, double plantno, double specimenno, const std::string& culturecd, int32_t eventdate,
                double grno, double gnareacd, double eventrecno, TaskdoneBuild build = TaskdoneBuild::HM611);

}  // namespace K6COMMON
