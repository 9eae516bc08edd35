// The uninstaller against a disturbed installation. It asks and shows nothing, so
// every case also checks that no window came.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>

#include "package/layout.h"
#include "tests/faults/faults.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/support/installed_package.h"
#include "tests/support/process.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

namespace {

const DWORD kRestartTimeoutMs = 60000;

// The names in folder, without "." and "..".
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : EntriesStartingWith(folder, "")) {
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

std::string Listing(const std::string& folder)
{
    std::string text;
    for (const std::string& name : FilesIn(folder))
        text += (text.empty() ? "" : " ") + name;
    return text;
}

bool DelayedOperationsPending()
{
    return RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                        "PendingFileRenameOperations", RRF_RT_ANY, NULL, NULL, NULL) == ERROR_SUCCESS;
}

// What a restart does to files: wineboot carries out the delayed renames and
// deletions. The processes of the session, this test among them, run on.
void SimulateRestart()
{
    ChildProcess wineboot("wineboot.exe -r");
    ASSERT_TRUE(wineboot.Started());
    EXPECT_NE(STILL_ACTIVE, wineboot.WaitForExit(kRestartTimeoutMs))
        << "expected wineboot -r to end within " << kRestartTimeoutMs << " ms";
    EXPECT_FALSE(DelayedOperationsPending()) << "expected the restart to carry out every delayed operation";
}

// Velmora's main window, once its process is up.
HWND WaitForApplicationWindow()
{
    HWND window = NULL;
    WaitUntil([&] { return (window = FindWindowA("Velmora", NULL)) != NULL; }, kStepTimeoutMs);
    return window;
}
}  // namespace

class DisturbedUninstall : public Faults {
protected:
    void SetUp() override
    {
        Faults::SetUp();
        InstallInto(m_installation.Path());
    }
    // Runs an uninst.exe and waits until its temporary copy has done its work: the
    // copy's file goes when the copy ends. exitCode is the outcome expected: 0
    // removed, 3010 a file left to the restart, 1603 nothing removed.
    void Uninstall(const std::string& uninstaller, DWORD exitCode = 0)
    {
        ChildProcess process(Quoted(uninstaller));
        ASSERT_TRUE(process.Started());
        bool windowShown = false;
        WaitUntil([&] {
            windowShown = windowShown || FindSetupWindows().count != 0;
            return WaitForSingleObject(process.Handle(), 0) == WAIT_OBJECT_0;
        }, kStepTimeoutMs);
        EXPECT_FALSE(windowShown) << "the uninstaller showed a window";
        EXPECT_EQ(exitCode, process.WaitForExit(0)) << uninstaller << " expected to end with " << exitCode << " within "
                                              << kStepTimeoutMs << " ms";
        ExpectNoCopyLeft();
        EXPECT_EQ(0, FindSetupWindows().count) << "the second stage showed a window";
    }
    void ExpectStillInstalled(const std::vector<std::string>& except)
    {
        for (const std::string& name : InstalledFileNames()) {
            if (std::find(except.begin(), except.end(), name) == except.end()) {
                EXPECT_TRUE(FileExists(m_installation / name)) << name << " was removed";
            }
        }
        EXPECT_EQ(RegisteredUninstaller(ShortPath(m_installation.Path())),
                  RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    }
    ScratchFolder m_installation;
};

// The user starts uninst.exe twice (it shows nothing, so a second click is likely).
// A second one that starts while the first removal works may still run from
// uninst.exe when the first removal deletes it: that file then moves aside and goes
// at the restart. The second copy waits for the first removal and finds nothing
// left to remove. A later click finds no uninst.exe to start: the first removal is
// done.
TEST_F(DisturbedUninstall, AnUninstallerStartedTwiceLeavesNothingAfterTheRestart)
{
    for (DWORD spacingMs : {0, 100, 200, 300, 450}) {
        SCOPED_TRACE("second uninstaller " + std::to_string(spacingMs) + " ms after the first");
        if (!FileExists(m_installation / "uninst.exe"))
            InstallInto(m_installation.Path());
        const std::string uninstaller = m_installation / "uninst.exe";
        ChildProcess first(Quoted(uninstaller));
        Sleep(spacingMs);
        std::string secondLine = Quoted(uninstaller);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION second = {};
        SetLastError(0xdeadbeef);
        const bool secondStarted =
            CreateProcessA(NULL, &secondLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &second);
        const DWORD startError = GetLastError();
        ASSERT_TRUE(first.Started());
        const DWORD firstExit = first.WaitForExit(kStepTimeoutMs);
        if (secondStarted) {
            DWORD secondExit = STILL_ACTIVE;
            WaitForSingleObject(second.hProcess, kStepTimeoutMs);
            GetExitCodeProcess(second.hProcess, &secondExit);
            CloseHandle(second.hThread);
            CloseHandle(second.hProcess);
            // One removes the installation; the other, waiting for it, finds nothing to remove.
            EXPECT_EQ((std::multiset<DWORD>{0, 1603}), (std::multiset<DWORD>{firstExit, secondExit}));
        } else {
            EXPECT_NE(0u, spacingMs) << "the second click found no uninst.exe at once: " << startError;
            EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, startError);
            EXPECT_EQ(0u, firstExit);
        }
        ExpectNoCopyLeft();
        EXPECT_EQ(0, FindSetupWindows().count) << "an uninstaller showed a window";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "expected the entries removed";
        for (const char* name : {"velmora.exe", "readme.txt", "license.txt", "Install.inf"})
            EXPECT_FALSE(FileExists(m_installation / name)) << name << " is left";
        // uninst.exe may wait for the restart, moved aside or, when the second one
        // held it open for its own copy at that moment, under its own name.
        std::vector<std::string> left = FilesIn(m_installation.Path());
        EXPECT_GE(1u, left.size()) << "expected at most uninst.exe left until the restart, found "
                                   << Listing(m_installation.Path());
        for (const std::string& name : left) {
            EXPECT_TRUE(ReadWholeFile(m_installation / name) == ReadWholeFile(ArtefactPath("VELMORA_IMAGE")))
                << name << " expected to be uninst.exe";
        }

        SimulateRestart();
        EXPECT_EQ("", Listing(m_installation.Path())) << "expected the installation folder empty after the restart";
    }
}

