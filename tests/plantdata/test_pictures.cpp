// Picture folders, volumes and drives: serial formats, the network prefix walk, the Linux volume
// layer over a mount table of the test, the drive list, the thumbnail folder, MYUDF and renameFile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "media_fixture.h"
#include "plantdata/pictures.h"

namespace fs = std::filesystem;
using pdtest::FakeVolumes;
using pdtest::MediaSession;
using xb::Value;

// Runs the picture and volume functions against drives, tables and dialogs that the test controls.
// FakeVolumes answers the questions about drives and shares, except in the LinuxVolumes test,
// which reads files laid out in a temporary folder. MediaSession brings the tables, the session
// variables and a dialog queue: answers are pushed before a call and the messages are read after
// it. The order of calls matters for the thumbnail folder, because getTNpath is given only the
// session and so depends on the drive list that fillDRVS left there.
TEST(VolumeSerial, BothPathsWriteEightUpperCaseDigits) {
    // Zero and 0x1234 check the leading zeros, 0x80000000 and 0xFFFFFFFF the values that would be
    // negative as signed 32-bit numbers.
    struct Case { uint32_t serial; const char* text; } cases[] = {
        {0, "00000000"}, {0x1234, "00001234"}, {0x80000000u, "80000000"}, {0xFFFFFFFFu, "FFFFFFFF"},
        {0x0A1B2C3D, "0A1B2C3D"},
    };
    for (const Case& c : cases) {
        FakeVolumes v;
        v.drive('D', plantdata::kFlashDisk, c.serial);
        // The share is registered in upper case without a final backslash, while the call below
        // uses lower case with one; both have to meet on the same key.
        v.shareSerials["\\\\SRV\\SHARE"] = c.serial;
        EXPECT_EQ(K6COMMON::DiskSerial(v, "d"), c.text);
        EXPECT_EQ(K6COMMON::getnwSerialNO(v, "\\\\srv\\share\\"), c.text);
        EXPECT_EQ(plantdata::serialText(c.serial), c.text);
    }
    // The index is the drive type number; 0, 1 and 7 share the text "No Type".
    const char* types[] = {"No Type", "No Type", "Flash Disk", "Hard Disk", "Removable Drive or Network Drive", "CD ROM",
                           "RAM Disk", "No Type"};
    for (int t = 0; t <= 7; ++t) EXPECT_EQ(K6COMMON::getDiskType(t), types[t]) << t;
    FakeVolumes none;
    // The drive exists but has no serial. Drives and shares report this differently: 20202020 for
    // a letter, 00000000 for a network path.
    none.drive('D', plantdata::kFlashDisk, std::nullopt);
    EXPECT_EQ(K6COMMON::DiskSerial(none, "D"), "20202020");
    EXPECT_EQ(K6COMMON::getnwSerialNO(none, "\\\\srv\\share\\"), "00000000");
    // D still has no serial, so 00000012 can come only from C.
    none.drive('C', plantdata::kHardDisk, 0x12);
    EXPECT_EQ(K6COMMON::DiskSerial(none, ""), "00000012") << "the empty letter is the current drive";
}

TEST(VolumeSerial, NetworkPathsTryTheirPrefixes) {
    FakeVolumes v;
    v.shareSerials["\\\\SRV\\SHARE"] = 0xABCD;
    // D has a serial and E is not set up at all, so the last two cases show a letter path with and
    // without a result.
    v.drive('D', plantdata::kHardDisk, 0x77);
    struct Case { const char* path; const char* serial; } cases[] = {
        {"\\\\srv\\share", "00000000"},  // only the server part is tried
        {"\\\\srv\\share\\", "0000ABCD"},
        {"\\\\SRV\\Share\\sub\\pics\\", "0000ABCD"},
        {"\\\\srv", "00000000"},
        {"\\\\other\\share\\x\\", "00000000"},
        {"D:\\x\\", "00000077"},
        {"e:\\x\\", "20202020"},
    };
    for (const Case& c : cases) EXPECT_EQ(K6COMMON::GetSerial(v, c.path), c.serial) << c.path;
}

