// Dialogs of unattended runs.
#include "host/logdialogs.h"

#include <cstdio>

#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QTextEdit>

namespace host {

namespace {
// Line breaks in the text become bars so that a multi-line text stays on one output line, "a\nb"
// printing as a|b. Kind and title go out as they are. The flush makes the line appear at once even
// when stdout is a pipe or a file.
void print(const std::string& kind, const std::string& title, const std::string& text) {
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n') c = '|';
    std::printf("%s [%s] %s\n", kind.c_str(), title.c_str(), flat.c_str());
    std::fflush(stdout);
}
}  // namespace

rt::Answer LogDialogs::message(const rt::MessageSpec& spec) {
    print("MESSAGE", spec.title, spec.text);
    using rt::Answer;
    using rt::Buttons;
    // Buttons count from 1, and a default outside the list falls back to the first one. With Yes
    // and No, a default of 2 gives No, while 0 or 3 gives Yes.
    auto pick = [&](std::initializer_list<Answer> a) {
        int i = spec.defaultButton >= 1 && spec.defaultButton <= static_cast<int>(a.size()) ? spec.defaultButton : 1;
        return *(a.begin() + (i - 1));
    };
    switch (spec.buttons) {
        // A box that would close by itself is reported as timed out straight away, without
        // waiting.
        case Buttons::Ok: return spec.timeoutMs > 0 ? Answer::TimedOut : Answer::Ok;
        case Buttons::OkCancel: return pick({Answer::Ok, Answer::Cancel});
        case Buttons::AbortRetryIgnore: return pick({Answer::Abort, Answer::Retry, Answer::Ignore});
        case Buttons::YesNoCancel: return pick({Answer::Yes, Answer::No, Answer::Cancel});
        case Buttons::YesNo: return pick({Answer::Yes, Answer::No});
        case Buttons::RetryCancel: return pick({Answer::Retry, Answer::Cancel});
    }
    return Answer::Ok;
}

void LogDialogs::waitWindow(const std::string& text, int) { print("WAIT", "", text); }

std::string LogDialogs::openFile(const std::string& title, const std::string&, const std::string&) {
    print("OPENFILE", title, "");
    return {};
}

std::string LogDialogs::pickFolder(const std::string& start, const std::string& prompt) {
    print("PICKFOLDER", prompt, start);
    return {};
}

int LogDialogs::popupMenu(const std::vector<std::string>& prompts) {
    std::string all;
    // The bar is put before a prompt only when something has been collected already, so two
    // prompts A and B give A|B.
    for (const auto& p : prompts) all += (all.empty() ? "" : "|") + p;
    print("POPUP", "", all);
    return 0;
}

bool LogDialogs::printerDialog(QPrinter& printer) {
    print("PRINTERDIALOG", printer.docName().toStdString(), printer.printerName().toStdString());
    return true;
}

int LogDialogs::showScreen(QDialog& screen) {
    // The screen's texts, boxes first, then its labels.
    std::string text;
    for (QTextEdit* box : screen.findChildren<QTextEdit*>()) text += box->toPlainText().toStdString() + "\n";
    // Empty labels are skipped, while an empty text box still adds a blank entry.
    for (QLabel* label : screen.findChildren<QLabel*>())
        if (!label->text().isEmpty()) text += label->text().toStdString() + "\n";
    // Each text above ended with a line break; the last one is dropped so that print leaves no
    // trailing bar.
    if (!text.empty()) text.pop_back();
    print("SCREEN", screen.windowTitle().toStdString(), text);
    return QDialog::Accepted;
}

bool LogDialogs::openAddress(const std::string& address) {
    print("OPEN", "", address);
    return true;
}

}  // namespace host
