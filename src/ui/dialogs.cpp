// The dialog service: Qt implementation and scripted double.
#include "ui/dialogs.h"

#include "common/links.h"
#include "ui/platform.h"

#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

using rt::Answer;
using rt::Buttons;
using rt::Icon;

namespace {

// Ties a Qt button to the answer it stands for. The position in the list from buttonsOf matters
// too: message matches buttons, default number and answers by index.
struct ButtonDef {
    QMessageBox::StandardButton button;
    Answer answer;
};

// The order of each list is a rule, not a matter of taste: MessageSpec's defaultButton counts
// through it from 1, wherever the platform's style places the buttons. With YesNoCancel, default 2
// is No.
std::vector<ButtonDef> buttonsOf(Buttons b) {
    using SB = QMessageBox;
    switch (b) {
        case Buttons::Ok: return {{SB::Ok, Answer::Ok}};
        case Buttons::OkCancel: return {{SB::Ok, Answer::Ok}, {SB::Cancel, Answer::Cancel}};
        case Buttons::AbortRetryIgnore:
            return {{SB::Abort, Answer::Abort}, {SB::Retry, Answer::Retry}, {SB::Ignore, Answer::Ignore}};
        case Buttons::YesNoCancel: return {{SB::Yes, Answer::Yes}, {SB::No, Answer::No}, {SB::Cancel, Answer::Cancel}};
        case Buttons::YesNo: return {{SB::Yes, Answer::Yes}, {SB::No, Answer::No}};
        case Buttons::RetryCancel: return {{SB::Retry, Answer::Retry}, {SB::Cancel, Answer::Cancel}};
    }
    // Reached only by a value that is none of the cases above; the box then still has a button to
    // close it.
    return {{SB::Ok, Answer::Ok}};
}

QMessageBox::Icon iconOf(Icon i) {
    switch (i) {
        case Icon::Stop: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        case Icon::Exclamation: return QMessageBox::Warning;
        case Icon::Information: return QMessageBox::Information;
        case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A small frameless window with a text that closes on a key, a click or its time-out.
class WaitWindow : public QDialog {
public:
    WaitWindow(const QString& text) : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setObjectName("WAITWINDOW");
        auto* l = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setObjectName("waittext");
        l->addWidget(label);
        setStyleSheet("QDialog { border: 1px solid palette(dark); background: palette(tooltip-base); }");
        // The size must be settled before the move, which uses width(). With a right edge at 1919
        // and a window 200 wide, the left edge lands at 1919 - 200 - 16 = 1703.
        adjustSize();
        if (QScreen* sc = QGuiApplication::primaryScreen()) {
            QRect a = sc->availableGeometry();
            move(a.right() - width() - 16, a.top() + 16);
        }
    }

protected:
    // Every key closes the window, Escape included; waitWindow does not read the dialog's result,
    // so accept serves all ways out.
    void keyPressEvent(QKeyEvent*) override { accept(); }
    void mousePressEvent(QMouseEvent*) override { accept(); }
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Runs a modal box and turns the way it ended into an Answer: first the time-out, then the button
// clicked, then a fallback for a box closed without one of its buttons.
Answer QtDialogs::message(const rt::MessageSpec& spec) {
    QMessageBox box(iconOf(spec.icon), qs(spec.title), qs(spec.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const auto defs = buttonsOf(spec.buttons);
    std::vector<QAbstractButton*> made;
    // Keeps made parallel to defs, so that one index finds both a button and its answer.
    for (const auto& d : defs) made.push_back(box.addButton(d.button));
    int def = spec.defaultButton;
    // The number is 1-based; 0 or a number past the last button sets nothing and leaves the choice
    // to Qt. The cast holds because addButton returns a QPushButton for a standard button.
    if (def >= 1 && def <= static_cast<int>(made.size()))
        box.setDefaultButton(static_cast<QPushButton*>(made[static_cast<size_t>(def - 1)]));
    bool timedOut = false;
    if (spec.timeoutMs > 0) {
        // The box is the timer's context: once it is destroyed the callback cannot run, so the
        // captured locals are never used after this call returns.
        QTimer::singleShot(spec.timeoutMs, &box, [&] {
            timedOut = true;
            box.done(0);
        });
    }
    box.exec();
    // Tested before the buttons, since a box ended by the timer has no click to look up.
    if (timedOut) return Answer::TimedOut;
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked) return defs[i].answer;
    // Closed by Escape or the close box: the box's escape answer.
    for (const auto& d : defs)
        if (d.answer == Answer::Cancel || d.answer == Answer::No) return d.answer;
    // A single-button box gives its one answer. A set with neither Cancel nor No, such as Abort,
    // Retry, Ignore, gives Cancel here, so callers must expect that value from it.
    return defs.size() == 1 ? defs[0].answer : Answer::Cancel;
}

// A negative time-out shows the window and returns at once, 0 waits for a key or click, and a
// positive one also ends the wait after that many milliseconds.
void QtDialogs::waitWindow(const std::string& text, int timeoutMs) {
    if (timeoutMs < 0) {
        // Shown without waiting: the window stays up while the caller works on and goes when
        // control is back in the event loop.
        auto* w = new WaitWindow(qs(text));
        // No pointer to the window is kept, so closing it must also free it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // Gets the window painted now, while holding back user input that could re-enter the
        // caller's work. It must run before the timer below is started, or it could fire that
        // timer and close the window immediately.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QTimer::singleShot(0, w, &QWidget::close);
        return;
    }
    WaitWindow w(qs(text));
    if (timeoutMs > 0) QTimer::singleShot(timeoutMs, &w, &QDialog::accept);
    w.exec();
}

// Returns the chosen path, or an empty string when the dialog is cancelled.
std::string QtDialogs::openFile(const std::string& title, const std::string& filter,
                                const std::string& buttonCaption) {
    QFileDialog dlg(QApplication::activeWindow(), qs(title));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A native dialog need not honour changed labels, so a caption of the caller's own calls for
    // Qt's dialog.
    dlg.setOption(QFileDialog::DontUseNativeDialog, !buttonCaption.empty());
    if (!filter.empty()) {
        QString f = qs(filter);
        if (!f.contains('(')) {
            // "jpg;png" -> "(*.jpg *.png)"
            QStringList exts = f.split(QRegularExpression("[;,\\s]+"), Qt::SkipEmptyParts);
            // Strips a leading star and dot first, so "jpg", ".jpg" and "*.jpg" all become
            // "*.jpg". A filter that already has a parenthesis skips this and goes to Qt as
            // written.
            for (QString& e : exts) e = "*." + e.remove(QRegularExpression("^\\*?\\.?"));
            f = "(" + exts.join(' ') + ")";
        }
        dlg.setNameFilter(f);
    }
    if (!buttonCaption.empty()) {
        // The dialog of our own captions names its file-name box plainly too.
        dlg.setLabelText(QFileDialog::Accept, qs(buttonCaption));
        dlg.setLabelText(QFileDialog::FileName, QStringLiteral("File Name"));
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first().toStdString();
}

std::string QtDialogs::pickFolder(const std::string& startFolder, const std::string& prompt) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), qs(prompt), qs(startFolder))
        .toStdString();
}

// Returns the 1-based position of the chosen prompt, separators counted: for "Copy", "\-", "Paste"
// the last one gives 3. Dismissing the menu gives 0.
int QtDialogs::popupMenu(const std::vector<std::string>& prompts) {
    QMenu menu;
    std::vector<QAction*> bars;
    for (const auto& p : prompts) {
        if (p == "\\-")
            bars.push_back(menu.addSeparator());
        else
            bars.push_back(menu.addAction(qs(rt::menuPromptText(p))));
    }
    QAction* chosen = menu.exec(QCursor::pos());
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i] == chosen) return static_cast<int>(i + 1);
    return 0;
}

