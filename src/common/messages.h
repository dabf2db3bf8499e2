// Message texts by call code (module HMPROCS; getMESG also in HM004P01, showmesage also in
// K6COMMON, identical): the table messages holds, per ten-character call code, the English text
// and the text in the other language.
#pragma once
#include <string>

#include "common/session.h"

namespace HMPROCS {

// The product name of an edition: "Tuskel Tavra" for "T", "Plumo Tavra Pro" for "P", "Plumo Tavra"
// otherwise.
std::string productName(const std::string& tavracode);
// Names the product of the edition in TEXT: under "T" every "Plumo Tavra" becomes "Tuskel Tavra";
// under "P" every "Plumo Tavra" becomes "Plumo Tavra Pro", leaving a "Plumo Tavra Pro" that is
// there already as it is. Case-sensitive; other editions change nothing.
std::string rewriteEdition(const std::string& text, const std::string& tavracode);

// The text of the call code in the variable callcode (other language: omesage), rewritten for the
// edition; a code without a row gives the out-of-date notice and leaves the product name in
// tavraname.
std::string getMESG(rt::Session& s, bool otherLanguage = false);
// The row's omesage when PA_altlang is true, else its mesage; DEFLT when the code has no row.
std::string GetMesage(rt::Session& s, const std::string& deflt, const std::string& callcode);
// A message box (question icon, OK) whose title and text are replaced by the other-language texts
// of their call codes while PA_altlang is true; closes by itself after DELAYMS when above 0.
void showmesage(rt::Session& s, const std::string& title, const std::string& text,
                const std::string& titleCode, const std::string& textCode, int delayMs);
// Retired lookup: the row's omesage when it is not empty, else DEFLT.
std::string zzzGetMesage(rt::Session& s, const std::string& deflt, const std::string& callcode);
// The caption of a control by screen code and control name from the open table captions: the
// other-language caption when PA_altlang is true and it is not empty, else the English one;
// "XXXXX" when there is no row. captions must be open.
std::string getcaption(rt::Session& s, const std::string& screen, const std::string& control);

// The row of a call code in messages.
struct MessageRow {
    bool found = false;
    std::string mesage, omesage;
    double altlangno = 0;
};
// Looks CALLCODE up in messages (opened here when it is not open, and then closed again; when it
// was open it stays open, current, ordered by callcode).
MessageRow lookupMessage(rt::Session& s, const std::string& callcode);

}  // namespace HMPROCS

namespace HM004P01 {
using HMPROCS::getMESG;
}
namespace K6COMMON {
using HMPROCS::showmesage;
}
