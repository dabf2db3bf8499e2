// Finding a video's file on the drives, video types, and playing a video with a fake launcher.
#include <gtest/gtest.h>

#include <fstream>

#include "media_fixture.h"
#include "plantdata/pictures.h"
#include "plantdata/videos.h"

namespace fs = std::filesystem;
using pdtest::FakeVolumes;
using pdtest::MediaSession;
using xb::Value;

namespace {

// Records each call and answers with ok instead of starting a process, so a test can both check
// the command and play a launch that fails.
struct FakeLauncher : plantdata::Launcher {
    std::vector<std::vector<std::string>> started;  // program, then its arguments
    bool ok = true;
    bool start(const std::string& program, const std::vector<std::string>& args) override {
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        started.push_back(call);
        return ok;
    }
};

// A temporary folder stands behind each drive letter and behind the network share. C, D and E are
// hard disks and F is a flash disk, which is the difference the search test relies on.
struct VideoDrives {
    pdtest::TempDir t;
    FakeVolumes v;
    VideoDrives() {
        for (char l : {'c', 'd', 'e', 'f'}) fs::create_directories(t / std::string(1, l));
        v.drive('C', plantdata::kHardDisk, 0xC, t / "c");
        v.drive('D', plantdata::kHardDisk, 0xD, t / "d");
        v.drive('E', plantdata::kHardDisk, 0xE, t / "e");
        v.drive('F', plantdata::kFlashDisk, 0xF, t / "f");
        fs::create_directories(t / "nas");
        v.map("\\\\nas\\vids", t / "nas");
        v.shareSerials["\\\\NAS\\VIDS"] = 0x99;
    }
    // The path starts with the folder of the drive, so "d/Videos/x.mp4" is what the session sees
    // as D:\Videos\x.mp4. Missing parent folders are made first, because opening the stream would
    // not create them.
    void file(const std::string& rel) {
        fs::create_directories((t / rel).parent_path());
        std::ofstream(t / rel) << "video";
    }
};

void pths(rt::Session& s, const fs::path& linuxFolder) {
    rt::VarArray a(3, 3);
    a.at(1, 1) = Value::str(" \\\\nas\\vids\\");
    a.at(1, 2) = Value::number(2);
    a.at(2, 1) = Value::str("D:\\Videos\\");
    a.at(2, 2) = Value::number(1);
    a.at(3, 1) = Value::str(linuxFolder.string() + "/");
    a.at(3, 2) = Value::number(3);
    plantdata::storeArray(s, "pths", a);
}

struct Found {
    std::string path;
    bool diff, got;
};
// The lookup leaves its answer as the single row of wfPAxNM. The count is checked without stopping
// the test, so a wrong count is reported along with the values read.
Found result(rt::Session& s) {
    xb::WorkArea& wf = s.data.area("wfPAxNM");
    EXPECT_EQ(wf.recordCount(), 1u);
    wf.goTop();
    return {wf.str("pathxname"), wf.logical("diffdrive"), wf.logical("gottit")};
}

}  // namespace