bool QtDialogs::openAddress(const std::string& address) {
    const QUrl url(qs(address));
    // Without a browser the opener would take the page and show nothing: say it was not opened.
    if (url.isLocalFile() && !desktopBrowsesLocalPages()) return false;
    return QDesktopServices::openUrl(url);
}

// The dialog writes the user's choices into the caller's printer, which is to be used for printing
// only when this returns true.
bool QtDialogs::printerDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------
// The scripted double

void ScriptedDialogs::exhausted(const std::string& what) {
    // With a handler set this returns, so each caller records its dialog first and then returns a
    // neutral value of its own; without one the program ends here.
    const std::string text = "The scripted dialogs have no answer left for: " + what;
    if (onExhausted) {
        onExhausted(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

Answer ScriptedDialogs::message(const rt::MessageSpec& spec) {
    Record r{Kind::Message, spec, Answer::Ok, {}, {}};
    // Runs before the queue is looked at, so the hook can still queue the answer to this very box.
    // The record it sees holds the preset Ok, not the final answer.
    if (onShown) onShown(r);
    // OK-only boxes leave the queue untouched. A time-out counts only for them: a Yes/No box with
    // one still takes a queued answer.
    if (spec.buttons == Buttons::Ok) {
        r.answer = spec.timeoutMs > 0 ? Answer::TimedOut : Answer::Ok;
    } else if (answers_.empty()) {
        records_.push_back(r);
        exhausted("message \"" + spec.text + "\" (" + spec.title + ")");
        return Answer::Cancel;
    } else {
        r.answer = answers_.front();
        answers_.pop_front();
    }
    records_.push_back(r);
    return r.answer;
}

void ScriptedDialogs::waitWindow(const std::string& text, int timeoutMs) {
    Record r{Kind::Wait, {}, Answer::Ok, {}, {}};
    r.spec.text = text;
    r.spec.timeoutMs = timeoutMs;
    if (onShown) onShown(r);
    records_.push_back(r);
}

std::string ScriptedDialogs::openFile(const std::string& title, const std::string& filter,
                                      const std::string& buttonCaption) {
    // The record reuses the message fields: title, filter as text, and the button caption as the
    // only prompt.
    Record r{Kind::OpenFile, {}, Answer::Ok, {}, {}};
    r.spec.title = title;
    r.spec.text = filter;
    r.prompts = {buttonCaption};
    if (files_.empty()) {
        records_.push_back(r);
        exhausted("file dialog \"" + title + "\"");
        return {};
    }
    // A queued empty path plays a cancelled dialog, as QtDialogs returns the same for one.
    r.result = files_.front();
    files_.pop_front();
    records_.push_back(r);
    return r.result;
}

std::string ScriptedDialogs::pickFolder(const std::string& startFolder, const std::string& prompt) {
    Record r{Kind::PickFolder, {}, Answer::Ok, {}, {}};
    r.spec.title = prompt;
    // The start folder goes into text and the prompt into title.
    r.spec.text = startFolder;
    if (folders_.empty()) {
        records_.push_back(r);
        exhausted("folder dialog \"" + prompt + "\"");
        return {};
    }
    r.result = folders_.front();
    folders_.pop_front();
    records_.push_back(r);
    return r.result;
}

int ScriptedDialogs::popupMenu(const std::vector<std::string>& prompts) {
    Record r{Kind::PopupMenu, {}, Answer::Ok, {}, prompts};
    if (bars_.empty()) {
        records_.push_back(r);
        exhausted("shortcut menu");
        return 0;
    }
    // The number is not checked against prompts; it counts separators as the real menu does, and a
    // queued 0 plays a dismissed menu.
    int bar = bars_.front();
    bars_.pop_front();
    r.result = std::to_string(bar);
    records_.push_back(r);
    return bar;
}

// Uses no queue: every address gets the result last set by setAddressesOpen.
bool ScriptedDialogs::openAddress(const std::string& address) {
    Record r{Kind::OpenAddress, {}, Answer::Ok, address, {}};
    r.spec.text = address;
    records_.push_back(r);
    return addressesOpen_;
}

bool ScriptedDialogs::printerDialog(QPrinter& printer) {
    Record r{Kind::PrinterDialog, {}, Answer::Ok, {}, {}};
    r.spec.title = printer.docName().toStdString();
    if (answers_.empty()) {
        records_.push_back(r);
        exhausted("printer dialog \"" + r.spec.title + "\"");
        return false;
    }
    // Shares its queue with the message boxes, so a script must queue both kinds in the order they
    // appear. The printer itself is left unchanged.
    r.answer = answers_.front();
    answers_.pop_front();
    records_.push_back(r);
    return r.answer == Answer::Ok;
}

// Returns copies in the order shown, reaching back to the last clear().
std::vector<rt::MessageSpec> ScriptedDialogs::messages() const {
    std::vector<rt::MessageSpec> out;
    for (const auto& r : records_)
        if (r.kind == Kind::Message) out.push_back(r.spec);
    return out;
}

std::vector<std::string> ScriptedDialogs::texts() const {
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (r.kind == Kind::Message) out.push_back(r.spec.text);
    return out;
}

std::vector<std::string> ScriptedDialogs::addresses() const {
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (r.kind == Kind::OpenAddress) out.push_back(r.spec.text);
    return out;
}

}  // namespace ui
