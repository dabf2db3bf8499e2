// HM620 over damaged tables: the failure is a numbered error in the error log, the application
// ends through its shutdown screen, and nothing is written to the tables.
#include <QTimer>

#include "hm620_support.h"
#include "programs/HM620/HM620S01.h"

using namespace hm620test;

namespace {

std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Closes the shutdown screen whenever it is up.
struct ShutdownRobot {
    QTimer timer;
    int closed = 0;
    ShutdownRobot() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "HM000S00" && w->isVisible()) {
                    static_cast<QDialog*>(w)->accept();
                    ++closed;
                }
        });
        timer.start(10);
    }
};

TEST(BadInput, DamagedTablesEndTheProgramWithANumberedErrorAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(Env&)> damage;
        std::function<void(ui::Screen*)> onList;  // null: the list never opens
        std::string logged;                       // program|error number in the error log
    };
    const std::vector<Case> cases = {
        {"a truncated genus table",
         [](Env& e) { fs::resize_file(e.data() / "gendata.dbf", 20); }, nullptr, "HM620|15"},
        {"a family notes pointer past the end of the memo file",
         [](Env& e) {
             // The memo pointer of record 1 (famnotes, the last four bytes of the record) made huge.
             auto t = xb::DbfTable::open(e.data(), "families");
             const int f = t->requireField("famnotes");
             const uint32_t offset = t->fields()[static_cast<size_t>(f)].offset;
             const uint16_t header = static_cast<uint16_t>(fs::file_size(e.data() / "families.dbf") -
                                                           t->recordLength() * t->recordCount() - 1);
             t.reset();
             std::fstream io(e.data() / "families.dbf", std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(header + offset);
             const char big[4] = {'\x7f', '\x7f', '\x7f', '\x7f'};
             io.write(big, 4);
         },
         [](ui::Screen* sc) {
             selectRow(sc, "BMindx", 1);
             click(sc, "EDITfamily");
         },
         "HM620/2|41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        env.family("Rosaceae", 1, "U", "notes");
        env.genus("Rosa", "U  1");
        c.damage(env);
        const std::string families = fileBytes(env.data() / "families.dbf");
        const std::string memo = fileBytes(env.data() / "families.fpt");
        bool listOpened = false;
        env.driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
            listOpened = true;
            if (c.onList) c.onList(sc);
        });
        ShutdownRobot robot;
        ui::runProgram<hm620::HM620S01>(env.s);
        EXPECT_EQ(listOpened, c.onList != nullptr);
        EXPECT_TRUE(env.s.ended);
        EXPECT_EQ(robot.closed, 1);
        const auto log = readBack(env.sysDir.path(), "errfile", {"program", "errnum"});
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], c.logged);
        ASSERT_FALSE(env.dialogs->texts().empty());
        EXPECT_EQ(fileBytes(env.data() / "families.dbf"), families);
        EXPECT_EQ(fileBytes(env.data() / "families.fpt"), memo);
    }
}

}  // namespace
