// The standard edit functions and Find / Replace.
#include "common/editfind.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace rt {

// Finds the text box the user is working in and runs edit commands, searches and replacements on
// it. A line edit is handled through its string and selection, the two document editors through
// QTextCursor, and both kinds of search wrap round to the start. The dialog remembers the box it
// was opened for, passes its fields to these functions on each click and shows the outcome in its
// title.
QWidget* editTarget() {
    QWidget* w = QApplication::focusWidget();
    if (!w) {
        // When no widget has the keyboard focus, the active window still remembers which of its
        // children had it last.
        if (QWidget* win = QApplication::activeWindow()) w = win->focusWidget();
    }
    // A combo box keeps its typed text in an inner line edit; one that is not editable has none,
    // so there is nothing to edit.
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w;
    return nullptr;
}

void runEditFunction(const char* function) {
    // The function is looked up by name at run time, so it must be a slot without arguments,
    // written without parentheses, such as copy or undo. A name the widget lacks does nothing.
    if (QWidget* w = editTarget()) QMetaObject::invokeMethod(w, function, Qt::DirectConnection);
}

namespace {

Qt::CaseSensitivity cs(bool caseSensitive) { return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }

bool findInDocument(QWidget* box, QTextDocument* doc, QTextCursor from, const QString& what, bool caseSensitive,
                    QTextCursor& out) {
    QTextDocument::FindFlags flags;
    if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
    out = doc->find(what, from, flags);
    // Nothing was found after the cursor, so the search runs once more from the start of the
    // document.
    if (out.isNull()) out = doc->find(what, QTextCursor(doc), flags);
    (void)box;
    return !out.isNull();
}

}  // namespace

bool findInTextBox(QWidget* box, const QString& what, bool caseSensitive) {
    if (!box || what.isEmpty()) return false;
    if (auto* le = qobject_cast<QLineEdit*>(box)) {
        const QString text = le->text();
        // Starting one past the selected match moves on yet still finds overlaps: in "aaa", a
        // search for "aa" with the match at 0 selected starts at 1 and finds the one at 1.
        int from = le->hasSelectedText() ? le->selectionStart() + 1 : le->cursorPosition();
        int at = text.indexOf(what, from, cs(caseSensitive));
        // The second search covers the text before the cursor. A sole match that is already
        // selected is found again this way and counts as found.
        if (at < 0) at = text.indexOf(what, 0, cs(caseSensitive));
        if (at < 0) return false;
        le->setSelection(at, static_cast<int>(what.size()));
        return true;
    }
    QTextCursor found;
    if (auto* te = qobject_cast<QTextEdit*>(box)) {
        QTextCursor c = te->textCursor();
        // Collapsing the selection to its start plus one gives the same overlap behaviour as in
        // the line edit, since find() would otherwise start after the selection.
        if (c.hasSelection()) c.setPosition(c.selectionStart() + 1);
        if (!findInDocument(box, te->document(), c, what, caseSensitive, found)) return false;
        te->setTextCursor(found);
        return true;
    }
    if (auto* pe = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor c = pe->textCursor();
        if (c.hasSelection()) c.setPosition(c.selectionStart() + 1);
        if (!findInDocument(box, pe->document(), c, what, caseSensitive, found)) return false;
        pe->setTextCursor(found);
        return true;
    }
    return false;
}

// Replaces only when the current selection is itself a match, then selects the next one, so a
// first click with nothing selected merely finds. In "cat cat" with the first word selected,
// replacing by "dog" leaves the cursor at 3 and selects the match at 4. The result tells whether
// that next search succeeded.
bool replaceInTextBox(QWidget* box, const QString& what, const QString& with, bool caseSensitive) {
    if (!box || what.isEmpty()) return false;
    auto matches = [&](const QString& sel) { return sel.compare(what, cs(caseSensitive)) == 0; };
    if (auto* le = qobject_cast<QLineEdit*>(box)) {
        if (le->hasSelectedText() && matches(le->selectedText())) {
            int start = le->selectionStart();
            le->insert(with);
            le->setCursorPosition(start + static_cast<int>(with.size()));
        }
    } else if (auto* te = qobject_cast<QTextEdit*>(box)) {
        QTextCursor c = te->textCursor();
        if (c.hasSelection() && matches(c.selectedText())) c.insertText(with);
        // textCursor() returns a copy; setting it back puts the box's cursor behind the inserted
        // text, where the next search begins.
        te->setTextCursor(c);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor c = pe->textCursor();
        if (c.hasSelection() && matches(c.selectedText())) c.insertText(with);
        pe->setTextCursor(c);
    } else {
        return false;
    }
    return findInTextBox(box, what, caseSensitive);
}

