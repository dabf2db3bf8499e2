// Month names (module K6COMMON): the work cursor wfMonths of the twelve month names in the active
// language, from the message texts XR421S0134 (January) to XR421S0145 (December), each with the
// last day of its month; screens use it as the source of month lists.
//
// Choices made here:
//  - February's last day is the 29th in a leap year (the real last day of the month);
//  - messages is opened when it is not open and closed again only then;
//  - wfMonths takes the code page of messages, so month names of any language it holds fit.
#pragma once
#include "common/session.h"

namespace K6COMMON {

// Makes wfMonths afresh: monthno N2, monthname C14 (names cut to 14 characters), medate D; tags
// monthno and monthname, left in monthname order. A month without its text has no row; without
// January only January's row, with an empty name, is made. The other language's text (with no
// fall-back to English) while PA_altlang is true. callcode is left on the last code looked up.
// YEAR: the year of the dates, 0 for the current year.
void makeMONTHS(rt::Session& s, int year = 0);

}  // namespace K6COMMON
