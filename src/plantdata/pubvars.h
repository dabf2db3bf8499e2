// The suite public variables of the shared module HM004P01 and the gardener and garden-area lists.
//
//   setpubvars   declares the working state the suite's screens share (lookup arrays, chosen rows,
//                the picture, garden and plant in hand, options, result slots), one variable per field
//                of `plants` (copied from its current record, memos included) and one per field of
//                `grconfig` (copied from its current record, memos left false); defaults for the pot
//                options when `grconfig` is older than them. Requires `plants` and `grconfig` open.
//   relpubvars   releases them again (a few names stay, see pubvars.cpp); the field variables only of
//                the tables that are open at that moment.
//   fillgr       the gardener list `gr` (three columns: text, grno, sysitem) and `maingrx`.
//   fillarea     the garden-area list `area` of one row of `gr` (five columns: areadesc, gnareacd,
//                seq, sectioner, heading) sorted by seq (stable), and `npubvar1`.
//
// A field whose name is a host variable (hostvars.h) is never copied over it nor released.
// The fillers store their results only in variables that exist (the suite public variables declare
// them); they also return the position they set, for callers in C++.
#pragma once
#include <string>
#include <vector>

#include "common/session.h"

namespace HM004P01 {

void setpubvars(rt::Session& s);
void relpubvars(rt::Session& s);
// Returns maingrx.
int fillgr(rt::Session& s);
// GARDENERROW: a row of `gr`, 0 for none. Returns npubvar1. A row that `gr` does not have is
// refused with error 11 (nothing changed).
int fillarea(rt::Session& s, int gardenerRow);

// The names setpubvars declares whatever the tables hold (124), and those of them relpubvars keeps.
const std::vector<std::string>& suiteVariableNames();
bool keptByRelpubvars(const std::string& name);

}  // namespace HM004P01

namespace plantdata {

// The empty value of a field's type (text "", number 0, logical false, empty date).
xb::Value emptyValue(const xb::FieldDef& f);
// Stores V in the public variable NAME only when NAME exists (a result nobody declared is dropped,
// as a private variable of the procedure would be). Returns whether it was stored.
bool assignExisting(rt::Session& s, std::string_view name, xb::Value v);
// Stores an array in NAME only when NAME exists.
bool assignArrayExisting(rt::Session& s, std::string_view name, const rt::VarArray& a);

}  // namespace plantdata