int replaceAllInTextBox(QWidget* box, const QString& what, const QString& with, bool caseSensitive) {
    if (!box || what.isEmpty()) return 0;
    if (auto* le = qobject_cast<QLineEdit*>(box)) {
        QString text = le->text();
        int n = static_cast<int>(text.count(what, cs(caseSensitive)));
        // Without a match the box is left untouched, so no empty step enters its undo history.
        if (n) {
            text.replace(what, with, cs(caseSensitive));
            le->selectAll();
            le->insert(text);  // one undo step
        }
        return n;
    }
    QTextDocument* doc = nullptr;
    if (auto* te = qobject_cast<QTextEdit*>(box)) doc = te->document();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(box)) doc = pe->document();
    if (!doc) return 0;
    QTextDocument::FindFlags flags;
    if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
    int n = 0;
    QTextCursor edit(doc);
    // The edit block joins all the replacements into one undo step.
    edit.beginEditBlock();
    QTextCursor c = doc->find(what, QTextCursor(doc), flags);
    while (!c.isNull()) {
        // insertText() overwrites the match and leaves the cursor behind the new text, so the next
        // search skips it. Replacing "a" by "aa" therefore comes to an end.
        c.insertText(with);
        ++n;
        c = doc->find(what, c, flags);
    }
    edit.endEditBlock();
    return n;
}

FindReplaceDialog::FindReplaceDialog(QWidget* target, bool replace, QWidget* parent)
    : QDialog(parent), target_(target) {
    setObjectName("FINDREPLACE");
    setWindowTitle(replace ? "Replace" : "Find");
    // The dialog deletes itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    find_ = new QLineEdit(this);
    find_->setObjectName("txtFind");
    replace_ = new QLineEdit(this);
    replace_->setObjectName("txtReplace");
    case_ = new QCheckBox("Match case", this);
    case_->setObjectName("chkCase");
    auto* lblFind = new QLabel("Find what:", this);
    auto* lblReplace = new QLabel("Replace with:", this);
    grid->addWidget(lblFind, 0, 0);
    grid->addWidget(find_, 0, 1);
    grid->addWidget(lblReplace, 1, 0);
    grid->addWidget(replace_, 1, 1);
    grid->addWidget(case_, 2, 1);
    lblReplace->setVisible(replace);
    replace_->setVisible(replace);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* next = button("cmdFindNext", "Find Next");
    QPushButton* one = button("cmdReplace", "Replace");
    QPushButton* all = button("cmdReplaceAll", "Replace All");
    QPushButton* close = button("cmdClose", "Close");
    one->setVisible(replace);
    all->setVisible(replace);
    // Enter in either text field triggers Find Next.
    next->setDefault(true);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(next, &QPushButton::clicked, this,
            [this] { report(findInTextBox(target_, find_->text(), case_->isChecked())); });
    connect(one, &QPushButton::clicked, this, [this] {
        report(replaceInTextBox(target_, find_->text(), replace_->text(), case_->isChecked()));
    });
    connect(all, &QPushButton::clicked, this,
            [this] { report(replaceAllInTextBox(target_, find_->text(), replace_->text(), case_->isChecked()) > 0); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void FindReplaceDialog::report(bool found) {
    // No member stores the mode; the visibility of the replacement field stands in for it, which
    // works because reports come only from clicks in the open dialog.
    setWindowTitle(found ? (replace_->isVisible() ? "Replace" : "Find")
                         : QString("\"%1\" not found").arg(find_->text()));
}

FindReplaceDialog* openFindReplace(bool replace) {
    // The target has to be taken before the dialog is shown, because the dialog then takes the
    // focus itself.
    QWidget* target = editTarget();
    if (!target) return nullptr;
    // As a child of the target's window, the dialog is destroyed together with that window.
    auto* d = new FindReplaceDialog(target, replace, target->window());
    // The flag is set before show() because changing window flags hides a window that is already
    // visible.
    d->setWindowFlag(Qt::Tool);
    d->show();
    return d;
}

}  // namespace rt
