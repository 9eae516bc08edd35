// Destinations that cannot take the files: Q: full and R: read-only (both with an
// empty folder Velmora, mounted by drives.sh), a file where the folder would be, a
// folder too deep for the longest name.
#include <gtest/gtest.h>

#include "package/layout.h"
#include "tests/faults/faults.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/support/installed_package.h"
#include "tests/support/process.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

class BrokenDrive : public Faults {
protected:
    // Skips the case, with drives.sh's reason, when it could not mount.
    bool DriveMapped(const char* root)
    {
        if (GetFileAttributesA(root) != INVALID_FILE_ATTRIBUTES)
            return true;
        std::string reason = ReadWholeFile(ArtefactPath("VELMORA_DRIVES_SKIP"));
        if (!reason.empty()) {
            m_skipReason = reason;
            return false;
        }
        ADD_FAILURE() << "expected drive " << root << " mapped by drives.sh, error "
                      << GetLastError() << ", and drives.sh left no reason";
        return false;
    }
    std::string m_skipReason;
};

#define REQUIRE_DRIVE(root)                                          \
    do {                                                             \
        if (!DriveMapped(root)) {                                    \
            if (!m_skipReason.empty())                               \
                GTEST_SKIP() << root << " not mapped: " << m_skipReason; \
            return;                                                  \
        }                                                            \
    } while (0)

TEST_F(BrokenDrive, TheFixtureDrivesAreReallyBroken)
{
    REQUIRE_DRIVE("Q:\\");
    REQUIRE_DRIVE("R:\\");
    // Without this the cases below would test healthy drives and pass for nothing.
    SetLastError(0xdeadbeef);
    HANDLE file = CreateFileA("R:\\Velmora\\probe", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file) << "expected R: to refuse a new file, error " << GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    ULARGE_INTEGER available = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("Q:\\", &available, &total, &free)) << GetLastError();
    EXPECT_EQ(0u, available.QuadPart) << "expected Q: full";
}

TEST_F(BrokenDrive, ANewFolderOnTheReadOnlyDriveIsRefusedBeforeAnythingIsCopied)
{
    REQUIRE_DRIVE("R:\\");
    const std::string folder = "R:\\Velmora\\New";
    AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "yes", "ok", "browse-cancel", "wait-gone"},
                                Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
    ASSERT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    EXPECT_EQ(1602u, run.exitCode) << "Cancel in the browser";
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_FOLDER_MISSING, folder),
                                         Box(IDS_FOLDER_NOT_CREATED, folder)};
    EXPECT_EQ(expected, run.seen) << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    EXPECT_FALSE(FolderExists(folder));
    ExpectNotInstalled("R:\\Velmora");
    ExpectNoWorkFolderLeft();
}

// Wine's default queue callback answers every copy error with "skip" and never asks
// (Windows shows its copy-error dialog first, and "Skip" there ends the same way).
// The section then "succeeds" with files missing; the program sees the skipped
// errors, takes back what the copy wrote (on the full drive the files were created
// before their data failed: empty files, uninst.exe among them) and reports
// message 4 without writing the entry or setup.ini.
TEST_F(BrokenDrive, OnAReadOnlyOrFullDriveTheSkippedCopiesEndInTheFailureMessageAndChangeNothing)
{
    REQUIRE_DRIVE("Q:\\");
    REQUIRE_DRIVE("R:\\");
    for (const char* folder : {"R:\\Velmora", "Q:\\Velmora"}) {
        SCOPED_TRACE(folder);
        const MachineState before = ReadMachineState(folder);
        AnsweredRun run = RunPackage({"yes", "type=" + std::string(folder), "browse-ok", "ok", "wait-gone"},
                                    Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(1603u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectUnchanged(before, folder);
        ExpectNoWorkFolderLeft();
        ForgetInstallation();
    }
}

namespace {

// A box of the catalogue with a path, known by its text around the path: a path too
// long for the box is shown shortened.
bool IsPathBox(const std::string& seen, UINT id)
{
    const std::string marked = Box(id, "\x01");
    const size_t at = marked.find('\x01');
    const std::string after = marked.substr(at + 1);
    return seen.compare(0, at, marked, 0, at) == 0 && seen.size() >= marked.size() - 1
           && seen.compare(seen.size() - after.size(), after.size(), after) == 0;
}

}  // namespace

// A destination that cannot hold the package's files is refused in the browser,
// before anything is made or written: a file of that name (the install would fail
// with a message that blames the disk), and a folder where the longest installed
// name would not fit a path (the Setup API would cut names or crash). The browser
// stays open; after Cancel nothing is installed.
TEST_F(Faults, ADestinationThatCannotHoldTheFilesIsRefusedInTheBrowser)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "Velmor32", "x");
    // The sample's longest names have 11 characters: 247 for the folder is the most.
    std::string tooLong = scratch / "new";
    while (tooLong.size() < 248)
        tooLong += "\\" + std::string(std::min<size_t>(40, 248 - tooLong.size() - 1), 'a');
    ASSERT_EQ(248u, tooLong.size());
    struct Row {
        std::string typed;
        UINT message;
    };
    for (const Row& row : {Row{scratch / "Velmor32", IDS_FOLDER_NOT_CREATED}, Row{tooLong, IDS_FOLDER_INVALID}}) {
        SCOPED_TRACE(row.typed);
        AnsweredRun run = RunPackage({"yes", "type=" + row.typed, "browse-ok", "ok", "browse-cancel", "wait-gone"},
                                    Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        ASSERT_EQ(2u, run.seen.size()) << run.Describe();
        EXPECT_EQ(Box(IDS_CONFIRM_INSTALL), run.seen[0]);
        EXPECT_TRUE(IsPathBox(run.seen[1], row.message)) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "an entry was written";
        ExpectNoWorkFolderLeft();
    }
    EXPECT_EQ("x", ReadWholeFile(scratch / "Velmor32"));
    EXPECT_FALSE(FolderExists(scratch / "new")) << "a level of the folder too long was made";
}