// A file that cannot be deleted during the removal goes at the next restart;
// everything else goes at once, and the list of installed programs no longer shows
// the application. A running program moves aside, so that an installation made
// again before the restart keeps its own file; a file held open without delete
// sharing cannot move and waits for the restart under its own name, which an
// installation made again before the restart takes back from the restart.
TEST_F(DisturbedUninstall, AFileInUseDuringTheRemovalGoesAtTheNextRestart)
{
    enum Use { kRunning, kHeldOpen };
    struct Row {
        const char* name;
        const char* file;
        Use use;
        bool installedAgainBeforeRestart;
    };
    const Row rows[] = {
        {"Velmora running", "velmora.exe", kRunning, false},
        {"Velmora running, installed again before the restart", "velmora.exe", kRunning, true},
        {"readme.txt held open by another program", "readme.txt", kHeldOpen, false},
        {"readme.txt held open, let go and installed again before the restart", "readme.txt", kHeldOpen, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!FileExists(m_installation / "uninst.exe"))
            InstallInto(m_installation.Path());
        const std::string busy = m_installation / row.file;
        const std::string busyBytes = ReadWholeFile(busy);
        std::unique_ptr<ChildProcess> application;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.use == kRunning) {
            application.reset(new ChildProcess(Quoted(busy)));
            ASSERT_TRUE(application->Started());
            ASSERT_NE(nullptr, WaitForApplicationWindow()) << "expected Velmora's window";
        } else {
            held = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, held) << busy << ": " << GetLastError();
        }

        Uninstall(m_installation / "uninst.exe", 3010);
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "expected the entries removed";
        for (const std::string& name : InstalledFileNames()) {
            if (name != row.file) {
                EXPECT_FALSE(FileExists(m_installation / name)) << name << " is left";
            }
        }
        std::vector<std::string> aside = EntriesStartingWith(m_installation.Path(), "Del");
        if (row.use == kRunning) {
            EXPECT_FALSE(FileExists(busy)) << "expected the running program moved off its name";
            ASSERT_EQ(1u, aside.size()) << "expected it moved aside, found " << Listing(m_installation.Path());
            EXPECT_TRUE(ReadWholeFile(m_installation / aside[0]) == busyBytes) << aside[0] << " is not " << row.file;
            EXPECT_EQ(STILL_ACTIVE, application->WaitForExit(0)) << "the removal ended the running application";
            application->Terminate();
            application->WaitForExit(kStepTimeoutMs);
        } else {
            EXPECT_TRUE(ReadWholeFile(busy) == busyBytes) << "expected the held file left whole under its name";
            EXPECT_TRUE(aside.empty()) << "a held file cannot move, found " << Listing(m_installation.Path());
            CloseHandle(held);
        }
        if (row.installedAgainBeforeRestart)
            InstallInto(m_installation.Path());

        SimulateRestart();
        if (row.installedAgainBeforeRestart) {
            ExpectInstalledFiles(m_installation.Path());
            EXPECT_TRUE(EntriesStartingWith(m_installation.Path(), "Del").empty()) << Listing(m_installation.Path());
        } else {
            EXPECT_EQ("", Listing(m_installation.Path())) << "expected the installation folder empty after the restart";
        }
    }
}