TEST(VolumeSerial, VolumeIdsOfFileSystems) {
    // The hyphen is dropped and the eight digits are read as one hexadecimal number.
    EXPECT_EQ(plantdata::serialFromVolumeId("ABCD-1234"), 0xABCD1234u);
    EXPECT_EQ(plantdata::serialFromVolumeId("0a1b-2c3d"), 0x0A1B2C3Du);
    // Of a 16-digit id the last eight digits count: 1122334455667788 gives 55667788.
    EXPECT_EQ(plantdata::serialFromVolumeId("1122334455667788"), 0x55667788u);
    // A long UUID and an id with letters beyond F give no serial at all, rather than a number made
    // from part of the text.
    EXPECT_FALSE(plantdata::serialFromVolumeId("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    EXPECT_FALSE(plantdata::serialFromVolumeId("XYZW-1234"));
}

// The Linux layer over a mount table, volume ids and sysfs flags written by the test.
TEST(LinuxVolumes, TypesSerialsAndPathsFromTheMountAndTheMap) {
    pdtest::TempDir t;
    const fs::path card = t / "card", ram = t / "ram", disk = t / "disk", share = t / "share";
    for (const fs::path& p : {card, ram, disk, share, t / "byuuid", t / "sys" / "8:17", t / "dev"}) fs::create_directories(p);
    // An ordinary file plays the block device; it only has to exist so that the link below has a
    // target.
    std::ofstream(t / "dev" / "sdb1").put('x');
    // The link's name is the volume id. Its target is relative to byuuid and leads to the same
    // file that the mount table names as the source of card, which is how the mount gets its id.
    fs::create_symlink("../dev/sdb1", t / "byuuid" / "ABCD-1234");
    // The folder name 8:17 is the device number in the mount line of card; the flag 1 makes D a
    // flash disk instead of a hard disk.
    std::ofstream(t / "sys" / "8:17" / "removable") << "1\n";
    // The mount point is the fifth field, and file system and source follow the lone hyphen. The
    // tmpfs line has the extra field shared:5 before that hyphen, so a reader can't count on a
    // fixed number of fields.
    std::ofstream(t / "mountinfo")
        << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        << "40 22 8:17 / " << card.string() << " rw,nosuid - vfat " << (t / "dev" / "sdb1").string() << " rw\n"
        << "41 22 0:50 / " << ram.string() << " rw shared:5 - tmpfs tmpfs rw\n"
        << "42 22 0:51 / " << share.string() << " rw - cifs //nas/photos rw\n";
    // The map mixes the spellings it has to accept: a letter with or without colon, either case,
    // and a share whose folder and serial lines differ in case. The last line has no equals sign.
    std::ofstream(t / "volumes.ini") << "# drives of this machine\n"
                                     << "D: = " << card.string() << "\n"
                                     << "e = " << ram.string() << "\n"
                                     << "F: = " << disk.string() << "\n"
                                     << "F: serial = 00c0ffee\n"
                                     << "\\\\NAS\\Photos = " << share.string() << "\n"
                                     << "\\\\nas\\photos serial = 1234ABCD\n"
                                     << "G: = " << (t / "missing").string() << "\n"
                                     << "this line is skipped\n";
    plantdata::LinuxVolumes v({t / "mountinfo", t / "byuuid", t / "sys"});
    v.loadMap(t / "volumes.ini");

    EXPECT_EQ(v.driveType('d'), plantdata::kFlashDisk);
    EXPECT_EQ(v.driveType('E'), plantdata::kRamDisk);
    // disk is not a mount of its own, so its type comes from the mount that contains it, the root
    // on 8:1, which has no removable flag here.
    EXPECT_EQ(v.driveType('F'), plantdata::kHardDisk);
    EXPECT_EQ(v.driveType('G'), plantdata::kNoDrive) << "a mount point that does not exist";
    EXPECT_EQ(v.driveType('H'), plantdata::kNoDrive);
    // Taken from the link name ABCD-1234, without the hyphen.
    EXPECT_EQ(K6COMMON::DiskSerial(v, "d"), "ABCD1234");
    EXPECT_EQ(K6COMMON::DiskSerial(v, "e"), "20202020") << "tmpfs has no volume serial";
    EXPECT_EQ(K6COMMON::DiskSerial(v, "f"), "00C0FFEE") << "the serial of the map";
    EXPECT_EQ(K6COMMON::GetSerial(v, "\\\\nas\\photos\\garden\\"), "1234ABCD");

    // Stored paths: letters, shares (whole parts only) and letter case of every part.
    fs::create_directories(card / "Photos" / "Garden");
    // The mixed case matters: Linux tells Rose.JPG from rose.jpg, so find has to compare the names
    // in each folder without regard to case.
    std::ofstream(card / "Photos" / "Garden" / "Rose.JPG").put('x');
    fs::create_directories(share / "Spring");
    // localPath translates the text and keeps the final separator, whereas find returns the names
    // as they stand on disk.
    EXPECT_EQ(v.localPath("d:\\Photos\\"), card / "Photos/");
    EXPECT_EQ(v.find("D:\\PHOTOS\\garden\\rose.jpg"), card / "Photos" / "Garden" / "Rose.JPG");
    // The path given ends in a backslash but the result has no final separator; fs::path treats
    // the two forms as different.
    EXPECT_EQ(v.find("\\\\nas\\PHOTOS\\spring\\"), share / "Spring");
    EXPECT_TRUE(v.localPath("\\\\nas\\photosX\\a").empty()) << "a share name is matched as a whole";
    EXPECT_TRUE(v.localPath("K:\\x").empty());
    EXPECT_FALSE(v.exists("D:\\Photos\\Garden\\Tulip.jpg"));
}

// Volumes mounted now become drives: removable and other volumes below the mount places, and
// network shares wherever they are; each keeps the letter it was first given.
TEST(LinuxVolumes, MountedVolumesBecomeDrivesThatKeepTheirLetters) {
    pdtest::TempDir t;
    const fs::path card = t / "media/me/CARD", backup = t / "mnt/backup", stick = t / "run/media/me/STICK",
                   photos = t / "net/photos", plants = t / "net/plants", other = t / "srv/data";
    for (const fs::path& p : {card, backup, stick, photos, plants, other, t / "mnt/auto", t / "byuuid", t / "dev", t / "system"})
        fs::create_directories(p);
    for (const char* d : {"sdb1", "sdc1"}) std::ofstream(t / "dev" / d).put('x');
    fs::create_symlink("../dev/sdb1", t / "byuuid" / "1A2B-3C4D");
    fs::create_symlink("../dev/sdc1", t / "byuuid" / "3f2a1b4c-5d6e-4f70-8192-a3b4c5d6e7f8");
    std::ofstream(t / "mountinfo")
        << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        << "30 22 8:17 / " << card.string() << " rw - vfat " << (t / "dev/sdb1").string() << " rw\n"
        << "31 22 8:33 / " << backup.string() << " rw - ext4 " << (t / "dev/sdc1").string() << " rw\n"
        << "32 22 0:40 / " << (t / "mnt").string() << " rw - tmpfs tmpfs rw\n"  // the place itself
        << "33 22 0:41 / " << (t / "mnt/auto").string() << " rw - autofs systemd-1 rw\n"
        << "34 22 8:49 / " << stick.string() << " rw - exfat /dev/sdd1 rw\n"
        << "35 22 0:42 / " << photos.string() << " rw - cifs //nas/photos rw\n"
        << "36 22 0:43 / " << plants.string() << " rw - nfs4 srv:/export/plants/ rw\n"
        << "37 22 8:65 / " << other.string() << " rw - ext4 /dev/sde1 rw\n"  // not a mount place
        << "38 22 8:17 / " << card.string() << " rw - vfat " << (t / "dev/sdb1").string() << " rw\n";
    std::ofstream(t / "system/volumes.ini") << "C: = /\nE: = " << card.string() << "\nM: = /nowhere\n";
    plantdata::LinuxVolumes::Sources src{t / "mountinfo", t / "byuuid", t / "sys", {t / "media", t / "mnt", t / "run/media/me"}};

    plantdata::LinuxVolumes v = plantdata::loadVolumes(t / "system", src);
    const std::string map = testsupport::readBytes(t / "system/volumes.ini");
    for (const std::string& line : {"D: = " + backup.string(), "F: = " + stick.string(), "G: = " + photos.string(),
                                    "\\\\nas\\photos = " + photos.string(), "H: = " + plants.string(),
                                    "\\\\srv\\export\\plants = " + plants.string()})
        EXPECT_NE(map.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << map;
    for (const fs::path& p : {card, t / "mnt", t / "mnt/auto", other})
        EXPECT_EQ(map.find(p.string() + "\n", map.find("E: = ") + 6), std::string::npos) << p << " is not a new drive";
    EXPECT_EQ(v.localPath("D:\\Old\\"), backup / "Old/");
    EXPECT_EQ(K6COMMON::DiskSerial(v, "e"), "1A2B3C4D") << "FAT: the volume id";
    EXPECT_EQ(K6COMMON::DiskSerial(v, "d"), "3F2A1B4C") << "another file system: its UUID's first eight digits";
    EXPECT_EQ(K6COMMON::DiskSerial(v, "f"), "20202020") << "no volume id to read";
    EXPECT_EQ(v.driveType('G'), plantdata::kNetworkDrive);
    EXPECT_EQ(v.localPath("\\\\NAS\\Photos\\Spring\\"), photos / "Spring/");
    EXPECT_EQ(K6COMMON::GetSerial(v, "\\\\nas\\photos\\"), "00000000") << "a share has the serial the map gives";

    // PROGRAMS programs of the suite start at once, each loading the volumes.
    auto startTogether = [&](int programs) {
        std::vector<pid_t> kids;
        for (int k = 0; k < programs; ++k)
            if (pid_t pid = ::fork(); pid == 0) {
                plantdata::loadVolumes(t / "system", src);
                ::_exit(0);
            } else {
                kids.push_back(pid);
            }
        for (pid_t pid : kids) ::waitpid(pid, nullptr, 0);
    };
    // Started again, and by two programs at once: every volume keeps its letter, none is added twice.
    for (int round = 0; round < 2; ++round) {
        startTogether(2);
        EXPECT_EQ(testsupport::readBytes(t / "system/volumes.ini"), map);
    }
    // Four programs on a map that has none of them yet: one set of letters.
    std::ofstream(t / "system/volumes.ini") << "C: = /\n";
    startTogether(4);
    plantdata::LinuxVolumes again(src);
    again.loadMap(t / "system/volumes.ini");
    EXPECT_TRUE(again.discover().empty()) << "every volume is in the map";
    const std::string twice = testsupport::readBytes(t / "system/volumes.ini");
    size_t cards = 0;
    for (size_t at = twice.find(" = " + card.string() + "\n"); at != std::string::npos;
         at = twice.find(" = " + card.string() + "\n", at + 1))
        ++cards;
    EXPECT_EQ(cards, 1u) << twice;

    // The map's own line wins over a letter the map file was given.
    std::ofstream(t / "system/volumes.ini") << "G: = " << card.string() << "\n\\\\nas\\photos = " << other.string()
                                            << "\n\\\\nas\\photos serial = 0BADF00D\n";
    v = plantdata::loadVolumes(t / "system", src);
    EXPECT_EQ(v.localPath("G:\\"), card);
    EXPECT_EQ(v.localPath("\\\\nas\\photos\\x"), other / "x");
    EXPECT_EQ(K6COMMON::GetSerial(v, "\\\\nas\\photos\\"), "0BADF00D");
}

TEST(FillDRVS, ListsReadableDrivesWithTheirNames) {
    MediaSession m;
    {
        xb::WorkArea& disks = m.useSystem("mydisks");
        disks.append({{"VSERIALNO", Value::str("0000BEEF")}, {"MYDISKNAME", Value::str("Holiday card")}});
        // Closed so that fillDRVS has to open the table itself, which the check after the loop
        // relies on.
        m.s.data.close("mydisks");
    }
    FakeVolumes v;
    v.drive('A', plantdata::kFlashDisk, 0x1);       // drive A is never listed
    v.drive('B', plantdata::kNoDrive, 0x2);         // no drive
    v.drive('C', plantdata::kHardDisk, 0x12345678);
    v.drive('D', plantdata::kFlashDisk, std::nullopt);  // a card reader without a card
    // The serial 0xBEEF is looked up as the eight-digit text 0000BEEF, the form stored in mydisks.
    v.drive('E', plantdata::kFlashDisk, 0xBEEF);
    v.drive('Z', plantdata::kCdRom, 0xFFFFFFFF);
    K6COMMON::fillDRVS(m.s, v);
    const rt::VarArray& d = m.s.vars.array("drvs");
    ASSERT_EQ(d.rows, 3);
    ASSERT_EQ(d.cols, 4);
    // The columns are the letter in lower case, the type number, the serial and the name. The type
    // is written as text here to fit the array and turned back by std::stod below.
    const char* want[3][4] = {{"c", "3", "12345678", "(Un-named)"}, {"e", "2", "0000BEEF", "Holiday card"},
                              {"z", "5", "FFFFFFFF", "(Un-named)"}};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(d.at(r, 1).asText(), want[r - 1][0]);
        EXPECT_EQ(d.at(r, 2).asNumber(), std::stod(want[r - 1][1]));
        EXPECT_EQ(d.at(r, 3).asText(), want[r - 1][2]);
        EXPECT_EQ(d.at(r, 4).asText(), want[r - 1][3]);
    }
    EXPECT_FALSE(m.s.data.used("mydisks")) << "closed again, as it was opened here";

    // Nothing qualifies: the former rows are not kept as if they were mounted now.
    FakeVolumes empty;
    empty.drive('D', plantdata::kFlashDisk, std::nullopt);
    K6COMMON::fillDRVS(m.s, empty);
    // The list is left with no rows at all; there is no "None" row as in K6FillPTHS.
    EXPECT_EQ(m.s.vars.array("drvs").rows, 0);
}

TEST(GetTNpath, FindsTheThumbnailVolumeByItsSerial) {
    MediaSession m;
    xb::WorkArea& wp = m.use("WPfoldrs");
    FakeVolumes v;
    v.drive('C', plantdata::kHardDisk, 0x1);
    v.drive('G', plantdata::kFlashDisk, 0xCAFE);
    // Has to run before getTNpath, which finds the letter of a serial among these drives.
    K6COMMON::fillDRVS(m.s, v);
    EXPECT_EQ(K6COMMON::getTNpath(m.s), "") << "no project 0";
    // The letter E is out of date on purpose: the result takes g from the drive with this serial
    // and only the path from the row.
    wp.append({{"PROJNO", Value::number(0)}, {"VSERIALNO", Value::str("0000CAFE")}, {"DRVLETTER", Value::str("E")},
               {"NODRVPATH", Value::str("\\Thumbs\\")}});
    EXPECT_EQ(K6COMMON::getTNpath(m.s), "g:\\Thumbs\\") << "registered on E, mounted now as G";
    wp.replace("VSERIALNO", Value::str("0000D00D"));
    EXPECT_EQ(K6COMMON::getTNpath(m.s), "") << "not mounted";
    wp.replace("VSERIALNO", Value::str(""));
    EXPECT_EQ(K6COMMON::getTNpath(m.s), "") << "no serial";
    // A backslash as drive letter marks a network folder. Its FOLDERPATH is then used with the
    // trailing blanks removed, although no drive has the serial 00000000.
    wp.replace({{"VSERIALNO", Value::str("00000000")}, {"DRVLETTER", Value::str("\\")},
                {"FOLDERPATH", Value::str("\\\\nas\\thumbs\\  ")}});
    EXPECT_EQ(K6COMMON::getTNpath(m.s), "\\\\nas\\thumbs\\");
}

TEST(K6FillPTHS, NetworkFoldersFirstAndOnlyOfferedOnes) {
    MediaSession m;
    {
        xb::WorkArea& p = m.use("paths");
        p.append({{"PATHCD", Value::number(1)}, {"PICPATH", Value::str("D:\\Photos\\")}, {"PATHP", Value::boolean(true)}});
        p.append({{"PATHCD", Value::number(2)}, {"PICPATH", Value::str("\\\\nas\\pics\\")}, {"PATHP", Value::boolean(true)}});
        p.append({{"PATHCD", Value::number(3)}, {"PICPATH", Value::str("C:\\Old\\")}, {"PATHP", Value::boolean(false)}});
        // A folder of the current drive (one backslash) is not a network folder.
        p.append({{"PATHCD", Value::number(4)}, {"PICPATH", Value::str("\\Garden\\")}, {"PATHP", Value::boolean(true)}});
    }
    K6COMMON::K6FillPTHS(m.s);
    const rt::VarArray& a = m.s.vars.array("pths");
    ASSERT_EQ(a.rows, 3);
    EXPECT_EQ(a.at(1, 1).asText(), " \\\\nas\\pics\\");
    EXPECT_EQ(a.at(1, 2).asNumber(), 2);
    EXPECT_EQ(a.at(2, 1).asText(), "D:\\Photos\\");
    EXPECT_EQ(a.at(3, 1).asText(), "\\Garden\\");
    EXPECT_TRUE(m.s.data.used("paths")) << "it was open before";

    m.s.data.area("paths").scan([](xb::WorkArea& w) { w.replace("PATHP", Value::boolean(false)); return true; });
    m.s.data.close("paths");
    m.s.vars.setNumber("initno", 999999999);
    K6COMMON::K6FillPTHS(m.s);
    const rt::VarArray& none = m.s.vars.array("pths");
    ASSERT_EQ(none.rows, 1);
    EXPECT_EQ(none.at(1, 1).asText(), "None");
    EXPECT_EQ(none.at(1, 2).asNumber(), 999999999);
    EXPECT_FALSE(m.s.data.used("paths"));
}

TEST(PathPhotographer, ReadAndWriteAFolder) {
    MediaSession m;
    m.use("paths").append({{"PATHCD", Value::number(4)}, {"PICOWNER", Value::number(2)}, {"LOCATIONNO", Value::number(3)}});
    // Owner and location are not given, and getPathPhotog is expected to report them as 0.
    m.s.data.area("paths").append({{"PATHCD", Value::number(5)}});
    // With the table closed, the functions below have to open it for themselves.
    m.s.data.close("paths");
    EXPECT_EQ(K6COMMON::getPathPhotog(m.s, nullptr, 4), std::make_pair(2.0, 3.0));
    EXPECT_EQ(K6COMMON::getPathPhotog(m.s, nullptr, 5), std::make_pair(0.0, 0.0));
    K6COMMON::setPathPhotog(m.s, 4, 7, 8);
    K6COMMON::setPathPhotog(m.s, 9, 1, 1);  // unknown: nothing
    K6COMMON::setlastDtTime(m.s, 5);
    K6COMMON::setlastDtTime(m.s, 6);  // unknown: nothing
    // A separate library reads the file, so the check is on what reached the disk and not on what
    // the session still holds.
    const std::string rows = pdtest::python(
        "import dbfread\nfor r in dbfread.DBF(r'''" + (m.h.data / "paths.dbf").string() + "'''):\n"
        "    print(int(r['PATHCD']), int(r['PICOWNER'] or 0), int(r['LOCATIONNO'] or 0), r['LASTDTTIME'] is not None)\n");
    // Two lines mean that the unknown numbers 9 and 6 added no rows. Path 4 is expected to have a
    // time as well, though setlastDtTime is called for 5 and 6 only.
    EXPECT_EQ(rows, "4 7 8 True\n5 0 0 True\n");
}

TEST(MYUDF, WritesOnlyInsideItsFolderAndNeverOverAnotherFile) {
    pdtest::TempDir t;
    const fs::path old = fs::current_path();
    // MYUDF writes to JPGTEMP below the current folder, which belongs to the whole process, so the
    // former one is put back at the end.
    fs::current_path(t.path);
    // Parent folders, subfolders with either slash, an empty name and a drive prefix are all
    // refused.
    for (const char* bad : {"../escape.jpg", "a/b.jpg", "..", "", "c:evil.jpg", "sub\\x.jpg"}) {
        try {
            K6COMMON::MYUDF(bad, "x");
            // Reached only when no error was thrown.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), xb::err::InvalidPath) << bad;
        }
    }
    EXPECT_FALSE(fs::exists(t / "escape.jpg"));
    EXPECT_EQ(K6COMMON::MYUDF("flag.jpg", "one"), fs::path("JPGTEMP/flag.jpg"));
    EXPECT_EQ(K6COMMON::MYUDF("flag.jpg", "one"), fs::path("JPGTEMP/flag.jpg")) << "the same picture again";
    // The name is taken by other contents, so the new picture gets ~2 and the first one stays as
    // it was.
    EXPECT_EQ(K6COMMON::MYUDF("flag.jpg", "two"), fs::path("JPGTEMP/flag~2.jpg"));
    EXPECT_EQ(testsupport::readBytes(t / "JPGTEMP/flag.jpg"), "one");
    EXPECT_EQ(testsupport::readBytes(t / "JPGTEMP/flag~2.jpg"), "two");
    // A link planted in the folder is not followed.
    std::ofstream(t / "outside.txt") << "keep";
    fs::create_symlink(t / "outside.txt", t / "JPGTEMP/link.jpg");
    // The link occupies its name like any other file, so the picture goes to the next free one.
    EXPECT_EQ(K6COMMON::MYUDF("link.jpg", "pic"), fs::path("JPGTEMP/link~2.jpg"));
    EXPECT_EQ(testsupport::readBytes(t / "outside.txt"), "keep");
    fs::current_path(old);
}

TEST(RenameFile, RepairsANameEndingInABlank) {
    struct Case {
        const char* what;
        const char* file;        // created in the folder
        const char* asked;       // the path given
        bool alsoFixed;          // the repaired name exists already
        // The answers are used up in order; an empty list means that no question may be asked.
        std::vector<rt::Answer> answers;
        const char* result;      // relative to the folder, "" for none
        const char* title;       // of the last message box
    } cases[] = {
        {"renamed", "rose .jpg", "rose .jpg", false, {rt::Answer::Yes}, "rose.jpg", "Confirmation Required"},
        {"answered no", "rose .jpg", "rose .jpg", false, {rt::Answer::No}, "", "Confirmation Required"},
        {"target exists", "rose .jpg", "rose .jpg", true, {}, "", "WARNING"},
        {"no blank", "rose.jpg", "rose.jpg", false, {}, "", "WARNING"},
        {"missing", "rose .jpg", "tulip .jpg", false, {}, "", "Warning"},
        {"no extension", "rose ", "rose ", false, {}, "", nullptr},
    };
    for (const Case& c : cases) {
        // A new session and folder for each case, so messages and files of one can't satisfy the
        // checks of the next.
        MediaSession m;
        pdtest::TempDir t;
        std::ofstream(t / c.file) << "picture";
        if (c.alsoFixed) std::ofstream(t / "rose.jpg") << "other";
        for (rt::Answer a : c.answers) m.dialogs->answers.push_back(a);
        const std::string got = K6COMMON::renameFile(m.s, (t / c.asked).string());
        // An empty result text means that nothing is to be renamed; otherwise the full new path
        // comes back.
        EXPECT_EQ(got, *c.result ? (t / c.result).string() : "") << c.what;
        if (c.title) {
            ASSERT_FALSE(m.dialogs->messages.empty()) << c.what;
            // The titles are compared with their case: "WARNING" for a name that is taken or has
            // no blank, "Warning" for a missing file.
            EXPECT_EQ(m.dialogs->messages.back().title, c.title) << c.what;
        } else {
            EXPECT_TRUE(m.dialogs->messages.empty()) << c.what;
        }
        // The original has to be there exactly when no new name was returned, also after a
        // refusal.
        EXPECT_EQ(fs::exists(t / c.file), !*c.result) << c.what;
        EXPECT_TRUE(m.dialogs->answers.empty()) << c.what;
    }
    // The question points at the blank before the extension and names the file's present name and
    // its new one, with Yes and No buttons and No the default.
    MediaSession m;
    pdtest::TempDir t;
    std::ofstream(t / "a .png") << "x";
    m.dialogs->answers.push_back(rt::Answer::No);
    K6COMMON::renameFile(m.s, (t / "a .png").string());
    const rt::MessageSpec& q = m.dialogs->messages.at(0);
    EXPECT_EQ(q.buttons, rt::Buttons::YesNo);
    // Button 2 is No, so pressing Enter without reading does not rename the file.
    EXPECT_EQ(q.defaultButton, 2);
    EXPECT_NE(q.text.find("Look closely. It is just before the .png (above)"), std::string::npos);
    EXPECT_NE(q.text.find("Currrent Name= " + (t / "a .png").string() + "\n     New Name= " + (t / "a.png").string()),
              std::string::npos);
}

TEST(RenameFile, ARefusedRenameIsAMessageNotAnError) {
    MediaSession m;
    pdtest::TempDir t;
    std::ofstream(t / "rose .jpg") << "x";
    // While the question is open another program takes the file away.
    m.dialogs->onQuestion = [&] { fs::rename(t / "rose .jpg", t / "elsewhere.jpg"); };
    m.dialogs->answers.push_back(rt::Answer::Yes);
    // The file was still there when the question was asked, so the failure comes from the rename
    // itself and must end in an empty result, not an exception.
    EXPECT_EQ(K6COMMON::renameFile(m.s, (t / "rose .jpg").string()), "");
    // rfind with position 0 yields 0 only if the text begins with this phrase; what follows it is
    // left open.
    EXPECT_EQ(m.dialogs->messages.back().text.rfind("The file could not be renamed", 0), 0u);
    EXPECT_FALSE(fs::exists(t / "rose.jpg"));
}
