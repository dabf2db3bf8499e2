// The copy-and-paste board SURFBORD: a scratch pad of one free text kept in the system table
// `surfbord` (memo surfdata, the first record) of the default folder, opened modally by the notes
// editor's Surf Board button. Every way out (Close, Escape, the window's close box) writes the text
// as it stands, byte for byte; Print prints it without its leading and trailing blanks (report
// "surfbord", the printer dialog first).
//
// Choices made here:
//   - a table whose records are all deleted shows nothing and would take the text nowhere, so the
//     board then appends a blank record for it, as it does for an empty table;
//   - a text holding a character the table's code page cannot store is refused when the board is
//     left, with the suite's one message naming the character (rt::checkStorable); then the user
//     chooses: back to the board to edit the text (the default), or close without saving (the table
//     keeps what it held). The application's end closes the board the same way (Qt closes every
//     window before it quits, and a board kept open keeps the application running);
//   - Print refuses such a text with the same message and prints nothing; the print cursor
//     `prtsurf` takes the table's code page.
#pragma once
#include <memory>

#include "notes/memotext.h"
#include "ui/template.h"

namespace Ui {
class SURFBORD;
}
namespace xb {
class CodePage;
}

namespace notes {

class SURFBORD : public ui::Screen {
    Q_OBJECT
public:
    explicit SURFBORD(rt::Session& s, QWidget* parent = nullptr);
    ~SURFBORD() override;

    // The board's text as it would be stored.
    QString text() const;
    void print();

protected:
    void load() override;
    void buildControls() override;
    void setup() override;
    void destroyStep() override;
    void unload() override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    // Whether the board may close: its text can be stored, or the user chose to close without saving.
    bool mayClose();
    const xb::CodePage& codePage();

    std::unique_ptr<Ui::SURFBORD> form_;
    MemoText memo_;
    bool opened_ = false;
    bool discard_ = false;  // closing without saving (the text cannot be stored)
};

}  // namespace notes
