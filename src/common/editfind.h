// The standard edit functions of the Edit pad and its Find and Replace dialog; they work on the
// focused text box (a line edit, an edit box, a plain-text box, the text of an editable combo box).
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;
class QCheckBox;
class QPushButton;

namespace rt {

// The text box that the edit functions work on: the focused widget when it is one, else null.
QWidget* editTarget();
// Runs an edit function ("undo", "cut", "copy", "paste", "selectAll") on the focused text box.
void runEditFunction(const char* function);

// Selects the next occurrence of WHAT after the cursor of BOX (from the start when none follows);
// false when the text has none.
bool findInTextBox(QWidget* box, const QString& what, bool caseSensitive);
// Replaces the selection when it is WHAT, then selects the next occurrence; false when none is left.
bool replaceInTextBox(QWidget* box, const QString& what, const QString& with, bool caseSensitive);
// Replaces every occurrence; the number replaced.
int replaceAllInTextBox(QWidget* box, const QString& what, const QString& with, bool caseSensitive);

// The Find / Replace dialog over one text box (FINDREPLACE; txtFind, txtReplace, chkCase,
// cmdFindNext, cmdReplace, cmdReplaceAll, cmdClose).
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QWidget* target, bool replace, QWidget* parent = nullptr);
    QWidget* target() const { return target_; }

private:
    void report(bool found);
    QPointer<QWidget> target_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* case_;
};

// Opens the dialog over the focused text box (nothing happens when no text box has the focus).
FindReplaceDialog* openFindReplace(bool replace);

}  // namespace rt