TEST(GetVIDpaxnm, FindsTheVideoInItsFolderOrOnAnotherDrive) {
    struct Case {
        const char* what;
        double folder;
        const char* onDisk;  // the file's place, relative to the drives' folders ("" none)
        const char* path;
        bool diff, got;
        std::vector<std::string> notices;
    } cases[] = {
        {"in place, other letter case", 1, "d/videos/Clip.MP4", "D:\\Videos\\CLIP.mp4", false, true, {}},
        {"moved to E", 1, "e/Videos/CLIP.mp4", "e:\\Videos\\CLIP.mp4", true, true,
         {"Searching for VIDEO on drive= c:", "Searching for VIDEO on drive= d:", "Searching for VIDEO on drive= e:"}},
        {"only on a flash disk", 1, "f/Videos/CLIP.mp4", "D:\\Videos\\CLIP.mp4", false, false,
         {"Searching for VIDEO on drive= c:", "Searching for VIDEO on drive= d:", "Searching for VIDEO on drive= e:"}},
        {"network folder", 2, "", "ZZ-Server", false, false, {}},
        {"network folder with the file", 2, "nas/clip.mp4", "\\\\nas\\vids\\CLIP.mp4", false, true, {}},
        {"folder not offered", 7, "d/Videos/CLIP.mp4", "", false, false, {}},
        {"a Linux folder without the file is not searched on the drives", 3, "", "@linux/CLIP.mp4", false, false, {}},
        {"a Linux folder with the file", 3, "linux/clip.MP4", "@linux/CLIP.mp4", false, true, {}},
    };
    for (const Case& c : cases) {
        MediaSession m;
        VideoDrives d;
        if (*c.onDisk) d.file(c.onDisk);
        K6COMMON::fillDRVS(m.s, d.v);
        fs::create_directories(d.t / "linux");
        pths(m.s, d.t / "linux");
        m.use("picheads").append({{"PICNO", Value::number(1)}, {"PICPATHCD", Value::number(c.folder)},
                                  {"PICFNAME", Value::str("clip")}, {"PICFTYPE", Value::str("mp4")}});
        K6COMMON::getVIDpaxnm(m.s, d.v);
        const Found f = result(m.s);
        std::string want = c.path;
        if (want.rfind("@linux/", 0) == 0) want = (d.t / "linux").string() + "/" + want.substr(7);
        EXPECT_EQ(f.path, want) << c.what;
        EXPECT_EQ(f.diff, c.diff) << c.what;
        EXPECT_EQ(f.got, c.got) << c.what;
        EXPECT_EQ(m.dialogs->waits, c.notices) << c.what;
        for (int t : m.dialogs->waitTimeouts) EXPECT_LT(t, 0) << c.what << ": the notice must not wait";
    }
}

TEST(CheckIfVideo, LooksTheTypeUpIgnoringCase) {
    MediaSession m;
    {
        // The block ends the life of this reference before the table is closed further down.
        xb::WorkArea& t = m.use("phototyp");
        t.append({{"PHOTOTYP", Value::str("MP4")}, {"VIDEOTYPE", Value::boolean(true)}});
        t.append({{"PHOTOTYP", Value::str("jpg")}, {"VIDEOTYPE", Value::boolean(false)}});
        t.append({{"PHOTOTYP", Value::str("Avi")}, {"VIDEOTYPE", Value::boolean(true)}});
    }
    EXPECT_TRUE(K6COMMON::checkIfVideo(m.s, "mp4"));
    EXPECT_TRUE(K6COMMON::checkIfVideo(m.s, "AVI"));
    EXPECT_FALSE(K6COMMON::checkIfVideo(m.s, "JPG"));
    // "MP" is only the beginning of the stored "MP4", so a comparison that stops at the shorter
    // text would wrongly accept it.
    EXPECT_FALSE(K6COMMON::checkIfVideo(m.s, "MP"));
    EXPECT_FALSE(K6COMMON::checkIfVideo(m.s, "mov"));
    EXPECT_FALSE(K6COMMON::checkIfVideo(m.s, "MŁ4")) << "a type the code page cannot hold is no type";
    // With the table closed, the next lookup has to open it itself, and must then leave the work
    // area as it found it.
    m.s.data.close("phototyp");
    EXPECT_TRUE(K6COMMON::checkIfVideo(m.s, "Mp4")) << "opened from the data folder";
    EXPECT_FALSE(m.s.data.used("phototyp")) << "and closed again";
}

