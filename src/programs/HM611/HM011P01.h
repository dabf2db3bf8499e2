// Program module of HM611 "Plant Care Classifications": its program variables and the work on the
// table cultures that its three screens share (the list rows, lookups, the free code, usage counts,
// the leave-box rule of protected descriptions, deleting and merging).
//
// Program variables (created by setpubvars in the list screen's load step, released by relpubvars in
// its unload step; initno, initchar and dbversion stay):
//   callcode (ten blanks), progname (kept), initno 9999999, initchar eighteen "x", adding false, the
//   list BM (rows of two: row text, code; a single "None" row keyed by initchar when empty),
//   statmesage (empty), and snippet, chgd, chgs, dbversion, errors, goon, pubvar1 to pubvar3 (false).
//   culturecd is set by the list screen before it opens the work or merge screen.
//
// cultures: culturecd C1 (one letter, "A" to "Z" and "a" to "z", two codes that differ in letter case
// are two codes; tag culturecd as stored), culturede C25 (the "to do" text, unique ignoring letter case
// and surrounding blanks; tag culturede on its upper case), culturedea C25 (the "done" text), PHtrigger,
// hm629in, hm629out (L; either one makes the classification protected). A classification is in use
// while a row of tasks, taskheds or spevents that is not deleted carries its code; careplan rows do
// not count and are deleted with it.
//
// Choices made here:
//   - codes are compared letter for letter everywhere (never as a prefix, never ignoring case);
//   - Change, Delete and Merge find the classification again by its code AND the to-do text it was
//     loaded with (ignoring letter case and surrounding blanks, as the text is unique), so a
//     classification deleted meanwhile whose letter was given to another is never touched;
//   - the free code, the uniqueness of the to-do text and adding are the rules of plantdata/cultures.h
//     (under the table lock, so two users never take one letter);
//   - the list rows sort by their text in the order of the table's tags (its code page's bytes,
//     capitals before small letters).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rt {
class Session;
}
namespace xb {
class WorkArea;
}

namespace HM011P01 {

inline constexpr const char* kProgram = "HM611";
inline constexpr int kProgramVersion = 8;
inline constexpr double kInitno = 9999999;
inline const std::string kInitchar(18, 'x');
inline constexpr int kDescWidth = 25;

void setpubvars(rt::Session& s);
void relpubvars(rt::Session& s);

// The row text of the current cultures record: culturede and culturedea as stored (25 characters
// each) joined by " - ", five blanks, then "Yes***" or "No ".
std::string rowText(const xb::WorkArea& cultures);

// BM: one row per classification not marked as deleted (row text, code) in ascending order of the
// text; the single row "None" keyed by initchar when there is none.
void fillBM(rt::Session& s);
// The same rows into the array NAME, leaving out the classification of code EXCEPT (HM611S03's
// target list CULTS).
void fillCultureList(rt::Session& s, const char* name, const std::string& except = {});

// The classification of CODE (letter for letter) on tag culturecd: its record number, 0 when none;
// cultures is left on it.
uint32_t findCode(rt::Session& s, const std::string& code);
// The classification of CODE whose to-do text is still DESC, ignoring letter case and surrounding
// blanks: its record number, 0 when none (deleted, or its letter reused by another classification
// meanwhile).
uint32_t findLoaded(rt::Session& s, const std::string& code, const std::string& desc);
// Rows not marked as deleted that carry the code, read in record order.
struct Usage {
    int tasks = 0, taskheds = 0, spevents = 0;
    bool any() const { return tasks > 0 || taskheds > 0 || spevents > 0; }
};
Usage countUsage(rt::Session& s, const std::string& code);

// The rule of leaving a description box: trimmed of blanks; for a protected classification whose
// text was edited (differs from LOADED, both trimmed) the text begins with "*" (a text that does not
// is cut to 24 characters and given it). An emptied box stays empty (Add and Change refuse it).
std::string normaliseDescription(const std::string& text, bool isProtected, const std::string& loaded);

// Marks every careplan row of CODE deleted (record order); the number of rows.
int deleteCareplan(rt::Session& s, const std::string& code);

// Gives every row of tasks, then spevents, then taskheds that carries FROM (letter for letter, deleted
// rows untouched) the code TO; the rows changed per table.
Usage mergeCodes(rt::Session& s, const std::string& from, const std::string& to);

}  // namespace HM011P01
