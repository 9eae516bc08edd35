/*
 * Test support for end-to-end cases with the real package: path conditions to check or wait for,
 * and a fixture that clears any installation before and after each case. SetUp notes which "Vel"
 * working folders and "Del" uninstaller copies already sit in the temporary folder, and NewInTemp
 * later reports only names added since, so leftovers from earlier runs never count against a case.
 * InstallInto gives a later step a known installation, and the Expect and Wait helpers check its
 * removal.
 */
#include "tests/support/installed_package.h"

#include <algorithm>

#include "resources/resource.h"
#include "tests/support/installation.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

bool Gone(const std::string& path) { return !FileExists(path); }
bool Present(const std::string& path) { return FileExists(path); }
bool FolderGone(const std::string& path) { return !FolderExists(path); }
// Any "Del" entry counts here, including one that was there before the case.
bool NoCopyIn(const std::string& folder) { return EntriesStartingWith(folder, "Del").empty(); }

void DeleteShortcuts()
{
    for (const char* item : {"Velmora", "Velmora Readme"})
        DeleteFileA(StartMenuShortcut(item).c_str());
    RemoveDirectoryA(StartMenuGroup().c_str());
}

void InstalledPackageTest::SetUp()
{
    ForgetInstallation();
    RemoveTree(DefaultDestination());
    DeleteShortcuts();
    // The baselines are taken only after the cleanup above.
    m_workFoldersBefore = EntriesStartingWith(TempFolder(), "Vel");
    m_copiesBefore = EntriesStartingWith(TempFolder(), "Del");
}

void InstalledPackageTest::TearDown()
{
    // A run that the case ended leaves its working folder; the case has reported it,
    // and the next case must start without it.
    for (const std::string& name : NewWorkFolders())
        RemoveTree(TempFolder() + "\\" + name);
    RemoveTree(DefaultDestination());
    DeleteShortcuts();
    ForgetInstallation();
}

std::vector<std::string> InstalledPackageTest::NewInTemp(const char* prefix,
                                                         const std::vector<std::string>& before)
{
    std::vector<std::string> added;
    for (const std::string& name : EntriesStartingWith(TempFolder(), prefix)) {
        // A linear search per name, since the lists stay short.
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    }
    return added;
}

void InstalledPackageTest::InstallInto(const std::string& folder)
{
    // The steps answer the first question with yes, type folder into the browser and confirm it,
    // then acknowledge the final box.
    AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "ok"});
    ASSERT_TRUE(run.robotFinished) << run.robotError;
    // The last record must be the completion box; an earlier error box would stand last instead.
    ASSERT_EQ(Box(IDS_INSTALL_DONE), run.seen.back());
    ExpectInstalledFiles(folder);
    // ExpectInstalledFiles reports only non-fatal failures, so this check stops the helper when
    // any file was wrong. As with the asserts above, it ends only this helper, not the case.
    ASSERT_FALSE(HasFailure()) << "the installation to start from did not succeed";
}

void InstalledPackageTest::WaitForRemoval(const std::string& folder, const std::string& temp)
{
    EXPECT_TRUE(WaitUntil(Gone, folder + "\\uninst.exe", kRemovalTimeoutMs)) << "nothing removed in " << folder;
    EXPECT_TRUE(WaitUntil(NoCopyIn, temp, kRemovalTimeoutMs)) << "a temporary copy is left in " << temp;
}

std::vector<std::string> InstalledPackageTest::NewWorkFolders()
{
    return NewInTemp("Vel", m_workFoldersBefore);
}

void InstalledPackageTest::ExpectNoWorkFolderLeft()
{
    std::vector<std::string> left = NewWorkFolders();
    EXPECT_TRUE(left.empty()) << "expected no working folder left in " << TempFolder() << ", found "
                              << (left.empty() ? "" : left[0]);
}

void InstalledPackageTest::ExpectNoCopyLeft()
{
    std::vector<std::string> left;
    // left is reassigned on each poll, so after a timeout it holds the names still there at the
    // last look.
    WaitUntil([&] { return (left = NewInTemp("Del", m_copiesBefore)).empty(); }, kRemovalTimeoutMs);
    EXPECT_TRUE(left.empty()) << "expected the uninstaller's temporary copy gone, found "
                              << (left.empty() ? "" : left[0]);
}

void InstalledPackageTest::ExpectNotInstalled(const std::string& folder)
{
    ExpectNoInstalledFiles(folder);
    // UninstallString is read only to name the value of a key that should not exist.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY))
        << "expected no Uninstall key, found one with UninstallString "
        << RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString");
}
