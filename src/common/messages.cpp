// Message texts by call code.
#include "common/messages.h"

#include <cctype>

#include "common/tables.h"
#include "common/text.h"

namespace HMPROCS {

using rt::Session;

std::string productName(const std::string& tavracode) {
    if (tavracode == "T") return "Tuskel Tavra";
    if (tavracode == "P") return "Plumo Tavra Pro";
    return "Plumo Tavra";
}

std::string rewriteEdition(const std::string& text, const std::string& tavracode) {
    static const std::string base = "Plumo Tavra";
    if (tavracode == "T") return rt::replaceAll(text, base, "Tuskel Tavra");
    if (tavracode != "P") return text;
    // Every "Plumo Tavra" gains " Pro", except where the text names the Pro edition already (the
    // name followed by " Pro" and then no further letter).
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t at = text.find(base, pos);
        if (at == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        size_t after = at + base.size();
        out.append(text, pos, after - pos);
        bool isPro = text.compare(after, 4, " Pro") == 0 &&
                     (after + 4 >= text.size() || !std::isalnum(static_cast<unsigned char>(text[after + 4])));
        if (!isPro) out += " Pro";
        pos = after;
    }
    // A stored "PlumoTavraPro" also names the Pro edition.
    return rt::replaceAll(out, "PlumoTavraPro", "Plumo Tavra Pro");
}

MessageRow lookupMessage(Session& s, const std::string& callcode) {
    MessageRow row;
    rt::UseTable t(s, "messages");
    t->setOrder("CALLCODE");
    // Call codes are ten characters: a shorter code is the code padded with blanks, never a prefix.
    if (rt::charCount(callcode) > 10) return row;
    if (!t->seek(xb::Value::str(rt::padr(callcode, 10)))) return row;
    row.found = true;
    row.mesage = t->str("MESAGE");
    row.omesage = t->str("OMESAGE");
    row.altlangno = t->num("ALTLANGNO");
    return row;
}

std::string getMESG(Session& s, bool otherLanguage) {
    const std::string edition = s.vars.textOr("tavracode", "M");
    MessageRow row = lookupMessage(s, s.vars.textOr("callcode", ""));
    if (row.found) return rewriteEdition(otherLanguage ? row.omesage : row.mesage, edition);
    std::string name = productName(edition);
    s.vars.setText("tavraname", name);
    return "Your HELP file is out of date\n\nPlease visit the " + name +
           " Product Support page\nand download the latest version";
}

std::string GetMesage(Session& s, const std::string& deflt, const std::string& callcode) {
    MessageRow row = lookupMessage(s, callcode);
    if (!row.found) return deflt;
    return s.vars.logicalOr("PA_altlang", false) ? row.omesage : row.mesage;
}

std::string zzzGetMesage(Session& s, const std::string& deflt, const std::string& callcode) {
    MessageRow row = lookupMessage(s, callcode);
    if (row.found && !rt::trim(row.omesage).empty()) return row.omesage;
    return deflt;
}

void showmesage(Session& s, const std::string& title, const std::string& text, const std::string& titleCode,
                const std::string& textCode, int delayMs) {
    rt::MessageSpec m;
    m.title = title;
    m.text = text;
    if (s.vars.logicalOr("PA_altlang", false)) {
        MessageRow t = lookupMessage(s, titleCode);
        if (t.found && !rt::trim(t.omesage).empty()) m.title = t.omesage;
        MessageRow x = lookupMessage(s, textCode);
        if (x.found && !rt::trim(x.omesage).empty()) m.text = x.omesage;
    }
    m.icon = rt::Icon::Question;
    m.buttons = rt::Buttons::Ok;
    m.timeoutMs = delayMs > 0 ? delayMs : 0;
    s.dialogs().message(m);
}

std::string getcaption(Session& s, const std::string& screen, const std::string& control) {
    // captions must be open (opening it is the caller's business).
    xb::WorkArea& c = s.data.area("captions");
    const std::string form = rt::trim(rt::upper(screen));
    const std::string name = rt::trim(rt::upper(control));
    // The older key is the screen code and the control name; rows of any parent path match.
    bool found = c.locate([&](xb::WorkArea& w) {
        return rt::trim(rt::upper(w.str("FORMCD"))) == form && rt::trim(rt::upper(w.str("LABELNAME"))) == name;
    });
    if (!found) return "XXXXX";
    std::string other = c.str("OCAPTION");
    if (s.vars.logicalOr("PA_altlang", false) && !rt::trim(other).empty()) return xb::rtrim(other);
    return xb::rtrim(c.str("ECAPTION"));
}

}  // namespace HMPROCS
