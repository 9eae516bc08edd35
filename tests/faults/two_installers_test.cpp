// Two installations meeting: two installers at once, each driven through its own
// windows, and one installed over an earlier one.
#include <gtest/gtest.h>

#include "folderdialog/folder_dialog.h"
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

// The "Setup" message box or browser of one process, waited for.
HWND WaitForWindowOf(const ChildProcess& process, bool browser)
{
    HWND found = NULL;
    WaitUntil([&] {
        SetupWindows windows = FindSetupWindows(GetProcessId(process.Handle()));
        return (found = browser ? windows.browser : windows.messageBox) != NULL;
    }, kStepTimeoutMs);
    return found;
}

void Press(HWND dialog, int button)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, button));
}

// Answers the confirmation with Yes and accepts folder, which exists, in the browser.
void ConfirmAndChoose(const ChildProcess& process, const std::string& folder, const char* who)
{
    HWND box = WaitForWindowOf(process, false);
    ASSERT_TRUE(box) << who << ": expected the confirmation, no box came";
    EXPECT_EQ(Box(IDS_CONFIRM_INSTALL), BoxRecord(MessageBoxText(box))) << who;
    Press(box, IDYES);
    HWND browser = WaitForWindowOf(process, true);
    ASSERT_TRUE(browser) << who << ": expected the folder browser, none came";
    DWORD_PTR result;
    ASSERT_TRUE(SendMessageTimeoutA(GetDlgItem(browser, ID_FOLDER_EDIT), WM_SETTEXT, 0, (LPARAM)folder.c_str(),
                                    SMTO_ABORTIFHUNG, 2000, &result)) << who << ": " << GetLastError();
    Press(browser, IDOK);
}

}  // namespace

// A is held at its failure message, with its working folder still there, while B
// installs from start to end: B's clean-up must leave A's folder, and A's must leave
// B's installation.
TEST_F(Faults, TwoInstallersAtOnceKeepToTheirOwnWorkingFolders)
{
    ScratchFolder downloads, destinationA, destinationB;
    const std::string program = ArtefactPath("VELMORA_PACKAGE");
    // A's first word names no file: its split fails after the working folder is made.
    ChildProcess installerA(Quoted(downloads / "missing.exe"), 0, program.c_str());
    ChildProcess installerB(Quoted(program));
    ASSERT_TRUE(installerA.Started() && installerB.Started());

    ConfirmAndChoose(installerA, destinationA.Path(), "A");
    ConfirmAndChoose(installerB, destinationB.Path(), "B");
    if (HasFatalFailure())
        return;
    HWND failedA = WaitForWindowOf(installerA, false);
    ASSERT_TRUE(failedA) << "expected A's copy failure on screen";
    EXPECT_EQ(Box(IDS_COPY_FAILED), BoxRecord(MessageBoxText(failedA)));
    HWND doneB = WaitForWindowOf(installerB, false);
    ASSERT_TRUE(doneB) << "expected B's final message";
    EXPECT_EQ(Box(IDS_INSTALL_DONE), BoxRecord(MessageBoxText(doneB)));

    std::vector<std::string> left = NewWorkFolders();
    ASSERT_EQ(1u, left.size()) << "expected only A's working folder while its box is open";
    const std::string folderA = TempFolder() + "\\" + left[0];
    for (const char* name : {"uninst.exe", "install.inf", "data.cab"})
        EXPECT_TRUE(FileExists(folderA + "\\" + name)) << "A's " << name << " was disturbed";
    ExpectInstalledFiles(destinationB.Path());

    Press(failedA, IDOK);
    Press(doneB, IDOK);
    EXPECT_EQ(1603u, installerA.WaitForExit(kStepTimeoutMs));
    EXPECT_EQ(0u, installerB.WaitForExit(kStepTimeoutMs));
    EXPECT_FALSE(FolderExists(folderA)) << "A did not remove its working folder";
    ExpectNoWorkFolderLeft();
    ExpectInstalledFiles(destinationB.Path());
    ExpectNoInstalledFiles(destinationA.Path());
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destinationB.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
}


