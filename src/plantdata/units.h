// Sizes, units and months of the shared module HM004P01.
//
// A size is a number of millimetres; a pair (first, second) is a range, equal values one size. A
// unit code has two letters: the form ("D" one decimal, "Q" whole units and quarters) and the unit
// ("M" metres, "C" centimetres, "m" millimetres, "F" feet, "I" inches); letter case counts.
//
//   cvsizes(s1, s2, code)     the pair shown in the user's system (`uomsystem` "I": imperial, else
//                             metric), e.g. "1½-3ft", "25-30cm"
//   uomsetter(code)           the code adapted to the user's system (`uomsystem` "M": metric, else
//                             imperial)
//   NumsForEdit(s1, s2, code) the two numbers of a size pair's edit boxes (npubvar1, npubvar2) and
//                             the millimetres they stand for (npubvar3, npubvar4)
//   dectofract(n)             N brought to the nearest quarter by hundredths bands
//   cvins, getcsize, cvflsize sizes in hundredths of an inch, with the fraction signs
//   mthsntoc, mthscton        month name and number shifted by six months unless `hemisphere` is "N"
//   mthscvFlMo()              the twelve flowering months of the current `wfflowers` row shifted so
//
// Choices made here:
//  - every rounding goes to the nearest value at its decimals with halves away from zero, decided on
//    the decimal value rather than on its binary neighbour: 1150 mm in metres is "1.2m";
//  - the fraction signs are the Western code page's ¼ ½ ¾ (188 to 190), held here as their Unicode
//    characters (the text is UTF-8 up to the table);
//  - mthscvFlMo reads all twelve months before it writes any, and writes the row once;
//  - a number that needs more room than its usual width (cvins over 99.99 inches) is written whole.
#pragma once
#include <string>
#include <string_view>

namespace rt {
class Session;
}

namespace HM004P01 {

// Rounds V to DEC decimals, halves away from zero, as the decimal number V stands for.
double roundHalfAway(double v, int dec);

std::string cvsizes(const rt::Session& s, double size1, double size2, std::string_view code);
std::string uomsetter(const rt::Session& s, std::string_view code);

struct EditNumbers {
    double n1 = 0, n2 = 0;    // npubvar1, npubvar2
    double mm1 = 0, mm2 = 0;  // npubvar3, npubvar4
};
// Sets npubvar1 to npubvar4 and returns them.
EditNumbers NumsForEdit(rt::Session& s, double size1, double size2, std::string_view code);

double dectofract(double number);

std::string cvins(double hundredths);
std::string getcsize(double size1, double size2);
std::string cvflsize(double size1, double size2);

// MONTH 1 to 12. mthsntoc reads the host's array `mths` (twelve names in calendar order).
std::string mthsntoc(const rt::Session& s, int month);
int mthscton(const rt::Session& s, int month);
// Rewrites the current row of the caller's work table `wfflowers` (nothing with `hemisphere` "N").
void mthscvFlMo(rt::Session& s);

}  // namespace HM004P01
