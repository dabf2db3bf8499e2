// Text the table's code page cannot hold: one rule for every screen of the suite.
//
// Users type any Unicode text; a table stores one single-byte code page (cp1252 by default), and the
// engine refuses a character it lacks with error 2029. So that a typed character never reaches the
// error handler as a failure:
//   - a lookup (seek, incremental search, duplicate test) with such text finds nothing: no stored key
//     can hold the character. seekText does that and never raises;
//   - a write of such text is refused before anything is written, with one message naming the
//     characters and the code page; the screen stays open with the user's text. checkStorable shows
//     the message and says whether the write may go ahead. A screen calls it where its other checks
//     of the box are made (on the button, or on leaving the box);
//   - error 2029 that still reaches errtrapa from anywhere else is logged and the program goes on.
//
//     void HM611S02::save() {
//         rt::Session& s = session();
//         const std::string name = rt::trim(form_->txtName->text().toStdString());
//         xb::WorkArea& t = s.data.area("plants");
//         if (!rt::checkStorable(s, t, {name})) { form_->txtName->setFocus(); return; }
//         if (rt::seekText(t, xb::upperText(name), "plname")) { ...duplicate... }
//         t.replace("plname", xb::Value::str(name));
//     }
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.h"

namespace xb {
class CodePage;
class WorkArea;
}  // namespace xb

namespace rt {

// True when CP can hold every character of UTF8.
bool storable(const xb::CodePage& cp, std::string_view utf8);
// "The character Ł cannot be stored in this database (code page 1252)"; with more than one:
// "The characters Ł, ő cannot be stored in this database (code page 1252)". CHARS as given by
// unstorableChars (text.h).
std::string unstorableMessage(const xb::CodePage& cp, const std::vector<std::string>& chars);
// The message for TEXTS (every character any of them lacks, named once); empty when all fit.
std::string unstorableMessage(const xb::CodePage& cp, std::initializer_list<std::string_view> texts);

// Before a write into AREA's table (or a table of code page CP): true when every one of TEXTS can be
// stored. Otherwise shows the message through the dialog service (a warning, OK) and returns false:
// the caller writes nothing and leaves the user's text in its box.
bool checkStorable(Session& s, xb::WorkArea& area, std::initializer_list<std::string_view> texts);
bool checkStorable(Session& s, const xb::CodePage& cp, std::initializer_list<std::string_view> texts);

// A seek of the text KEY (UTF-8) in AREA's current order, or in TAG which becomes the current order,
// under the session's exact and near settings. When KEY holds a character that the table's code page
// cannot hold, no stored key can match or follow it exactly: the area goes to the end of the table
// and the result is false; nothing is raised.
bool seekText(xb::WorkArea& area, std::string_view key);
bool seekText(xb::WorkArea& area, std::string_view key, std::string_view tag);

}  // namespace rt
