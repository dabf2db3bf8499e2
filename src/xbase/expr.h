// xBase expressions of index tags (key and FOR clauses), compiled against a table's fields.
//
// Evaluation works on stored bytes: text values hold bytes of the table's code page (as keys do),
// so UPPER()/LOWER() use the code page's case tables and LEFT()/SUBSTR() count stored characters.
// Supported: field names (optionally ALIAS. or ALIAS-> qualified with the table's own name),
// + and - on texts (- moves trailing blanks to the end), + - * / on numbers, UPPER, LOWER,
// STR(n[,len[,dec]]), PADR/PADL, LEFT, RIGHT, SUBSTR, ALLTRIM/LTRIM/RTRIM/TRIM, DTOS, VAL, IIF,
// DELETED(), .NOT./!/NOT, .AND./AND, .OR./OR, comparisons (= == <> # != < <= > >=), text, number
// and logical literals (.T. .F.); also RECNO(), EMPTY(), PADC, % and ^/** on numbers, date - date,
// and $ (contained in). Function names may be cut to four letters or more (SUBS, ALLT, DELE).
// Text comparisons use the exact-off rule of xbaseTextEquals below; == compares bytes exactly.
// Anything else is Error(VariableNotFound) for an unknown name, Error(Syntax) for an unparsable
// text or an unknown function, Error(InvalidArgument) for a wrong argument count/type.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "table.h"
#include "value.h"

namespace xb {

class Expr {
public:
    // Compiles TEXT for records of TABLE (field lookup ignores case; literals are encoded into the
    // table's code page). TEXT is UTF-8: an expression read from an index file is decoded from the
    // table's code page first. Throws as described above (a name qualified with another alias:
    // Error(AliasNotFound); a memo or date-time field: Error(TypeMismatch)).
    static std::unique_ptr<Expr> compile(std::string_view text, const Table& table);
    virtual ~Expr() = default;

    // Result kind known at compile time: Text, Number, Logical or Date.
    virtual Kind kind() const = 0;
    // Width of a Text result when it is fixed by the expression (field widths, STR lengths, PADR...);
    // the key length of a character tag. 0 when not fixed. Trimming functions keep their argument's
    // width (keys are padded to the expression's full width).
    virtual int width() const = 0;
    // Evaluates over one record. Text results are code-page bytes (not UTF-8).
    virtual Value eval(const RecordView& rec) const = 0;
    const std::string& text() const { return text_; }

protected:
    std::string text_;
};

// Comparison of two code-page texts under the given exactness (the '=' operator of expressions):
// exact off: the left text equals any right text it begins with (the empty right text equals all;
// a left text shorter than the right one counts as padded with blanks);
// exact on: equal after trailing blanks are ignored.
bool xbaseTextEquals(std::string_view left, std::string_view right, bool exact);

}  // namespace xb
