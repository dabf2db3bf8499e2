// HM000S01 "Help Message", modal: the help text of the call code in callcode from messages, in
// English or the other language, printed as report HM000R01. In the maker's editing mode
// (plumoguy) the text can be edited and saved, a missing text record is created on opening, and
// with puShowBoth the English and the other-language text stand side by side for a translator.
//
// Two builds: Editing (the programs HM611 and HM641) as above; Plain (HM620 and HM618), where the
// editing functions never appear (plumoguy is off while the screen is open), the maker's save
// button reads "Change" and the other-language box is held in the variable mesage while the screen
// is open. By default the build follows progname.
//
// Choices made here:
//   - both saves write the record of the call code the screen was opened with (oCallcode), whatever
//     callcode holds by then;
//   - the Plain build gives plumoguy and mesage their values back when it closes;
//   - a saved text keeps the kind of line break the stored text had (CR LF, CR or LF);
//   - the texts are looked up by the whole call code, never a prefix;
//   - the text is shown and printed with its own white space (runs of blanks, tabs, indents and
//     blank lines), its web addresses made links without changing it.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ui/template.h"

namespace Ui {
class HM000S01;
}

namespace ui {

enum class HelpBuild { Editing, Plain };
// The build of the running program: Plain for HM620 and HM618, else Editing.
HelpBuild helpBuildOf(const rt::Session& s);

class HM000S01 : public Screen {
    Q_OBJECT
public:
    HM000S01(rt::Session& s, QWidget* parent = nullptr);
    HM000S01(rt::Session& s, HelpBuild build, QWidget* parent = nullptr);
    ~HM000S01() override;

    void masterSave();
    void translatorSave();
    void print();

    bool editingAllowed() const { return editingAllowed_; }
    bool sideBySide() const { return showBoth_; }
    const std::string& oCallcode() const { return oCallcode_; }
    // The text of Mesage as it would be saved or printed.
    std::string shownText() const;

protected:
    void buildControls() override;
    void setup() override;
    void destroyStep() override;

private:
    void showText(const std::string& text);
    void notice(const std::string& text, const std::string& title, int timeoutMs = 0);
    // Whether the texts' code page holds TEXT; false after the refusal was shown.
    bool storable(xb::WorkArea& messages, const std::string& text);

    std::unique_ptr<Ui::HM000S01> form_;
    HelpBuild build_;
    bool editingAllowed_ = false, editable_ = false, showBoth_ = false;
    std::string oCallcode_, pendingmsg_, english_, other_, breaks_ = "\n";
    std::string shown_;  // the text shown in Mesage, one '\n' per line break
    double altlangno_ = 0;
    int codePage_ = 1252;  // of messages: the print cursor printtop takes it
    std::optional<bool> savedPlumoguy_;
    bool hadMesage_ = false;
    std::string savedMesage_;
};

}  // namespace ui
