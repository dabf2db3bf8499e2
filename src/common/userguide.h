// The user-guide pages (module K6COMMON): showUGpage looks a screen's page up in the system table
// uglinks by its user-guide code and has the main form's hyperlink object open it.
//
// User-guide code: "UG", the program number, "S", the screen number and a page number
// ("UG611S0101"). The on-line address is ugrempath followed by ugremurl; the local one the guide
// folder ugLocPath (a host variable, kept in syspaths) followed by uglocurl.
//
// Choices made here:
//   - the code is matched whole (a shorter stored code never answers for a longer one);
//   - a local folder that ends without a separator is joined to the page with "/" (a folder picked
//     with the folder dialog has none, and the page would otherwise be looked for beside it);
//   - the on-line address of a row without one of its own is the host's setting
//     (Session::userGuideAddress); with neither, the user is told that no address is set;
//   - the address goes through hypug, which opens only http(s) addresses and local document files;
//     anything else, and a page the desktop cannot open, is error 1881 for the installed handler,
//     which lets the program go on with its tables open.
#pragma once
#include <string>

#include "common/session.h"

namespace K6COMMON {

// Opens the page of user-guide code CODE on-line (LETTER "R") or locally (any other letter).
// callcode holds CODE afterwards. A code without a row gives the "Cannot show Web Page" message
// and opens nothing; in the maker's editing mode (plumoguy) a row without ugremurl opens nothing.
void showUGpage(rt::Session& s, const std::string& code, const std::string& letter);

// The address showUGpage opens for the row's fields (no checks).
std::string userGuideAddress(const std::string& letter, const std::string& ugrempath, const std::string& ugremurl,
                             const std::string& localFolder, const std::string& uglocurl);

}  // namespace K6COMMON
