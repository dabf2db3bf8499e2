// A dialog service for unattended runs (--log-dialogs): every dialog is printed to standard output
// and takes its default answer; file and folder dialogs are cancelled, the printer dialog prints,
// addresses are printed and reported as opened, the shutdown screen is printed and closes at once.
#pragma once
#include "common/session.h"

namespace host {

class LogDialogs : public rt::DialogService {
public:
    rt::Answer message(const rt::MessageSpec& spec) override;
    void waitWindow(const std::string& text, int timeoutMs) override;
    std::string openFile(const std::string& title, const std::string& filter,
                         const std::string& buttonCaption) override;
    std::string pickFolder(const std::string& startFolder, const std::string& prompt) override;
    int popupMenu(const std::vector<std::string>& prompts) override;
    bool openAddress(const std::string& address) override;
    bool printerDialog(QPrinter& printer) override;
    int showScreen(QDialog& screen) override;
};

}  // namespace host
