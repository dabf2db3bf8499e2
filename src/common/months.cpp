#include "common/months.h"

#include <QDate>

#include "common/messages.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/index.h"
#include "xbase/value.h"

namespace K6COMMON {
namespace {

constexpr size_t kNameWidth = 14;

// Steps back one day from the first of the next month, so leap years need no case: February 2024
// is 1 March less one, the 29th. December has to use 1 January of the next year.
int32_t lastDayOf(int year, int month) {
    return month == 12 ? xb::julianDay(year + 1, 1, 1) - 1 : xb::julianDay(year, month + 1, 1) - 1;
}

std::string monthCode(int month) {
    // XR421S0134 is January, XR421S0145 December.
    return "XR421S01" + std::to_string(33 + month);
}

}  // namespace

void makeMONTHS(rt::Session& s, int year) {
    if (year == 0) year = QDate::currentDate().year();
    rt::UseTable messages(s, "messages");
    // In the code page of the texts: every month name the message table holds fits.
    xb::WorkArea& months = s.data.createCursor(
        "wfMonths", {{"MONTHNO", 'N', 2, 0}, {"MONTHNAME", 'C', 14, 0}, {"MEDATE", 'D', 8, 0}},
        messages->table().codePage());

    const bool other = s.vars.logicalOr("PA_altlang", false);
    for (int month = 1; month <= 12; ++month) {
        const std::string code = monthCode(month);
        s.vars.setText("callcode", code);
        HMPROCS::MessageRow row = HMPROCS::lookupMessage(s, code);
        if (!row.found && month > 1) continue;
        const std::string name = row.found ? rt::cutChars(rt::trim(other ? row.omesage : row.mesage), kNameWidth) : "";
        months.append({{"MONTHNO", xb::Value::number(month)},
                       {"MONTHNAME", xb::Value::str(name)},
                       {"MEDATE", xb::Value::date(lastDayOf(year, month))}});
        if (!row.found) break;  // without January the cursor holds January's row only
    }
    messages.close();
    s.data.select("wfMonths");
    months.indexOn({"MONTHNO", "MONTHNO", "", false, false, false});
    months.indexOn({"MONTHNAME", "MONTHNAME", "", false, false, false});  // current, at the top
}

}  // namespace K6COMMON
