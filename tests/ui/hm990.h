// HM990, a small program module of the tests: a modal list screen HM990S01 over the data table
// `items`, and a chain of child screens HM990S03 (gestures, passes them down), HM990S04 (gestures,
// always closes after its child) and HM990S05 (gestures), opened by each screen's cmdOpen.
#pragma once
#include <QListWidget>

#include "ui/shell.h"

namespace hm990 {

inline constexpr int kVersion = 4;
const ui::Program& hm990Program();

class HM990S01 : public ui::ListScreen {
    Q_OBJECT
public:
    explicit HM990S01(rt::Session& s);
    QListWidget* list = nullptr;
    int filled = 0;  // times the list was filled

protected:
    void buildControls() override;
    void setup() override;
};

class ChainScreen : public ui::Screen {
    Q_OBJECT
public:
    ChainScreen(rt::Session& s, const QString& name, QWidget* parent);

protected:
    void buildControls() override;
};

}  // namespace hm990
