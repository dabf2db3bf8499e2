// Plant families: the family code and the rule by which a new family gets its number and letter.
// Every writer that adds a family (the family work screen, the attach screen, the copy of a plant from
// a master database) goes through addFamily, so two users never take one number.
//
// The family code links genera to families (gendata.familycd): the letter ucode followed by famno
// right-aligned in three characters ("U  7"). The number of a new family is the highest famno among
// the families not marked as deleted plus one, 1 when there is none; three digits hold at most 999,
// and a family past that is refused (nothing is written).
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

inline constexpr int kMaxFamilyNumber = 999;

// "U" + famno in three characters, right-aligned.
std::string familyCode(std::string_view ucode, double famno);
// The code of the current record of a families work area.
std::string familyCode(const xb::WorkArea& families);

// The letter of a family added now: "M" in the maker's editing mode (plumoguy), else "U".
std::string newFamilyLetter(const rt::Session& s);

struct NewFamily {
    uint32_t recno = 0;
    int famno = 0;
    std::string code;
};

// Appends the family NAME with the next number and LETTER under the table lock; famnotes stays
// empty and the new record becomes current. Throws xb::Error(NumericOverflow) when the next number
// would pass 999 (nothing written).
NewFamily addFamily(rt::Session& s, xb::WorkArea& families, std::string_view name, std::string_view letter);

}  // namespace plantdata
