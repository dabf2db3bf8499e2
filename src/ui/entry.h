// The entry of a work screen's box: what the user typed, trimmed at both ends by the suite's one
// trim rule (common/text.h), or the text as stored when the box still shows what was loaded into it.
// A box shows a stored text without its trailing blanks; blanks another program stored before it are
// shown and kept, so a text the user did not touch never counts as changed and is written back as it
// was.
//
//     form_->originDe->setText(QString::fromStdString(xb::rtrim(oOriginDe_)));   // on loading
//     const std::string text = ui::entry(form_->originDe, oOriginDe_);           // on a button
#pragma once
#include <string>

class QLineEdit;

namespace ui {

// What BOX holds as an entry; STORED is the text loaded into it ("" when nothing was).
std::string entry(const QLineEdit* box, const std::string& stored);

}  // namespace ui
