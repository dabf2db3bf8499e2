// Opening the data folder (module K6COMMON): K6openfiles opens every table of the plant database
// named by `fipath`, shared, in one fixed order; probes the structure that later database versions
// added; builds the lookup arrays (ssp, picset, tlkset, gr, area, newa, plts, grps, ftyp); copies the
// main configuration row of grconfig into variables (marking one main when none is); makes sure the
// article clipboard exists in the default folder; and tells the user once when newer tables are
// missing. translock locks one record of the selected table for the suite's other programs.
//
// Variables: K6openfiles declares initno, initchar (its markers 99999999999 and fourteen "x"),
// newfiles and filemissing; every other result is stored only in a variable that exists when it runs
// (the suite public variables declare most; declareOpeningResults() declares the probe flags and the
// positions they do not). Configuration fields whose names are host variables are not copied.
//
// Failure: a required table that cannot be opened raises the engine's numbered error (1 when its
// file is missing, 24 when its alias is taken); every table this call had opened is closed again
// first, so that the caller never works with a half-opened database.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/session.h"

namespace K6COMMON {

// Current: the build of HM611, HM641 and the host. Older: the build that HM620 and HM618 carry
// (no multipot, pots and styles only when logpots is on, no pot tables looked for, no message,
// filemissing not declared and newfiles set only where the caller declared it).
enum class Build { Current, Older };

void K6openfiles(rt::Session& s, Build build = Build::Current);

// Locks record RECNO of the selected table (another user's lock: false, nothing recorded); on
// success sets `recnum` and appends a row to the caller's work table `wflocklist` from the
// variables named as its fields. The selected table stays selected, on that record.
bool translock(rt::Session& s, uint32_t recno);

}  // namespace K6COMMON

namespace plantdata {

// The folder a path variable names (a trailing separator removed); throws error 12 when undefined.
std::filesystem::path folderOf(const rt::Session& s, std::string_view variable);
// The folders a bare table name is looked for in: the default folder, then the data folder.
std::vector<std::filesystem::path> searchPath(const rt::Session& s);
// Declares the results of K6openfiles that the suite public variables do not declare: the probe
// flags hassspindx, hasseq, hybgfield, hybspfield, hascondseq and the positions grx, deptindx,
// usrsindx, itmsindx.
void declareOpeningResults(rt::Session& s);
// The host's way of opening a plant database: close all tables, set fipath to FOLDER, open plants and
// grconfig for setpubvars, close all tables, declare the opening results, then K6openfiles (of the
// given build).
void openPlantDatabase(rt::Session& s, const std::filesystem::path& folder,
                       K6COMMON::Build build = K6COMMON::Build::Current);

}  // namespace plantdata
