// Picture folders and drive identification (module K6COMMON): the picture-folder list `pths`, a
// folder's photographer, location and last use, volume serials and drive types, the drive list
// `drvs`, the thumbnail folder, writing a stored picture to the temporary picture folder (MYUDF) and
// repairing a picture file whose name part ends in a blank (renameFile). Drives and serials come from
// the volume layer (volumes.h), passed in by the caller.
//
//   K6FillPTHS    pths: display path (a network folder gets one blank in front, so network folders
//                 sort first), pathcd, lastdttime of the rows with pathp; sorted by display path;
//                 the placeholder "None", initno, "" when no folder is offered.
//   fillDRVS      drvs: letter (lower case), drive type, serial, the user's disk name from mydisks or
//                 "(Un-named)", for B to Z, leaving out no-drive letters and unreadable media.
//
// Choices made here:
//  - fillDRVS empties drvs (no rows) when no drive qualifies, so a stale list is never taken for
//    the drives mounted now.
//  - MYUDF writes only inside JPGTEMP: a file name with a separator, "..", a drive or nothing in it
//    is refused (error 202). An existing file of that name is used when it holds the same bytes;
//    one holding other bytes is left alone and the picture goes to a free name beside it
//    ("name~2.jpg"), which is the path returned. The bytes go to a temporary file first and are
//    renamed into place, so a reader never sees half a picture and a link is replaced, not followed.
//  - renameFile reports a rename that the file system refuses in its own message box (with the
//    system's reason) and gives the empty result, instead of raising an error.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/session.h"
#include "plantdata/volumes.h"

class QObject;

namespace K6COMMON {

void K6FillPTHS(rt::Session& s);
// Sets lastdttime of folder CODE to the current date and time; an unknown code is ignored.
void setlastDtTime(rt::Session& s, double code);
// Sets FORM's properties papicowner and palocationno (0 and 0 first) to folder CODE's photographer
// and location; returns them too. FORM may be null.
std::pair<double, double> getPathPhotog(rt::Session& s, QObject* form, double code);
// Writes photographer, location and the current date and time into folder CODE.
void setPathPhotog(rt::Session& s, double code, double photographer, double location);

// Serial of the volume holding PATH (drive path or network path).
std::string GetSerial(const plantdata::Volumes& v, std::string_view path);
// Serial of the volume whose root PATH is; "00000000" when none can be read.
std::string getnwSerialNO(const plantdata::Volumes& v, std::string_view path);
// Serial of drive LETTER (empty: the current drive); "20202020" when none can be read.
std::string DiskSerial(const plantdata::Volumes& v, std::string_view letter);
std::string getDiskType(int type);

void fillDRVS(rt::Session& s, const plantdata::Volumes& v);
// The thumbnail folder from WPfoldrs project 0 (WPfoldrs open, drvs filled), as stored ("e:\thumbs\",
// "\\nas\thumbs\"); empty when there is none or its volume is not mounted.
std::string getTNpath(rt::Session& s);

// Writes CONTENTS into JPGTEMP below the current folder under NAME; returns the path written
// (relative: "JPGTEMP/NAME", or the free name beside it). Throws xb::Error(202) for a name that
// would leave the folder, and the file system's error (1705, 1002) when the file cannot be written.
std::filesystem::path MYUDF(std::string_view name, std::string_view contents);

// PATH: a picture file whose name part may end in a blank. Returns the repaired path and name, or
// empty when nothing was renamed (the messages say why).
std::string renameFile(rt::Session& s, const std::string& path);

}  // namespace K6COMMON

namespace plantdata {

// The no-record number marker in force (initno), 99999999999 when none is declared.
double initnoOr(const rt::Session& s);
// Stores A in the public array NAME (declaring it when needed).
void storeArray(rt::Session& s, std::string_view name, const rt::VarArray& a);

}  // namespace plantdata