// A user or a sync tool marked an installed file read-only: it goes like any other,
// at once where nothing holds it, else at the next restart, which cannot delete a
// file that is still read-only.
TEST_F(DisturbedUninstall, AReadOnlyInstalledFileIsRemovedLikeAnyOther)
{
    for (bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "read-only and held open by another program" : "read-only");
        if (!FileExists(m_installation / "uninst.exe"))
            InstallInto(m_installation.Path());
        const std::string file = m_installation / "license.txt";
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY)) << GetLastError();
        HANDLE held = INVALID_HANDLE_VALUE;
        if (heldOpen) {
            held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, held) << file << ": " << GetLastError();
        }

        Uninstall(m_installation / "uninst.exe", heldOpen ? 3010 : 0);
        EXPECT_TRUE(WaitUntil(Gone, m_installation / "uninst.exe", kRemovalTimeoutMs));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "expected the entries removed";
        if (heldOpen) {
            CloseHandle(held);
            SimulateRestart();
            EXPECT_EQ("", Listing(m_installation.Path())) << "expected the installation folder empty after the restart";
        } else {
            EXPECT_EQ("", Listing(m_installation.Path())) << "expected every file removed at once";
            EXPECT_FALSE(DelayedOperationsPending()) << "expected nothing left to the restart";
        }
    }
}

// Installed again into another folder, the application is listed with that folder
// only. The older installation's uninstaller then takes its own files and leaves
// the newer one's entry, Start-menu items and settings, which the newer one's
// uninstaller removes with the rest.
TEST_F(DisturbedUninstall, RemovingAnOlderInstallationLeavesTheNewerOneListed)
{
    ScratchFolder newer;
    InstallInto(newer.Path());
    ASSERT_TRUE(WaitUntil(Present, StartMenuShortcut("Velmora Readme"), kStepTimeoutMs)) << "no shortcut made";
    const std::string registered = RegisteredUninstaller(ShortPath(newer.Path()));
    ASSERT_EQ(registered, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    const char setting[] = "kept";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, SETTINGS_KEY, "Window", REG_SZ, setting,
                                             sizeof setting));

    Uninstall(m_installation / "uninst.exe");
    EXPECT_TRUE(WaitUntil(Gone, m_installation / "uninst.exe", kRemovalTimeoutMs));
    ExpectNoInstalledFiles(m_installation.Path());
    ExpectInstalledFiles(newer.Path());
    EXPECT_EQ(registered, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"))
        << "expected the newer installation still listed";
    EXPECT_EQ("Karvenko's Velmora for Win32 1.0", RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"));
    EXPECT_EQ(setting, RegistryString(HKEY_CURRENT_USER, SETTINGS_KEY, "Window")) << "expected the settings kept";
    // Removed items would go once grpconv has run; give it the time.
    for (const char* item : {"Velmora", "Velmora Readme"})
        EXPECT_FALSE(WaitUntil(Gone, StartMenuShortcut(item), 3000)) << item << ": expected the Start-menu item kept";

    Uninstall(newer / "uninst.exe");
    EXPECT_TRUE(WaitUntil(Gone, newer / "uninst.exe", kRemovalTimeoutMs));
    ExpectNotInstalled(newer.Path());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SETTINGS_KEY)) << "expected the settings removed";
    for (const char* item : {"Velmora", "Velmora Readme"})
        EXPECT_TRUE(WaitUntil(Gone, StartMenuShortcut(item), kStepTimeoutMs)) << item << ": expected the item removed";
}

// The Setup API reports a file of the list that is already gone as a deletion it
// gave up. Nothing is left of it, so nothing may wait for the restart: a delayed
// deletion by that name would remove the file of a later installation.
TEST_F(DisturbedUninstall, AFileDeletedByHandBeforeTheRemovalIsNotLeftToTheRestart)
{
    ASSERT_TRUE(DeleteFileA((m_installation / "readme.txt").c_str())) << GetLastError();
    Uninstall(m_installation / "uninst.exe");
    EXPECT_TRUE(WaitUntil(Gone, m_installation / "uninst.exe", kRemovalTimeoutMs));
    ExpectNotInstalled(m_installation.Path());
    EXPECT_EQ("", Listing(m_installation.Path()));
    EXPECT_FALSE(DelayedOperationsPending()) << "expected nothing left to the restart";
}

