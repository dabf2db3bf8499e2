// Drives and volumes as the stored data names them. The plant database keeps Windows paths: picture
// folders on a drive letter ("D:\Photos\") or a network share ("\\nas\photos\"), master databases and
// the thumbnail folder by the serial number of their volume. This layer says, on Linux, which drive
// letters and shares exist, what kind of drive each is, the 32-bit serial of a volume, and where a
// stored path lives on this machine.
//
//  - The map: a small text file `volumes.ini` in the default folder, one line per drive letter or
//    share, "NAME = MOUNT POINT" ("D: = /media/me/CARD", "\\nas\photos = /mnt/photos"); optional
//    lines "NAME serial = 1A2B3C4D" (a serial for a volume whose file system has none) and
//    "NAME type = 2" (a drive type the mount cannot tell). Lines beginning "#" are comments.
//  - Drive types from the mount that holds the mount point (/proc/self/mountinfo): iso9660 and udf
//    are CD ROM (5), tmpfs and ramfs RAM disks (6), cifs, smb3, nfs and sshfs network drives (4), a
//    block device that sysfs marks removable a flash disk (2), anything else a hard disk (3); a
//    letter that is not mapped, or whose mount point does not exist, is no drive (1).
//  - Serials from the file system's volume id, found through /dev/disk/by-uuid (the links the
//    system's block-device probe makes): FAT and exFAT ("ABCD-1234") and NTFS (the low 32 bits of
//    its 64-bit serial), as Windows shows them; any other file system (ext4, btrfs, ...) the first
//    eight hexadecimal digits of its UUID. A share has the serial the map gives it, or none.
//  - Volumes mounted now are drives without a line in the map: every file system mounted below
//    the usual mount places (/media/..., /run/media/USER/..., /mnt/...) and every network share
//    (cifs, smb3, nfs) wherever it is mounted. One seen for the first time gets the next free
//    letter from D: on (a share also its own name, "\\nas\photos"), and the map file gets the
//    line, so it keeps that letter from then on; the map's own lines always win.
//  - Stored paths are translated (drive letter or the longest mapped share prefix, backslashes to
//    slashes) and every part of the name is looked up ignoring case, as the stored names were
//    written on a file system that ignores it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plantdata {

// Drive type numbers (the Windows numbering the stored data and the screens use).
inline constexpr int kNoDrive = 1, kFlashDisk = 2, kHardDisk = 3, kNetworkDrive = 4, kCdRom = 5,
                     kRamDisk = 6;
// The serials that mean "none could be read": from a drive letter, from a network path.
inline constexpr const char* kNoDriveSerial = "20202020";
inline constexpr const char* kNoNetworkSerial = "00000000";

// Eight upper-case hexadecimal digits, leading zeros, most significant first.
std::string serialText(uint32_t serial);

// A file or folder found ignoring letter case, part by part; nothing when it does not exist.
std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& p);

class Volumes {
public:
    virtual ~Volumes();
    // Drive type of LETTER (either case); kNoDrive when there is no such drive.
    virtual int driveType(char letter) const = 0;
    // Serial of the volume whose root ROOT names: "D:\" or "\\server\share\..." (a trailing
    // backslash optional); nothing when none can be read.
    virtual std::optional<uint32_t> volumeSerial(std::string_view root) const = 0;
    // Where a stored path lives here (not looked up): a drive path on a mapped letter, a network
    // path under a mapped share, a relative path (".\JPGTEMP\x") against the current folder, a
    // Linux path as it is. Empty for a drive or share that is not mapped.
    virtual std::filesystem::path localPath(std::string_view stored) const = 0;
    // The current default drive (the drive an empty letter means).
    virtual char currentDrive() const { return 'C'; }

    // The stored path found here, ignoring case; nothing when it does not exist.
    std::optional<std::filesystem::path> find(std::string_view stored) const;
    bool exists(std::string_view stored) const { return find(stored).has_value(); }
};

// The Linux layer over the map file, the mount table and the volume ids.
class LinuxVolumes : public Volumes {
public:
    struct Sources {
        std::filesystem::path mountinfo = "/proc/self/mountinfo";
        std::filesystem::path byUuid = "/dev/disk/by-uuid";
        std::filesystem::path sysBlock = "/sys/dev/block";
        // Where desktops mount removable and other volumes (the user's own under /run/media).
        std::vector<std::filesystem::path> mountPlaces = defaultMountPlaces();
    };
    static std::vector<std::filesystem::path> defaultMountPlaces();
    struct Entry {
        std::filesystem::path mount;
        std::optional<uint32_t> serial;  // from the map
        int type = 0;                    // from the map; 0: from the mount
    };

    LinuxVolumes() = default;
    explicit LinuxVolumes(Sources src) : src_(std::move(src)) {}
    // Reads the map file (a missing file is an empty map). Lines that cannot be read are skipped.
    void loadMap(const std::filesystem::path& file);
    // Maps NAME ("D", "D:" or "\\server\share") to MOUNT.
    void map(std::string_view name, std::filesystem::path mount, std::optional<uint32_t> serial = {},
             int type = 0);

    int driveType(char letter) const override;
    std::optional<uint32_t> volumeSerial(std::string_view root) const override;
    std::filesystem::path localPath(std::string_view stored) const override;

    const std::map<std::string, Entry>& entries() const { return map_; }

    // Adds the volumes mounted now that the map does not name (see above) and returns their map
    // lines, in the order added; nothing when every volume is mapped already.
    std::vector<std::string> discover();

private:
    struct Mount {
        std::filesystem::path point;
        std::string fstype, source, devno;
    };
    std::optional<Mount> mountOf(const std::filesystem::path& p) const;
    const Entry* entryFor(std::string_view stored, std::string* rest) const;
    int typeOfMount(const Mount& m) const;
    std::optional<uint32_t> serialOfMount(const Mount& m) const;

    Sources src_;
    std::map<std::string, Entry> map_;  // by upper-case name: "D" or "\\SERVER\SHARE"
};

// The volume layer of this machine: the map volumes.ini of the default folder, and the volumes
// mounted now, a new one added to the map file (under a lock on the file, so two programs never
// give two volumes one letter; a map that cannot be written keeps the new letters for this run).
LinuxVolumes loadVolumes(const std::filesystem::path& defaultFolder, LinuxVolumes::Sources sources = {});

// The name part of a volume id as /dev/disk/by-uuid names it, read as a Windows serial: "ABCD-1234"
// (FAT, exFAT) and 16 hexadecimal digits (NTFS, its low 32 bits); nothing for any other kind.
std::optional<uint32_t> serialFromVolumeId(std::string_view id);
// The serial of another file system's UUID ("3f2a1b4c-..."): its first eight hexadecimal digits.
std::optional<uint32_t> serialFromUuid(std::string_view uuid);

}  // namespace plantdata
