// The reference source picker HM100S17: the book and magazine sources of `artsourc`, listed by title,
// number or author; a double-click chooses one. Opened modally by the notes editor's Get, with the
// slot that receives the choice:
//
//     std::optional<long> chosen;
//     if (!openChild(new notes::HM100S17(s, &chosen, this))) return;
//     if (chosen) ...   // artsourc stands on the chosen source
//
// The list array `bm` has one row per source (row text, number, author, title), or the placeholder
// "None" keyed by `initno` for an empty table. The title and author orders ignore letter case; rows
// that sort equal keep the table's order. Changing the order keeps the selected row number.
//
// The screen-ratio scaling (HM004P01::rescale) runs at opening and on every new order, as the
// list filler asks for; it scales a screen once, so a second order does not grow it again.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/template.h"

namespace Ui {
class HM100S17;
}

namespace notes {

struct SourceRow {
    std::string text;
    double number = 0;
    std::string author;
    std::string title;
};

class HM100S17 : public ui::Screen {
    Q_OBJECT
public:
    HM100S17(rt::Session& s, std::optional<long>* chosen, QWidget* parent = nullptr);
    ~HM100S17() override;

    // 'T' title, 'B' number, 'A' author.
    void chooseOrder(char order);
    char sortx() const { return sortx_; }
    const std::vector<SourceRow>& bm() const { return bm_; }
    // The double-click on row ROW (0-based; -1 for none).
    void pick(int row);

protected:
    void buildControls() override;
    void setup() override;

private:
    void fillBM();

    std::unique_ptr<Ui::HM100S17> form_;
    std::optional<long>* chosen_;
    std::vector<SourceRow> bm_;
    char sortx_ = 'T';
};

}  // namespace notes
