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
//     left, with the message naming the character; the board stays open with the text, and nothing
//     is written.
#pragma once
#include <memory>

#include "notes/memotext.h"
#include "ui/template.h"

namespace Ui {
class SURFBORD;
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
    bool storable();

    std::unique_ptr<Ui::SURFBORD> form_;
    MemoText memo_;
    bool opened_ = false;
};

}  // namespace notes
