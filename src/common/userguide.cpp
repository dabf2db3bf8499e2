/*
 * Finds the user-guide row of a call code in uglinks, builds the page address from it and hands
 * that to hypug. Letter R selects the on-line address, any other letter the local folder. A
 * missing row or a missing on-line base address ends in a message instead of a page.
 */
#include "common/userguide.h"

#include "common/links.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace K6COMMON {

std::string userGuideAddress(const std::string& letter, const std::string& ugrempath, const std::string& ugremurl,
                             const std::string& localFolder, const std::string& uglocurl) {
    if (letter == "R") return ugrempath + ugremurl;
    std::string folder = localFolder;
    const bool folderEnds = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const bool pageStarts = !uglocurl.empty() && (uglocurl.front() == '/' || uglocurl.front() == '\\');
    // One slash is added only when neither side brings a separator: /guide and a.htm give
    // /guide/a.htm. An empty folder gets none, which would otherwise turn a relative page into a
    // path from the root.
    if (!folder.empty() && !folderEnds && !pageStarts) folder += '/';
    return folder + uglocurl;
}

void showUGpage(rt::Session& s, const std::string& code, const std::string& letter) {
    // Set before the lookup, so callcode holds the requested code even when no page is shown.
    s.vars.setText("callcode", code);
    std::string rempath, remurl, locurl;
    {
        rt::UseTable ug(s, "uglinks");
        ug->setOrder("CALLCODE");
        bool found = false;
        {
            // The row found must also equal the code as a whole, so a code that merely begins like
            // another is reported as not found.
            xb::ExactOn exact(s.data.settings);
            found = ug->seek(xb::Value::str(code)) && xb::textEqualsWhole(ug->str("CALLCODE"), code);
        }
        if (!found) {
            // Forced, so uglinks is closed before the message even when it was already open on
            // entry.
            ug.close(true);
            rt::MessageSpec m;
            m.text = "Cannot show Web Page\n\nERROR reference: URL record not found in UGLINKS for " + code +
                     "\n\nPlease report this error to " +
                     (s.supportAddress.empty() ? std::string("the support web site") : s.supportAddress) +
                     " quoting the ERROR reference";
            m.title = "Warning";
            m.icon = rt::Icon::Question;
            s.dialogs().message(m);
            return;
        }
        // The texts are copied out first, because the work area cannot be reached through ug after
        // the close.
        rempath = xb::alltrim(ug->str("UGREMPATH"));
        remurl = xb::alltrim(ug->str("UGREMURL"));
        locurl = xb::alltrim(ug->str("UGLOCURL"));
        ug.close(true);
    }
    if (remurl.empty() && s.vars.logicalOr("plumoguy", false)) return;
    // A base address in the row wins; the session's setting only fills in for an empty one.
    if (letter == "R" && rempath.empty()) rempath = xb::alltrim(s.userGuideAddress);
    if (letter == "R" && rempath.empty()) {
        rt::MessageSpec m;
        m.text = "The on-line user guide has no address set\n\nGive its address in the settings (userGuideAddress), "
                 "or choose the local user guide in User Guide Options";
        m.title = "User Guide";
        m.icon = rt::Icon::Information;
        s.dialogs().message(m);
        return;
    }
    const std::string address =
        userGuideAddress(letter, rempath, remurl, xb::alltrim(s.vars.textOr("ugLocPath", "")), locurl);
    rt::hypug(s, address);
}

}  // namespace K6COMMON
