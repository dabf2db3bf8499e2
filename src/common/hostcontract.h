// The host contract: the public variables a host declares and sets before a program runs.
#pragma once
#include "common/session.h"

namespace rt {

// Declares every host variable with its default (a variable that exists keeps its value):
// texts fipath, progspath, datefmt, puuserfont, puVersText, tutorde, olangname, ugLocPath, mesage,
// tavracode ("M"), sysissue, puUserGuid ("L", the local guide), stpath, puProductAddress (the product's web site); numbers puusercd (1), punagcount,
// pufontsize, eflag, oflag, tutorno, stepno, altlangno, scrwidth, scrheight, addtofont (1);
// logicals pucanusefiles, useResize, punagger, puShowflag, pudoshutcode, windowshade (true),
// pudocolors, putraceformlogs, pufontbold, PA_altlang, plumoguy, tutison, getoutprog, goscreen1,
// pShowBalloons, usepredict, puMasterOpen, puShowBoth (false).
void declareHostVariables(Session& s);

// Sets the texts the plant services read of the host: linesep, the separator between the sections
// of assembled notes (a blank line: two carriage returns), and mths, the twelve month names in
// calendar order in the active language (the message texts XR421S0134 to XR421S0145; the English
// name where a text is missing or empty).
void setHostTexts(Session& s);

}  // namespace rt
