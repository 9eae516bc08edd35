/*
 * Exercises RunInfSection on the real package INF: each test gets a working folder laid out as the
 * split leaves it, plus a scratch destination, and checks files, registry keys and setup.ini
 * afterwards. A result of 1 means the section ran and 0 means it was refused or failed. Install
 * reads from the working folder, while Uninstall reads the install.inf that the install copied
 * into the destination. SetUp and TearDown each forget any installation and move grpconv.exe aside
 * and back, so every test starts with no Uninstall key and an unconsumed setup.ini.
 */
#include "package/inf_runner.h"

#include <gtest/gtest.h>

#include "tests/support/installation.h"
#include "tests/support/scratch.h"

// Runs the real package INF through Wine's Setup API, from a working folder laid
// out as the split leaves it into a destination folder of its own.
class InfRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing leftovers first keeps an Uninstall key or setup.ini from an earlier test from
        // satisfying, or failing, this test's checks.
        ForgetInstallation();
        // grpconv would consume setup.ini at once; these tests look at setup.ini itself.
        MoveFileA(WindowsFile("grpconv.exe").c_str(), WindowsFile("grpconv.off").c_str());
        // Every test's Install depends on this layout being in place before it runs.
        LayOutWorkFolder(m_work.Path());
    }
    void TearDown() override
    {
        MoveFileA(WindowsFile("grpconv.off").c_str(), WindowsFile("grpconv.exe").c_str());
        ForgetInstallation();
    }

    // The source is the laid-out working folder, so each call copies a fresh set of files into the
    // destination.
    int Install() { return RunInfSection(m_work.Path().c_str(), m_destination.Path().c_str(), "DefaultInstall"); }
    int Uninstall()
    {
        // The destination is both source and target because the uninstall section is read from the
        // install.inf that Install copied there; once that file is removed, a further call has no
        // INF to read.
        return RunInfSection(m_destination.Path().c_str(), m_destination.Path().c_str(),
                             "DefaultUninstall");
    }

    ScratchFolder m_work;
    ScratchFolder m_destination;
};

TEST_F(InfRunner, InstallPutsEveryFileRegistryValueAndMenuEntryInPlace)
{
    // The error value is set beforehand so that the one printed on failure is known to come from
    // this call and not from an earlier one.
    SetLastError(0xdeadbeef);
    ASSERT_EQ(1, Install()) << GetLastError();
    ExpectInstalledFiles(m_destination.Path());
    EXPECT_EQ("Karvenko's Velmora for Win32 1.0",
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"));
    EXPECT_EQ(RegisteredUninstaller(m_destination.Path()),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));

    std::string setupIni = ReadWholeFile(WindowsFile("setup.ini"));
    EXPECT_NE(std::string::npos, setupIni.find("group42=Velmora")) << setupIni;
    EXPECT_NE(std::string::npos, setupIni.find("\"" + (m_destination / "velmora.exe") + "\""))
        << setupIni;
}

TEST_F(InfRunner, UninstallRemovesListedFilesAndKeysButKeepsTheFolder)
{
    ASSERT_EQ(1, Install());
    // A per-user value, so the test can see the uninstall remove SETTINGS_KEY as well as the
    // machine-wide key.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, SETTINGS_KEY, "Starts", REG_DWORD,
                                             "\1\0\0\0", 4));
    // A file that is not on the INF's list, which the uninstall must leave in place.
    WriteWholeFile(m_destination / "notes.txt", "the user's own file");

    SetLastError(0xdeadbeef);
    ASSERT_EQ(1, Uninstall()) << GetLastError();
    ExpectNoInstalledFiles(m_destination.Path());
    EXPECT_TRUE(FileExists(m_destination / "notes.txt")) << "a file outside the list was removed";
    EXPECT_TRUE(FolderExists(m_destination.Path()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SETTINGS_KEY));

    EXPECT_EQ(0, Uninstall()) << "no install.inf is left, so a second removal must fail";
}

TEST_F(InfRunner, InstallAgainOverAnEarlierInstallation)
{
    ASSERT_EQ(1, Install());
    // Changing an installed file between the two installs checks that the second one still
    // succeeds and restores the full set.
    WriteWholeFile(m_destination / "readme.txt", "changed by the user");
    ASSERT_EQ(1, Install());
    ExpectInstalledFiles(m_destination.Path());
}

TEST_F(InfRunner, RefusesSourcesThatAreNoPackageInf)
{
    ScratchFolder noInf;
    ScratchFolder unsigned_;
    WriteWholeFile(unsigned_ / "install.inf",
                   "[DefaultInstall]\r\nAddReg=Keys\r\n[Keys]\r\n"
                   "HKLM,Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmor32,"
                   "\"DisplayName\",,\"planted\"\r\n");
    // The folder path is 248 characters, so install.inf inside it takes 248 + 1 + 11 = 260
    // characters, one past 259; LayOutWorkFolder fills it like a normal work folder.
    std::string tooLong = m_work.Path() + "\\" + std::string(247 - m_work.Path().size(), 'x');
    ASSERT_TRUE(CreateDirectoryA(tooLong.c_str(), NULL)) << tooLong << ": " << GetLastError();
    LayOutWorkFolder(tooLong);

    for (const std::string& source : {noInf.Path(), unsigned_.Path(), tooLong}) {
        EXPECT_EQ(0, RunInfSection(source.c_str(), m_destination.Path().c_str(), "DefaultInstall"))
            << source;
        ExpectNoInstalledFiles(m_destination.Path());
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << source;
        // With grpconv.exe moved aside nothing consumes setup.ini, so its absence shows that no
        // menu entry was written either.
        EXPECT_FALSE(FileExists(WindowsFile("setup.ini"))) << source;
    }
}
