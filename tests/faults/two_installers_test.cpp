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
