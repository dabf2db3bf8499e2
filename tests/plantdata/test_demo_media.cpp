// The demo's pictures and master database, used as the host's photo screens would: the drive map
// finds the picture folders, the thumbnail folder and the master by their volume.
#include <gtest/gtest.h>

#include "common/systables.h"
#include "common/text.h"
#include "pd_fixture.h"
#include "plantdata/demo.h"
#include "plantdata/master.h"
#include "plantdata/openfiles.h"
#include "plantdata/photos.h"
#include "plantdata/pictures.h"
#include "plantdata/videos.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using xb::Value;

TEST(DemoMedia, PicturesAndTheMasterAreFoundThroughTheDriveMap) {
    pdtest::HostSession h;
    rt::Session& s = h.s;
    rt::makeDefaultFolder(h.system);
    plantdata::makeDemoDatabase(h.data);
    const fs::path master = h.root / "master";
    plantdata::ensureDemoMedia(h.system, h.data, master);
    plantdata::ensureDemoMedia(h.system, h.data, master);  // a second run adds nothing
    plantdata::openPlantDatabase(s, h.data);
    const plantdata::LinuxVolumes v = plantdata::loadVolumes(h.system);

    K6COMMON::fillDRVS(s, v);
    K6COMMON::K6FillPTHS(s);
    const rt::VarArray& pths = s.vars.array("pths");
    ASSERT_EQ(pths.rows, 3);
    EXPECT_EQ(pths.at(1, 1).asText(), " \\\\nas\\photos\\Visits\\");
    EXPECT_EQ(pths.at(2, 1).asText(), "P:\\Pictures\\Garden\\");

    // Every picture on disk is found from its record, and carries the date of its record.
    xb::WorkArea& heads = s.data.area("picheads");
    int onDisk = 0;
    for (heads.goTop(); !heads.eof(); heads.skip()) {
        const double code = heads.num("picpathcd");
        if (code == 3 || !heads.get("strpic").asText().empty()) continue;
        const std::string stored = (code == 1 ? "P:\\Pictures\\Garden\\" : "P:\\Pictures\\Plants\\") +
                                   rt::trim(heads.str("picfname")) + "." + rt::trim(heads.str("picftype"));
        auto file = v.find(stored);
        ASSERT_TRUE(file) << stored;
        EXPECT_EQ(K6COMMON::getPicDate(*file), heads.date("picdt")) << stored;
        ++onDisk;
    }
    EXPECT_EQ(onDisk, 7);
    EXPECT_EQ(v.find(K6COMMON::getTNpath(s)), h.data / "Pictures" / "Thumbs" / "");
    K6COMMON::testPHDSusage(s, 1);
    xb::WorkArea& use = s.data.area("wfPHDSusage");
    EXPECT_EQ(use.num("countgapics"), 1);
    EXPECT_EQ(use.num("countwpdets"), 1);
    EXPECT_TRUE(K6COMMON::getLasooed(s, 1, s.data.area("picdets").num("plantno")));

    // The master beside the demo, and a copy of a plant whose genus and family the demo lacks.
    s.vars.declare("puMasterOpen");
    K6COMMON::openMaster(s, v, "", "", true);
    ASSERT_TRUE(s.vars.logical("puMasterOpen")) << (h.dialogs->messages.empty() ? "" : h.dialogs->messages.back().text);
    xb::WorkArea& mplants = s.data.area("mplants");
    mplants.setOrder("plantno");
    ASSERT_TRUE(mplants.seek(Value::number(5)));
    K6COMMON::addFromMaster(s, 5, false);
    xb::WorkArea& wf = s.data.area("wfK6NuPlant");
    EXPECT_EQ(rt::trim(wf.str("myormaster")), "MY");
    xb::WorkArea& plants = s.data.area("plants");
    plants.go(static_cast<uint32_t>(wf.num("myrecnum")));
    EXPECT_EQ(rt::trim(plants.str("genus")), "Eucommia");
    xb::WorkArea& fams = s.data.area("families");
    fams.setOrder("family");
    EXPECT_TRUE(fams.seek(Value::str("EUCOMMIACEAE")));
    EXPECT_EQ(fams.str("ucode"), "M");

    // The master's row is named on the user's disk list; its serial is that of the map.
    K6COMMON::fillMDBS(s);
    EXPECT_EQ(s.vars.array("mdbs").rows, 1);
    EXPECT_EQ(s.vars.array("mdbs").at(1, 1).asText(), "Reference plants (demo master)");
}
