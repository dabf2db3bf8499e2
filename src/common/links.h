// Addresses handed to the desktop: the main form's hyperlink object hypug and its shortcut menu
// shortMenu. Only http and https addresses and local files of document kinds are opened.
#pragma once
#include <string>
#include <vector>

#include "common/session.h"

namespace rt {

// Whether ADDRESS may be handed to the desktop's browser or file handler: an http or https
// address, or an existing local file (a path or a file: address) of a document kind (web pages,
// text, PDF, office documents, pictures). On success NORMALIZED receives the address to open.
bool addressAllowed(const std::string& address, std::string* normalized = nullptr, std::string* why = nullptr);

// hypug: sets the target and clicks it. An address that is refused or that the desktop cannot
// open raises error 1881 ("Error in hyperlink") through the installed handler.
void hypug(Session& s, const std::string& target);
// Opens an allowed address, silently doing nothing otherwise (the shutdown screen's links).
void openAddressQuietly(Session& s, const std::string& target);

// shortMenu: pops a menu of PROMPTS at the mouse, given in the menu markup of the host's menu
// object ("\-" a separator, "\<" before the access key); the chosen bar number, 0 for none.
int shortMenu(Session& s, const std::vector<std::string>& prompts);

// A prompt of the menu markup as a toolkit menu text: "\<" marks the access key ("&"), a literal
// "&" is doubled; a separator "\-" stays as it is.
std::string menuPromptText(const std::string& markup);

// Plain text as HTML with its web addresses made links (line breaks kept).
std::string linkedHtml(const std::string& plain);

}  // namespace rt
