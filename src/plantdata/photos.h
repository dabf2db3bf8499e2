// Photographers, locations and photo usage (module K6COMMON, and flipLBNO of HM004P01).
//
//   fillPHOTOGS / fillLOCNS   the pick lists photogs and locns (name, number, record number) from
//                             photogrs / locatns in their current order, sorted by name; the
//                             placeholder "None", initno, initno only when the table is empty.
//   getPicDate                the date of the picture's DateTime tag (306 of the EXIF/TIFF metadata,
//                             read through exiv2), the empty date (0) when there is none; only
//                             a regular file is read, and of it only the part holding the
//                             metadata (a JPEG's Exif segment, the head of other kinds).
//   testPHDSusage             the one-row cursor wfPHDSusage: the picture's record in picheads and
//                             the count of its uses in each picture table, in fields of their
//                             whole names: wfphrecno, countpopics, countplpics, countgapics,
//                             countwpdets, countwpgga, countwpgpl, targetfound.
//   getLasooed                whether a plant is marked on a garden-area picture.
//
// getPicDate catches every failure of the reading itself and touches no error handler: the handler
// its caller had is the one in force afterwards.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/session.h"
#include "plantdata/openfiles.h"

namespace K6COMMON {

rt::VarArray fillPHOTOGS(rt::Session& s);
rt::VarArray fillLOCNS(rt::Session& s);
// Julian day number; 0 is the empty date.
int32_t getPicDate(const std::filesystem::path& picture);
// Build::Older (HM620, HM618): the cursor has no countpopics and pot pictures are not counted.
void testPHDSusage(rt::Session& s, double picno, Build build = Build::Current);
bool getLasooed(rt::Session& s, double picno, double plantno);

}  // namespace K6COMMON

namespace HM004P01 {

// The label position that mirrors POSITION on label sheet SHEET (1, 2, 3); any other sheet, and
// any position the sheet does not exchange, gives POSITION.
int flipLBNO(int sheet, int position);

}  // namespace HM004P01

namespace plantdata {

// Writes a small JPEG picture of one colour to FILE; with DATETIME not empty it carries that text
// as its DateTime tag (306). For the demo database and the tests.
void writeJpeg(const std::filesystem::path& file, int width, int height, unsigned rgb,
               const std::string& dateTime = {});

}  // namespace plantdata
