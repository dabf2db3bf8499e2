// The master database and copying a plant from it (module K6COMMON). A master database is a second
// plant database listed in the system table dblist; it is identified by the serial of its volume
// and found again among the mounted drives (drvs, filled by fillDRVS) each time; a master on a network
// share (drive letter "\\") through the share's line of the drive map, which is all it needs.
//
//   openMaster     opens the main master (empty serial) or the master of SERIAL whose short name
//                  begins with SHORTNAME, as the aliases mplants, mgendata, mspecdata, mssp, mfams,
//                  mplantgrp; sets puMasterOpen and the one-row cursor wfMASTER (vserialno,
//                  shortname, usemy) and leaves wfMASTER selected.
//   closeMaster    closes the six aliases, puMasterOpen false.
//   fillMDBS       mdbs: short name, serial, mainmaster of the dblist masters; the placeholder "No
//                  Master databases defined on this computer", "", false.
//   setmaster      the screen's ogmaster (1 own database, 2 a master), mdbsx over mdbs and its
//                  label lblmdbsx.
//   addFromMaster  finds the current mplants plant in the own database (name, collector, colour, with
//                  the user's answers) or copies it with its genus, species and family; the result in
//                  the one-row cursor wfK6NuPlant (nuplantno, myrecnum, myormaster, cancelled).
//
// Choices made here:
//  - The drive-C refresh of dblist serials runs only when drvs lists drive C with a serial; without
//    it nothing is written, so an empty or wrong serial never reaches dblist.
//  - A master is "the open database" only when it is that very folder (compared as folders, after
//    resolving links and letter case); a master in a subfolder of the open database is opened.
//  - New genus, species, family and plant numbers are taken under the lock of their table.
//  - A new genus always gets its genus-level species row (species code 1), as every genus has one;
//    a named species then takes code 2.
//  - The success message "Plant has been added from Master database" follows show messages.
//  - The copy works on its own set of field values: public variables of the same names are left
//    alone.
#pragma once
#include <string>

#include "common/session.h"
#include "plantdata/volumes.h"

class QWidget;

namespace K6COMMON {

void openMaster(rt::Session& s, const plantdata::Volumes& v, const std::string& serial,
                const std::string& shortname, bool showmsgs);
void closeMaster(rt::Session& s);
void fillMDBS(rt::Session& s);
void setmaster(rt::Session& s, QWidget* form);
void addFromMaster(rt::Session& s, double mplantno, bool showmsgs);

}  // namespace K6COMMON