TEST(PlayVideo, StartsThePreferredPlayerWithAnArgumentList) {
    // Quotes, blanks and a semicolon are in the name because it must reach the player as one
    // unaltered argument, with no shell to split or interpret it.
    const std::string video = "D:\\Videos\\it's \"my\" clip; rm -rf x.mp4";
    struct Player { const char* file; bool preferred; };
    // The first preferred row alone decides: when its file is missing, the opener is used with a
    // warning even though a second preferred player exists. A player that is there but fails to
    // start is not replaced by the opener, so each case expects exactly one start.
    struct Case {
        const char* what;
        std::vector<Player> players;
        bool launches;
        const char* program;  // started: "player" (the test's player), "opener", "" none
        std::vector<std::string> titles;
        bool result;
    } cases[] = {
        {"preferred player here", {{"C:\\Apps\\nothing.exe", false}, {"player", true}}, true, "player", {}, true},
        {"no row preferred", {{"player", false}}, true, "opener", {"Information"}, true},
        {"preferred missing, second present", {{"C:\\Program Files\\Player\\play.exe", true}, {"player", true}}, true,
         "opener", {"Warning", "Information"}, true},
        {"no player and no opener", {}, false, "opener", {"Bad news"}, false},
        {"player cannot start", {{"player", true}}, false, "player", {"Warning"}, false},
    };
    for (const Case& c : cases) {
        MediaSession m;
        VideoDrives d;
        d.file("d/Videos/it's \"my\" clip; rm -rf x.mp4");
        // The player is a real file named by its path on the host, so that looking for it on disk
        // succeeds; the other players in the table name files that do not exist.
        const fs::path player = d.t / "c" / "player";
        std::ofstream(player) << "#!/bin/sh\n";
        fs::permissions(player, fs::perms::owner_all);
        {
            xb::WorkArea& p = m.useSystem("players");
            for (const Player& pl : c.players)
                p.append({{"PLAYERFILE", Value::str(std::string(pl.file) == "player" ? player.string() : pl.file)},
                          {"PREFERRED", Value::boolean(pl.preferred)}});
            // Closed here so that playVideo opens the table itself; the last check of the loop
            // makes sure it closes it again.
            m.s.data.close("players");
        }
        FakeLauncher l;
        l.ok = c.launches;
        EXPECT_EQ(K6COMMON::playVideo(m.s, d.v, l, video), c.result) << c.what;
        const std::string file = (d.t / "d/Videos/it's \"my\" clip; rm -rf x.mp4").string();
        // Stops the test here on a wrong count, since the next check reads element 0.
        ASSERT_EQ(l.started.size(), 1u) << c.what;
        const std::string program = std::string(c.program) == "player" ? player.string() : plantdata::kDesktopOpener;
        EXPECT_EQ(l.started[0], (std::vector<std::string>{program, file})) << c.what;
        std::vector<std::string> titles;
        for (const auto& msg : m.dialogs->messages) titles.push_back(msg.title);
        EXPECT_EQ(titles, c.titles) << c.what;
        EXPECT_FALSE(m.s.data.used("players")) << c.what;
    }
}

TEST(PlayVideo, PlayersOnThePathAndCommandLinesRunWithoutAShell) {
    struct Case {
        const char* stored;
        std::vector<std::string> call;  // "@bin/" stands for the test's program folder, "@video" the video
    } cases[] = {
        {"mpv", {"@bin/mpv", "@video"}},
        {"flatpak run org.videolan.VLC", {"@bin/flatpak", "run", "org.videolan.VLC", "@video"}},
        {"flatpak run \"a b\" 'c;d' e\\ f", {"@bin/flatpak", "run", "a b", "c;d", "e f", "@video"}},
        {"mpv; rm -rf x", {}},  // "mpv;" is no program: nothing of the line is run
        {"notrun --fs", {}},    // not executable
        {"nosuchplayer", {}},
        {"flatpak \"open", {}},  // an open quote
    };
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        MediaSession m;
        VideoDrives d;
        d.file("d/Videos/-clip.mp4");
        const fs::path bin = d.t / "bin";
        fs::create_directories(bin);
        for (const char* name : {"mpv", "flatpak"}) {
            std::ofstream(bin / name) << "#!/bin/sh\n";
            fs::permissions(bin / name, fs::perms::owner_all);
        }
        std::ofstream(bin / "notrun") << "text";
        setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
        {
            xb::WorkArea& p = m.useSystem("players");
            p.append({{"PLAYERFILE", Value::str(c.stored)}, {"PREFERRED", Value::boolean(true)}});
            m.s.data.close("players");
        }
        FakeLauncher l;
        EXPECT_TRUE(K6COMMON::playVideo(m.s, d.v, l, "D:\\Videos\\-clip.mp4")) << c.stored;
        setenv("PATH", oldPath.c_str(), 1);
        ASSERT_EQ(l.started.size(), 1u) << c.stored;
        const std::string video = (d.t / "d/Videos/-clip.mp4").string();
        std::vector<std::string> want = c.call;
        for (std::string& w : want) {
            if (w.rfind("@bin/", 0) == 0) w = (bin / w.substr(5)).string();
            if (w == "@video") w = video;
        }
        if (want.empty()) want = {plantdata::kDesktopOpener, video};  // no player here: the desktop's opener
        EXPECT_EQ(l.started[0], want) << c.stored;
        EXPECT_NE(l.started[0].back().front(), '-') << c.stored << ": a video name is never an option";
    }
}
