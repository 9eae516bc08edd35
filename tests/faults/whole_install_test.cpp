// One whole installation: an install over an earlier release leaves exactly the new
// one, and a failed install, fresh or over an earlier release, changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "driver/setup_lock.h"
#include "tests/faults/faults.h"

namespace {

const char kUserSetting[] = "the user's choice";

void KeepUserSetting()
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                             &key, NULL));
    RegSetValueExA(key, "Theme", 0, REG_SZ, (const BYTE*)kUserSetting, sizeof kUserSetting);
    RegCloseKey(key);
}

}  // namespace

TEST_F(Releases, AnInstallOverAnEarlierReleaseLeavesExactlyTheNewOne)
{
    struct Row {
        const char* earlier;
        const char* later;
    };
    for (const Row& row : {Row{"one", "two"}, Row{"two", "one"}}) {
        SCOPED_TRACE(std::string(row.earlier) + " then " + row.later);
        ScratchFolder destination;
        AnsweredRun first = Install(row.earlier, destination.Path());
        ASSERT_EQ(Box(IDS_INSTALL_DONE), first.seen.back()) << first.Describe();
        ExpectExactly(row.earlier, destination.Path());
        KeepUserSetting();

        AnsweredRun second = Install(row.later, destination.Path());
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_DONE)};
        EXPECT_EQ(expected, second.seen) << second.Describe();
        EXPECT_TRUE(second.dismissed.empty()) << second.Describe();
        ExpectExactly(row.later, destination.Path());
        EXPECT_EQ(kUserSetting, RegistryString(HKEY_CURRENT_USER, SETTINGS_KEY, "Theme"))
            << "the upgrade must keep the user's settings";
        ExpectNoWorkFolderLeft();

        RemoveAndExpectNothingLeft(destination.Path());
    }
}

namespace {

// What stands in the way of the later release, set up once the earlier one is in
// place; the returned handle (a held file) is closed after the install.
struct Obstacle {
    const char* name;
    const char* earlier;
    const char* later;
    std::function<HANDLE(const std::string& folder)> place;
};

HANDLE Nothing(const std::string&) { return NULL; }

// A folder where the later release has a file: its copy fails.
HANDLE FolderInTheWay(const std::string& folder)
{
    EXPECT_TRUE(CreateDirectoryA((folder + "\\c.txt").c_str(), NULL)) << GetLastError();
    return NULL;
}

// A file of the earlier release held open by a program that lets others read and
// write it, but not rename or delete it.
HANDLE FileHeldOpen(const std::string& folder)
{
    HANDLE held = CreateFileA((folder + "\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, held) << GetLastError();
    return held == INVALID_HANDLE_VALUE ? NULL : held;
}

}  // namespace

// Whatever fails, the earlier installation stays as it was, byte for byte, listed,
// with its Start-menu items, and can still be removed whole.
TEST_F(Releases, AFailedInstallOverAnEarlierReleaseChangesNothing)
{
    const Obstacle rows[] = {
        {"a copy error", "one", "two", FolderInTheWay},
        {"a file held open", "one", "two", FileHeldOpen},
        {"a file missing from the cabinet", "one", "without-readme", Nothing},
    };
    for (const Obstacle& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder destination;
        AnsweredRun first = Install(row.earlier, destination.Path());
        ASSERT_EQ(Box(IDS_INSTALL_DONE), first.seen.back()) << first.Describe();
        ASSERT_TRUE(StartMenuSettled());
        HANDLE held = row.place(destination.Path());
        const MachineState before = ReadMachineState(destination.Path());

        const std::string package = std::string(row.later) == "without-readme"
                                        ? ArtefactPath("VELMORA_PACKAGE_WITHOUT_README")
                                        : Package(row.later);
        AnsweredRun run = RunPackage({"yes", "type=" + destination.Path(), "browse-ok", "ok", "wait-gone"},
                                     Quoted(package), NULL, NULL, kWatched);
        if (held)
            CloseHandle(held);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectUnchanged(before, destination.Path());
        ExpectNoWorkFolderLeft();

        RemoveTree(destination / "c.txt");
        RemoveAndExpectNothingLeft(destination.Path());
    }
}

// S: has room for release one but not for the large one: the large release's copy
// runs out of room part-way, fresh and over release one.
TEST_F(Releases, ADriveWithRoomForSomeFilesOnlyKeepsWhatWasThere)
{
    const std::string folder = "S:\\Velmora";
    if (!FolderExists(folder)) {
        const std::string reason = ReadWholeFile(ArtefactPath("VELMORA_DRIVES_SKIP"));
        if (!reason.empty())
            GTEST_SKIP() << "S: not mapped: " << reason;
        FAIL() << "expected S: mapped by drives.sh";
    }
    for (bool overEarlier : {false, true}) {
        SCOPED_TRACE(overEarlier ? "over release one" : "fresh");
        if (overEarlier) {
            AnsweredRun first = Install("one", folder);
            ASSERT_EQ(Box(IDS_INSTALL_DONE), first.seen.back()) << first.Describe();
            ASSERT_TRUE(StartMenuSettled());
        }
        const MachineState before = ReadMachineState(folder);
        AnsweredRun run = Install("large", folder);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectUnchanged(before, folder);
        ExpectNoWorkFolderLeft();
        if (overEarlier)
            RemoveAndExpectNothingLeft(folder);
    }
}

// Levels that the run made for a destination it then could not fill go again; the
// level that was there stays.
TEST_F(Releases, AFailedInstallRemovesTheFolderLevelsItMade)
{
    ScratchFolder parent;
    const std::string folder = parent / "new\\deeper";
    AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "yes", "ok", "wait-gone"},
                                 Quoted(ArtefactPath("VELMORA_PACKAGE_WITHOUT_README")), NULL, NULL, kWatched);
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_FOLDER_MISSING, folder),
                                         Box(IDS_INSTALL_FAILED)};
    EXPECT_EQ(expected, run.seen) << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    EXPECT_FALSE(FolderExists(parent / "new")) << "a level the failed run made is left";
    EXPECT_TRUE(FolderExists(parent.Path()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    ExpectNoWorkFolderLeft();
}

namespace {

// A release's package started without a person ("/S"), with its log.
std::string SilentCommand(const std::string& package, const std::string& log, const std::string& folder)
{
    return Quoted(package) + " /S /LOG=" + Quoted(log) + " /D=" + folder;
}

// Holds the lock as another installation or removal at work would, until released.
class OtherRunAtWork {
public:
    OtherRunAtWork() : m_lock(CreateMutexA(NULL, TRUE, SETUP_LOCK_NAME)) {}
    ~OtherRunAtWork() { Release(); }
    bool Holding() const { return m_lock != NULL; }
    void Release()
    {
        if (m_lock) {
            ReleaseMutex(m_lock);
            CloseHandle(m_lock);
            m_lock = NULL;
        }
    }

private:
    HANDLE m_lock;
};

}  // namespace

// Two installs of different releases into one folder, started at once, work one
// after the other: each ends done, and the folder, the entry and the Start menu
// hold exactly the release that came second, its install.inf among its files.
TEST_F(Releases, TwoInstallsAtOnceLeaveOneWholeRelease)
{
    ScratchFolder destination, logs;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildProcess one(SilentCommand(Package("one"), logs / "one.log", destination.Path()));
        ChildProcess two(SilentCommand(Package("two"), logs / "two.log", destination.Path()));
        ASSERT_TRUE(one.Started() && two.Started());
        EXPECT_EQ(0u, one.WaitForExit(kStepTimeoutMs * 3));
        EXPECT_EQ(0u, two.WaitForExit(kStepTimeoutMs * 3));
        const std::string inf = ReadWholeFile(destination / "Install.inf");
        const std::string last = inf == InstalledFiles("one")["Install.inf"] ? "one" : "two";
        ExpectExactly(last, destination.Path());
        ExpectNoWorkFolderLeft();
    }
    RemoveAndExpectNothingLeft(destination.Path());
}

