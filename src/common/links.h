// Addresses handed to the desktop: the main form's hyperlink object hypug and its shortcut menu
// shortMenu. Only http and https addresses and local files of document kinds are opened.
//
// One rule finds the web addresses of a text, for every screen that shows them as links (the help
// text, the family notes, the notes editor) and for the notes editor's Web Address tool: "http://"
// or "https://" in any letter case, up to (not including) the first blank, CR, LF or paragraph
// separator after it, or the end of the text; a tab does not end it. What that rule finds opens as
// it is written: the characters a URL may not hold as they are (blanks, tabs, | { } ^ " < > \ `,
// a % not followed by two hexadecimal digits, letters outside ASCII) are percent-encoded on the way
// to the desktop. An address is shown as a link only when it opens (it names a host); one refused
// is refused with the reason it fails for, which the error log keeps.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "common/session.h"

namespace rt {

// The length of the web scheme ("http://" 7, "https://" 8) that begins at POS of TEXT, any letter
// case; 0 when none begins there.
int webSchemeAt(const QString& text, int pos);
// Where the web address beginning at START of TEXT ends, by the rule above.
int webAddressEnd(const QString& text, int start);

struct WebAddress {
    int start = 0;
    int length = 0;
    std::string url;  // the address as it is opened (percent-encoded)
};
// The web addresses of TEXT that are shown as links: found by the rule above, and opening.
std::vector<WebAddress> linkedAddresses(const QString& text);

// Whether ADDRESS may be handed to the desktop's browser or file handler: an http or https
// address (as the rule above finds it, with a host), or an existing local file (a path or a file:
// address) of a document kind (web pages, text, PDF, office documents, pictures). On success
// NORMALIZED receives the address to open; otherwise WHY receives the reason.
bool addressAllowed(const std::string& address, std::string* normalized = nullptr, std::string* why = nullptr);

// hypug: sets the target and clicks it. An address that is refused or that the desktop cannot
// open raises error 1881 ("Error in hyperlink") through the installed handler; a local file the
// desktop cannot open goes to the session's document view (showDocument) first.
void hypug(Session& s, const std::string& target);
// Opens an allowed address, silently doing nothing otherwise (the shutdown screen's links).
void openAddressQuietly(Session& s, const std::string& target);

// shortMenu: pops a menu of PROMPTS at the mouse, given in the menu markup of the host's menu
// object ("\-" a separator, "\<" before the access key); the chosen bar number, 0 for none.
int shortMenu(Session& s, const std::vector<std::string>& prompts);

// A prompt of the menu markup as a toolkit menu text: "\<" marks the access key ("&"), a literal
// "&" is doubled; a separator "\-" stays as it is.
std::string menuPromptText(const std::string& markup);

// Plain text as HTML with its web addresses made links: every character of the text shown as it
// is (runs of blanks, tabs and line breaks kept; CR LF and a lone CR are line breaks).
std::string linkedHtml(const std::string& plain);

}  // namespace rt
