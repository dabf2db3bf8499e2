// Care classifications: the rules every writer of a `cultures` table keeps, in one place (the care
// classification screens and `newculture` of the shared module).
//
//  - a code is one letter; a new classification takes the first code without a live record, "A" to
//    "Z" and then "a" to "z" (letter case counts: "a" is not "A"); deleted records free their code;
//  - the to-do description is unique ignoring letter case and surrounding blanks, and both
//    descriptions are stored trimmed (the field fills them with blanks);
//  - the code is taken under the table lock, so two users never take one code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {
class Session;
}
namespace xb {
class WorkArea;
}

namespace plantdata {

inline constexpr int kCultureTextWidth = 25;

// "ABC...XYZabc...xyz": the 52 codes in the order a new classification takes them.
std::string_view cultureCodes();

// A description as it is stored and compared: blanks removed at both ends, cut to the field's 25
// characters.
std::string cultureText(std::string_view description);

// The first code of cultureCodes() that no live record of CULTURES (a table in the `cultures`
// layout) carries; "" when all 52 are taken. Reads the table as it is on disk now; the caller
// that appends with the code holds the table lock (addCulture does).
std::string firstFreeCultureCode(xb::WorkArea& cultures);

// Whether a live record other than the one of code EXCEPTCODE (empty: none excepted) has the to-do
// description DESCRIPTION, ignoring letter case and surrounding blanks.
bool cultureDescriptionTaken(xb::WorkArea& cultures, std::string_view description,
                             std::string_view exceptCode = {});

enum class AddCulture { Added, BlankTodo, BlankDone, Duplicate, NoCode };

struct NewCulture {
    AddCulture result = AddCulture::NoCode;
    std::string code;    // the code taken when Added
    uint32_t recno = 0;  // the new record when Added (it is current)
};

// Adds a classification under the table lock: refuses a blank to-do or done description and a
// to-do description that exists already, takes the first free code (NoCode when none is left) and
// appends the record with both descriptions trimmed and both Specimens flags (hm629in, hm629out)
// false: a new classification is never a protected one. Nothing is written unless the result is Added.
// A text the table's code page cannot hold is refused by the engine (error 2029) before anything
// is written.
NewCulture addCulture(xb::WorkArea& cultures, std::string_view todo, std::string_view done,
                      bool phTrigger = false);

}  // namespace plantdata
