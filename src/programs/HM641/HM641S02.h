// HM641S02 "Working with Specimen Origins": adds an origin, changes the description and the
// seed-packet switch of the current origin of `origins`, deletes it (its specimens lose the origin
// and its date), counts its specimens and lists them (HM641S03). Opened with true to add, false to
// work on the current record. It closes itself after a successful Add, Change or Delete and writes
// what it did into the outcome record wf100S23a just before (optPicked 1, 2 or 3; newOrigcd with 1).
//
// The screen keeps the record number of the origin it loaded (oRecnum) with its description and date
// description as stored (oOriginDe, oOcaption); Change and Delete go to that record while it stands
// as it was loaded (common/loaded.h), the duplicate tests under the same lock. Everything is
// refused before the first record is written.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "common/loaded.h"
#include "ui/template.h"

namespace Ui {
class HM641S02;
}

namespace hm641 {

class HM641S02 : public ui::Screen {
    Q_OBJECT
public:
    HM641S02(rt::Session& s, bool adding, QWidget* parent = nullptr);
    ~HM641S02() override;

    void add();
    void change();
    void deleteOrigin();
    void calculate();
    void showSpecimens();

    uint32_t oRecnum() const { return oRecnum_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    // The description box trimmed at both ends; false (with the message, the cursor in the box) when
    // it is blank or holds text the table cannot store.
    bool takeDescription(std::string& text);
    // The number of the loaded origin, read from its record.
    double originNumber();
    // Counts the specimens of the origin into the count box (made visible).
    size_t showCount(size_t n);
    void warn(const char* text, const char* title, rt::Icon icon = rt::Icon::Exclamation);

    std::unique_ptr<Ui::HM641S02> form_;
    bool adding_;
    rt::LoadedRecord loaded_;
    uint32_t oRecnum_ = 0;
    std::string oOriginDe_, oOcaption_;
};

}  // namespace hm641