TEST_F(DisturbedUninstall, TheUninstallerRunAgainFromACopyAfterRemovalChangesNothing)
{
    ScratchFolder kept;
    ASSERT_TRUE(CopyFileA((m_installation / "uninst.exe").c_str(), (kept / "uninst.exe").c_str(), FALSE))
        << GetLastError();
    Uninstall(m_installation / "uninst.exe");
    EXPECT_TRUE(WaitUntil(Gone, m_installation / "uninst.exe", kRemovalTimeoutMs));
    ExpectNotInstalled(m_installation.Path());
    // The second run finds no install.inf beside itself and removes nothing.
    WriteWholeFile(m_installation / "readme.txt", "installed again by hand");
    Uninstall(kept / "uninst.exe", 1603);
    EXPECT_TRUE(FileExists(kept / "uninst.exe")) << "the kept uninstaller removed itself";
    EXPECT_EQ("installed again by hand", ReadWholeFile(m_installation / "readme.txt"));
}

TEST_F(DisturbedUninstall, AMovedUninstallerWorksOnTheFolderItWasStartedFrom)
{
    struct Row {
        const char* name;
        bool withInf;
    };
    for (const Row& row : {Row{"moved alone", false}, Row{"moved with Install.inf", true}}) {
        SCOPED_TRACE(row.name);
        if (!FileExists(m_installation / "uninst.exe"))
            InstallInto(m_installation.Path());
        ScratchFolder elsewhere;
        ASSERT_TRUE(MoveFileA((m_installation / "uninst.exe").c_str(), (elsewhere / "uninst.exe").c_str()))
            << GetLastError();
        if (row.withInf) {
            ASSERT_TRUE(MoveFileA((m_installation / "Install.inf").c_str(), (elsewhere / "Install.inf").c_str()))
                << GetLastError();
        }
        Uninstall(elsewhere / "uninst.exe", row.withInf ? 0 : 1603);
        // The installation folder is never looked at: its files all stay.
        for (const char* name : {"velmora.exe", "readme.txt", "license.txt"})
            EXPECT_TRUE(FileExists(m_installation / name)) << name << " was removed from the installation";
        if (row.withInf) {
            // The section ran on the other folder: its two files go. The entry names
            // the installation folder, not this one, so it stays with the files it names.
            EXPECT_FALSE(FileExists(elsewhere / "uninst.exe"));
            EXPECT_FALSE(FileExists(elsewhere / "Install.inf"));
            EXPECT_EQ(RegisteredUninstaller(ShortPath(m_installation.Path())),
                      RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
        } else {
            EXPECT_TRUE(FileExists(elsewhere / "uninst.exe")) << "expected nothing removed without an INF";
            EXPECT_TRUE(FileExists(m_installation / "Install.inf"));
            EXPECT_EQ(RegisteredUninstaller(ShortPath(m_installation.Path())),
                      RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
        }
        ForgetInstallation();
    }
}

TEST_F(DisturbedUninstall, AnInstallationWithoutItsInfIsLeftAsItIs)
{
    ASSERT_TRUE(DeleteFileA((m_installation / "Install.inf").c_str())) << GetLastError();
    Uninstall(m_installation / "uninst.exe", 1603);
    ExpectStillInstalled({"Install.inf"});
    EXPECT_FALSE(FileExists(m_installation / "Install.inf"));
}

// The copy cannot be made, so it cannot start: the uninstaller starts no second
// stage, so waits for none, and nothing is removed.
TEST_F(DisturbedUninstall, WithoutATemporaryCopyNothingIsRemoved)
{
    std::vector<std::string> temps = {m_installation / "no such folder"};
    bool readOnlyMapped = GetFileAttributesA("R:\\Velmora") != INVALID_FILE_ATTRIBUTES;
    if (readOnlyMapped)
        temps.push_back("R:\\Velmora");
    else
        std::cout << "[ NOTE     ] R: not mapped, read-only TEMP row left out: "
                  << ReadWholeFile(ArtefactPath("VELMORA_DRIVES_SKIP")) << "\n";
    for (const std::string& temp : temps) {
        SCOPED_TRACE("TEMP=" + temp);
        std::vector<std::string> before = EntriesStartingWith(temp, "Del");
        {
            TemporaryFolderSetting setting(temp);
            JobRun uninstaller = RunInJob(Quoted(m_installation / "uninst.exe"), kStepTimeoutMs);
            EXPECT_EQ(1603u, uninstaller.exitCode);
            EXPECT_EQ(1u, uninstaller.processes) << "expected no second stage started";
        }
        EXPECT_EQ(before, EntriesStartingWith(temp, "Del"));
        ExpectStillInstalled({});
        EXPECT_EQ(0, FindSetupWindows().count);
    }
}
