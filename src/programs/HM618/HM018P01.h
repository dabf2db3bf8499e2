// Program module of HM618 "Plant Types": its program variables, the list filler, the plant type
// lookups and the code cascade to plants and species that its screens share.
//
// Program variables (created by setpubvars in the list screen's load step, released by relpubvars in
// its unload step; initno and initchar stay):
//   callcode (ten blanks), progname (kept), initno 9999999, initchar eighteen "x", adding false, the
//   pick list BM (rows of two: row text, record number; a single "None" row keyed by initno when
//   empty) and dbversion 6.
//
// Plant types are compared as stored: letter case and leading blanks count, trailing blanks do not
// (typed text is trimmed at both ends before it gets here). The cascade collects every record number
// before it writes the first record, so a rewrite never moves a record under the walk of the tag
// it is found through; deleted plants and species are never seen and never touched.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rt {
class Session;
}

namespace HM018P01 {

inline constexpr const char* kProgram = "HM618";
inline constexpr int kProgramVersion = 2;
inline constexpr int kDataVersion = 6;
inline constexpr double kInitno = 9999999;
inline const std::string kInitchar(18, 'x');
inline constexpr int kGroupWidth = 5;
inline constexpr int kNameWidth = 20;

void setpubvars(rt::Session& s);
void relpubvars(rt::Session& s);

// BM: every plant type not marked as deleted in the order of tag groupname (by name, as stored):
// `group` (5 characters) + six blanks + `groupname` (20 characters), and its record number.
void fillBM(rt::Session& s);

// The record number of the plant type whose code (tag group) or name (tag groupname) is TEXT as a
// whole; 0 when none is. A shorter text never matches a longer one.
uint32_t findCode(rt::Session& s, const std::string& code);
uint32_t findName(rt::Session& s, const std::string& name);

// The record numbers of the plants whose group is CODE, found through tag group of plants; none for
// a blank code (as for the species).
std::vector<uint32_t> plantsOfType(rt::Session& s, const std::string& code);
// The record numbers of the species rows (specdata, record order) whose group is CODE; none for a
// blank code.
std::vector<uint32_t> speciesOfType(rt::Session& s, const std::string& code);

// Sets group to VALUE in the given records of TABLE ("plants" or "specdata"), one after the other.
void setGroup(rt::Session& s, const char* table, const std::vector<uint32_t>& records, const std::string& value);

}  // namespace HM018P01
