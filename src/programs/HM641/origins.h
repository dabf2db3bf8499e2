// The procedures of HM641 "Origins for Specimens" that its screens share: its program variables and
// tables, the outcome record, the list filler, the origin lookup, the numbered append and the
// specimens of an origin. HM641 has no program module: its variables are the five of every program
// (progname, callcode, initno 9999999, initchar eighteen "x", adding), and its list screen's unload
// releases only adding.
//
// Rules kept here:
//   - descriptions are compared as stored, letter case counting; trailing blanks do not count, and
//     typed text is trimmed at both ends before it gets here; a shorter text never matches a longer
//     one ("Seed" is new when "Seed packet" exists);
//   - a new origin takes the highest number among the origins not marked as deleted, plus one (1 for
//     none), under the table lock, so two users adding at once take two numbers; 99 is the highest;
//   - the specimens of an origin are collected before any of them is written; deleted specimens are
//     never seen and never touched.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/session.h"

namespace hm641 {

inline constexpr const char* kProgram = "HM641";
inline constexpr int kProgramVersion = 3;
inline constexpr double kInitno = 9999999;
inline constexpr int kDescriptionWidth = 20;
inline constexpr int kHighestOrigin = 99;

// The tables the list screen opens (ssptypes only where the data folder has it), then the outcome
// record wf100S23a (optPicked N1, newOrigcd N2, OriginCdE N2) with its one row of zeros.
void openTables(rt::Session& s);
// The three numbers of the outcome record set to 0.
void resetOutcome(rt::Session& s);
// Writes what the work screen did into the outcome record: optPicked, and newOrigcd when NEWNUMBER
// is not negative.
void setOutcome(rt::Session& s, int optPicked, int newNumber = -1);

// ORIGS: every origin not marked as deleted in the order of tag originde (the description as stored,
// its record number); the single row "None" keyed by initno when there is none.
rt::VarArray fillORIGS(rt::Session& s);

// The record number of the origin whose description is TEXT as a whole; 0 when none is (text the
// table cannot store finds nothing).
uint32_t findOrigin(rt::Session& s, const std::string& text);

// Appends an origin with the next number under the table lock. Returns the number, or 0 (nothing
// written) when the highest number in use is 99.
int addOrigin(rt::Session& s, const std::string& description, bool seeditem);

// The record numbers of the specimens whose origincd is NUMBER.
std::vector<uint32_t> specimensOf(rt::Session& s, double number);

}  // namespace hm641
