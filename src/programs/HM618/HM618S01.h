// HM618S01 "Plant Types": the list screen of HM618, modeless. Lists every plant type by name; Edit
// and a double-click open the work screen HM618S02 on the selected type, ADD a new Plant Type opens
// it for adding, Print prints the list as report HM018R01. The list is rebuilt after every visit to
// the work screen.
#pragma once
#include "ui/shell.h"

#include <memory>

namespace Ui {
class HM618S01;
}

namespace hm618 {

// The program as the shell runs it: code, version, modeless list screen, tables, its variables.
const ui::Program& program();

class HM618S01 : public ui::ListScreen {
    Q_OBJECT
public:
    explicit HM618S01(rt::Session& s, QWidget* parent = nullptr);
    ~HM618S01() override;

    // Rebuilds BM from plantgrp and refreshes the list; the selected row number stays.
    void fillBM();
    void addNew();
    void edit();
    void printList();

protected:
    void buildControls() override;
    void setup() override;

private:
    std::unique_ptr<Ui::HM618S01> form_;
};

}  // namespace hm618