TEST_F(Faults, AnInstallationOverAnEarlierOneInTheSameFolderRestoresItsFiles)
{
    ScratchFolder destination;
    InstallInto(destination.Path());
    WriteWholeFile(destination / "readme.txt", "changed by the user");
    ASSERT_TRUE(DeleteFileA((destination / "license.txt").c_str())) << GetLastError();
    WriteWholeFile(destination / "notes.txt", "the user's own file");

    // The earlier folder is proposed and exists: no question.
    AnsweredRun run = RunPackage({"yes", "browse-ok", "ok", "wait-gone"}, Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
    EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_DONE)};
    EXPECT_EQ(expected, run.seen) << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    ExpectInstalledFiles(destination.Path());
    EXPECT_EQ("the user's own file", ReadWholeFile(destination / "notes.txt"));
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destination.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    ExpectNoWorkFolderLeft();
}

namespace {

// What the system tells of a file or folder on Windows: the volume's serial and the
// file's index.
std::string IdentityOf(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open, error " + std::to_string(GetLastError()) + ">";
    BY_HANDLE_FILE_INFORMATION information;
    BOOL read = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!read)
        return "<unread>";
    return std::to_string(information.dwVolumeSerialNumber) + ":" + std::to_string(information.nFileIndexHigh) +
           ":" + std::to_string(information.nFileIndexLow);
}

}  // namespace

// Under Wine two tmpfs mounts (twin-drives.sh), reached through Z:, give their
// folders one serial and one index. Removing the older installation must still take
// only its own files: the list's entry, the settings and the Start-menu items are
// the newer one's.
TEST_F(Faults, TwoFoldersOfOneIdentityOnTwoFileSystemsAreTwoInstallations)
{
    const std::string twins = ArtefactPath("VELMORA_TWINS");
    const std::string older = twins + "\\s\\Velmora", newer = twins + "\\t\\Velmora";
    if (!FolderExists(older) || !FolderExists(newer)) {
        const std::string reason = ReadWholeFile(twins + "\\skip");
        ASSERT_FALSE(reason.empty()) << "expected " << older << " and " << newer
                                     << " mounted by twin-drives.sh, or its reason";
        GTEST_SKIP() << "not mounted: " << reason;
    }
    const std::string identity = IdentityOf(older);
    if (identity != IdentityOf(newer))
        GTEST_SKIP() << "this system tells the two folders apart by their identity (" << identity << " and "
                     << IdentityOf(newer) << "): nothing to confuse";
    InstallInto(older);
    InstallInto(newer);
    ASSERT_TRUE(WaitUntil(Present, StartMenuShortcut("Velmora Readme"), kStepTimeoutMs)) << "no shortcut made";
    const std::string registered = RegisteredUninstaller(ShortPath(newer));
    ASSERT_EQ(registered, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    const char setting[] = "kept";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, SETTINGS_KEY, "Window", REG_SZ, setting,
                                             sizeof setting));

    ChildProcess uninstaller(Quoted(older + "\\uninst.exe"));
    EXPECT_EQ(0u, uninstaller.WaitForExit(kStepTimeoutMs));
    WaitForRemoval(older, TempFolder());
    ExpectNoInstalledFiles(older);
    ExpectInstalledFiles(newer);
    EXPECT_EQ(registered, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"))
        << "expected the newer installation still listed";
    EXPECT_EQ(setting, RegistryString(HKEY_CURRENT_USER, SETTINGS_KEY, "Window")) << "expected the settings kept";
    for (const char* item : {"Velmora", "Velmora Readme"})
        EXPECT_FALSE(WaitUntil(Gone, StartMenuShortcut(item), 3000)) << item << ": expected the Start-menu item kept";

    ChildProcess newerUninstaller(Quoted(newer + "\\uninst.exe"));
    EXPECT_EQ(0u, newerUninstaller.WaitForExit(kStepTimeoutMs));
    WaitForRemoval(newer, TempFolder());
    ExpectNotInstalled(newer);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SETTINGS_KEY)) << "expected the settings removed";
}