// An install started while another run holds the lock waits for it, having changed
// nothing, and installs once it is released.
TEST_F(Releases, AnInstallWaitsWhileAnotherRunWorks)
{
    ScratchFolder destination, logs;
    OtherRunAtWork other;
    ASSERT_TRUE(other.Holding()) << GetLastError();
    ChildProcess install(SilentCommand(Package("one"), logs / "install.log", destination.Path()));
    ASSERT_TRUE(install.Started());
    EXPECT_EQ(STILL_ACTIVE, install.WaitForExit(3000)) << "the install must wait while another run works";
    EXPECT_TRUE(FolderContents(destination.Path()).empty()) << Names(FolderContents(destination.Path()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    other.Release();
    EXPECT_EQ(0u, install.WaitForExit(kStepTimeoutMs));
    ExpectExactly("one", destination.Path());
}

// Without a person the failure is exit code 1603 and the log says what was taken
// back; the earlier release is as it was.
TEST_F(Releases, ASilentFailedInstallEndsWith1603AndChangesNothing)
{
    ScratchFolder destination, logs;
    AnsweredRun first = Install("one", destination.Path());
    ASSERT_EQ(Box(IDS_INSTALL_DONE), first.seen.back()) << first.Describe();
    ASSERT_TRUE(StartMenuSettled());
    ASSERT_TRUE(CreateDirectoryA((destination / "c.txt").c_str(), NULL)) << GetLastError();
    const MachineState before = ReadMachineState(destination.Path());
    const std::string log = logs / "install.log";
    ChildProcess install(SilentCommand(Package("two"), log, destination.Path()));
    EXPECT_EQ(1603u, install.WaitForExit(kStepTimeoutMs));
    ExpectUnchanged(before, destination.Path());
    EXPECT_NE(std::string::npos, ReadWholeFile(log).find("taken back: ")) << ReadWholeFile(log);
    RemoveTree(destination / "c.txt");
}

// Without a person the folder given with /D= is made without a question; a failed
// install takes those levels back with its files.
TEST_F(Releases, ASilentFailedInstallRemovesTheFolderLevelsItMade)
{
    ScratchFolder parent;
    const std::string folder = parent / "new\\deeper";
    ChildProcess install(SilentCommand(ArtefactPath("VELMORA_PACKAGE_WITHOUT_README"), parent / "install.log", folder));
    EXPECT_EQ(1603u, install.WaitForExit(kStepTimeoutMs));
    EXPECT_FALSE(FolderExists(parent / "new")) << "a level the failed run made is left";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    ExpectNoWorkFolderLeft();
}
