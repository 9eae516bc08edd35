#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/wait.h"

// Conditions of one path that the end-to-end cases check at once or wait for
// (WaitUntil(Gone, path, ms)).
bool Gone(const std::string& path);
bool Present(const std::string& path);
bool FolderGone(const std::string& path);
// No temporary copy of the uninstaller ("Del....tmp") in folder: the system deletes
// it once the copy's own process has ended too.
bool NoCopyIn(const std::string& folder);

// How long an uninstaller's temporary copy may take to remove an installation and go.
const DWORD kRemovalTimeoutMs = 30000;

// A case with the real package: it starts with no installation (no entries, no
// default folder, no shortcuts) and notes the working folders and temporary copies
// already in the temporary folder; it ends by removing all that an installation
// leaves, and the working folders of a run that the case had to end.
class InstalledPackageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs by typing folder, which must exist (no question), into the browser.
    void InstallInto(const std::string& folder);
    // Waits until the removal of the installation in folder is done: its uninst.exe
    // gone, and the temporary copy gone from temp.
    void WaitForRemoval(const std::string& folder, const std::string& temp);
    void ExpectNoWorkFolderLeft();
    // Waits for the temporary copies that the case made to go.
    void ExpectNoCopyLeft();
    void ExpectNotInstalled(const std::string& folder);
    // The working folders in the temporary folder that the case made.
    std::vector<std::string> NewWorkFolders();

private:
    std::vector<std::string> NewInTemp(const char* prefix, const std::vector<std::string>& before);
    std::vector<std::string> m_workFoldersBefore;
    std::vector<std::string> m_copiesBefore;
};

// Removes both Start-menu items and their group.
void DeleteShortcuts();
