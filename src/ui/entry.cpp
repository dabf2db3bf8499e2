// The entry of a work screen's box (the rule is in entry.h).
#include "ui/entry.h"

#include <QLineEdit>

#include "common/text.h"
#include "xbase/workarea.h"

namespace ui {

std::string entry(const QLineEdit* box, const std::string& stored) {
    const std::string typed = box->text().toStdString();
    return !stored.empty() && typed == xb::rtrim(stored) ? xb::rtrim(stored) : rt::trim(typed);
}

}  // namespace ui
