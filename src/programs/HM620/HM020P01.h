// Program module of HM620 "Plant Family Names": its program variables and the fillers and the genus
// browse that its screens share.
//
// Program variables (created by setpubvars in the list screen's load step, released by relpubvars in
// its unload step; initno and initchar stay):
//   callcode (ten blanks), progname (kept), initno 9999999, initchar eighteen "x", adding false,
//   family, familycd, acceptchg false, info, datamode, genus, and the pick lists BM and gens (rows of
//   two: display text, record number; a single "None" row keyed by initno when empty).
#pragma once
#include <cstdint>
#include <string>

namespace rt {
class Session;
}
class QWidget;

namespace HM020P01 {

inline constexpr const char* kProgram = "HM620";
inline constexpr int kProgramVersion = 2;
inline constexpr int kDataVersion = 6;
inline constexpr double kInitno = 9999999;
inline const std::string kInitchar(18, 'x');

void setpubvars(rt::Session& s);
void relpubvars(rt::Session& s);

// BM: every family not marked as deleted in the order of tag family (name ignoring case): the name as
// stored and its record number in families.
void fillBM(rt::Session& s);
// gens: the genera whose familycd equals the program variable familycd, sorted by name in the
// order of the table's tags (its code page's bytes: capitals first): the name as stored and the record number in gendata.
void fillgens(rt::Session& s);

// Whole-name lookup of a family ignoring case (surrounding blanks do not count; a shorter name never
// matches a longer one; a name the table's code page cannot hold matches none): the record number, 0 when no family has the name. Leaves families on the
// record found (or where the search ended) in order family.
uint32_t findFamilyNamed(rt::Session& s, const std::string& name);
// The first family (tag family) whose name begins with TEXT ignoring case: its record number, 0 when
// none does. An empty text matches the first family.
uint32_t findFamilyBeginning(rt::Session& s, const std::string& text);
// The same for genera on the tag genus of gendata.
uint32_t findGenusBeginning(rt::Session& s, const std::string& text);

// The read-only browse of the genus names of gendata in its current order from its current record;
// returns when the user closes it, leaving the record on which the user left it current (the shared
// browse window, its layout kept under "HM020gen").
void viewer(rt::Session& s, QWidget* parent = nullptr);

}  // namespace HM020P01
