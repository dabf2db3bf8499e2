// Prediction switches (module K6COMMON): per plant database, a logical switch per code in the table
// predicts of the data folder fipath, which screens use to turn a prediction aid on or off. The
// switch of the current screen is held in the public variable usepredict.
//
// Choices made here:
//  - predicts is created by the first getPredict of a data folder under a lock on the folder, so
//    two users starting at once never both create it (the second waits and then opens it); no
//    message is shown while that lock is held;
//  - codes are looked up whole (a code shorter than the field is padded, never a prefix of a
//    longer code), and a code the table's code page cannot hold is simply not found (getPredict
//    then answers true without storing anything).
#pragma once
#include <string>

#include "common/session.h"

namespace K6COMMON {

// The code's switch, also left in usepredict. A data folder without predicts gets the table; a
// code without a row answers true and gets a row with the switch on.
bool getPredict(rt::Session& s, const std::string& code);
// Stores the code's switch; never creates the table or a row ("File PREDICTS not found",
// "Record not found in PREDICTS").
void chgPredict(rt::Session& s, const std::string& code, bool value);

}  // namespace K6COMMON
