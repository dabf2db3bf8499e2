// The dialog service: the Qt implementation (message boxes with icon, buttons, default button,
// title and time-out; wait windows; file-open and folder-picker dialogs; the shortcut menu; the
// desktop's browser) and the scripted double of the tests, which records every dialog and answers
// from a queue.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/session.h"

namespace ui {

class QtDialogs : public rt::DialogService {
public:
    rt::Answer message(const rt::MessageSpec& spec) override;
    void waitWindow(const std::string& text, int timeoutMs) override;
    std::string openFile(const std::string& title, const std::string& filter,
                         const std::string& buttonCaption) override;
    std::string pickFolder(const std::string& startFolder, const std::string& prompt) override;
    int popupMenu(const std::vector<std::string>& prompts) override;
    bool openAddress(const std::string& address) override;
    bool printerDialog(QPrinter& printer) override;
};

// The scripted double. Every call is recorded. A message box with only an OK button answers Ok by
// itself (and TimedOut when it has a time-out); every other box takes the next queued answer, a
// file or folder dialog the next queued path, the shortcut menu the next queued bar number, the
// printer dialog the next queued answer (Ok: print as the printer stands; Cancel: nothing). When
// the queue has nothing left the script has run out: the failure callback is called (by default it
// prints the dialog and aborts the program, so a test can never pass on an unplanned question).
class ScriptedDialogs : public rt::DialogService {
public:
    enum class Kind { Message, Wait, OpenFile, PickFolder, PopupMenu, OpenAddress, PrinterDialog };
    struct Record {
        Kind kind;
        rt::MessageSpec spec;  // Message; for others: text = the wait text / title / prompt / address
        rt::Answer answer = rt::Answer::Ok;
        std::string result;    // file or folder chosen
        std::vector<std::string> prompts;  // PopupMenu
    };

    ScriptedDialogs& answer(rt::Answer a) { answers_.push_back(a); return *this; }
    ScriptedDialogs& file(std::string path) { files_.push_back(std::move(path)); return *this; }
    ScriptedDialogs& folder(std::string path) { folders_.push_back(std::move(path)); return *this; }
    ScriptedDialogs& menuBar(int barno) { bars_.push_back(barno); return *this; }
    // The result openAddress reports (true: the desktop opened it).
    void setAddressesOpen(bool ok) { addressesOpen_ = ok; }
    // Called when the script runs out; the default prints the dialog and aborts.
    std::function<void(const std::string&)> onExhausted;
    // Called with every message box and wait window as it is shown (a test checks it there).
    std::function<void(const Record&)> onShown;

    rt::Answer message(const rt::MessageSpec& spec) override;
    void waitWindow(const std::string& text, int timeoutMs) override;
    std::string openFile(const std::string& title, const std::string& filter,
                         const std::string& buttonCaption) override;
    std::string pickFolder(const std::string& startFolder, const std::string& prompt) override;
    int popupMenu(const std::vector<std::string>& prompts) override;
    bool openAddress(const std::string& address) override;
    bool printerDialog(QPrinter& printer) override;

    const std::vector<Record>& records() const { return records_; }
    // The message boxes only.
    std::vector<rt::MessageSpec> messages() const;
    // Texts of the message boxes, in order.
    std::vector<std::string> texts() const;
    // Addresses handed to the desktop.
    std::vector<std::string> addresses() const;
    // Answers queued and not used yet.
    size_t unusedAnswers() const { return answers_.size() + files_.size() + folders_.size() + bars_.size(); }
    void clear() { records_.clear(); }

private:
    void exhausted(const std::string& what);
    std::vector<Record> records_;
    std::deque<rt::Answer> answers_;
    std::deque<std::string> files_, folders_;
    std::deque<int> bars_;
    bool addressesOpen_ = true;
};

}  // namespace ui
