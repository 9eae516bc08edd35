/*
 * Tests how the destination folder is proposed. FolderFromUninstallString cuts a registered
 * uninstall string down to its folder, and ProposeDestination offers the previous installation's
 * folder or else ProgramFilesDir joined with "\Velmor32". The Propose fixture runs against the
 * test prefix's registry: SetUp forgets any installation and saves ProgramFilesDir, TearDown
 * restores it, and tests write UninstallString or ProgramFilesDir directly before each proposal.
 * Every proposal must pass the folder dialog's CheckPath, and it must never be the Windows folder,
 * a folder inside it, or a Program Files folder itself.
 */
#include "driver/propose.h"

#include "folderdialog/validate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/installation.h"
#include "tests/support/scratch.h"
#include "tests/support/wine.h"

#define CURRENT_VERSION_KEY "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"

// A stored uninstall string and the folder FolderFromUninstallString must write for it.
struct UninstallStringCase {
    std::string value;
    const char* folder;
};

// A plain path loses its last component. A quoted path is cut inside its quotes, even with no
// closing quote. A value without a backslash is kept whole. The RUNDLL32 SETUPAPI form, bare or
// quoted, is recognised only in that case, and its trailing INF path is cut instead. The
// all-lower-case form is treated as one plain path, and the INF form with no file gives "".
TEST(FolderFromUninstallString, CutsBothFormsAndTakesAQuotedPathFromItsQuotes)
{
    const UninstallStringCase cases[] = {
        {"C:\\PROGRA~1\\Velmor32\\uninst.exe", "C:\\PROGRA~1\\Velmor32"},
        {"RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 "
         "C:\\PROGRA~1\\Velmor32\\install.inf", "C:\\PROGRA~1\\Velmor32"},
        {"C:\\WINDOWS\\RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 install.inf",
         "install.inf"},
        {"uninst.exe", "uninst.exe"},
        {"\"C:\\Program Files\\Velmor32\\uninst.exe\"", "C:\\Program Files\\Velmor32"},
        {"\"C:\\Program Files\\Velmor32\\uninst.exe\" /S \"C:\\x\"", "C:\\Program Files\\Velmor32"},
        {"\"C:\\Program Files\\Velmor32\\uninst.exe", "C:\\Program Files\\Velmor32"},
        {"\"uninst.exe\"", "uninst.exe"},
        {"\"\"", ""},
        {"\"C:\\WINDOWS\\RUNDLL32.EXE\" SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 "
         "C:\\PROGRA~1\\Velmor32\\install.inf", "C:\\PROGRA~1\\Velmor32"},
        {"RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 ", ""},
        {"rundll32.exe setupapi.dll,installhinfsection defaultuninstall 132 C:\\V\\install.inf",
         "rundll32.exe setupapi.dll,installhinfsection defaultuninstall 132 C:\\V"},
        {"", ""},
    };
    for (const UninstallStringCase& c : cases) {
        char value[MAX_PATH];
        lstrcpyA(value, c.value.c_str());
        // "untouched" shows that every case, including the empty value, writes the folder.
        char folder[MAX_PATH] = "untouched";
        FolderFromUninstallString(value, folder);
        EXPECT_STREQ(c.folder, folder) << c.value;
    }
}

// ProposeDestination against the test prefix's real registry.
class Propose : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetInstallation();
        // Saved so that tests which rewrite or delete ProgramFilesDir leave the prefix as they
        // found it.
        m_programFiles = RegistryString(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir");
        ASSERT_NE("<missing>", m_programFiles);
    }
    void TearDown() override
    {
        ForgetInstallation();
        // The size includes the terminating zero.
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir", REG_SZ,
                        m_programFiles.c_str(), (DWORD)m_programFiles.size() + 1);
    }
    // The bytes are written exactly as given, so each caller decides the value type and whether a
    // terminating zero is stored.
    static void StoreUninstallString(DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString",
                                                 type, bytes.data(), (DWORD)bytes.size()));
    }
    // The stored value names a folder that the form check accepts: only where the
    // folder is, not its spelling, can make the proposal refuse it.
    static std::string ReadFolder()
    {
        char folder[MAX_PATH];
        // The test fails if no folder can be read from the stored value.
        EXPECT_TRUE(ReadRegisteredFolder(folder));
        return folder;
    }
    static void ExpectAFolderOfTheRightForm()
    {
        EXPECT_EQ(PATH_OK, CheckPath(ReadFolder().c_str(), 1)) << ReadFolder();
    }
    // The buffer is 16 bytes larger and filled with 'X'; the byte at MAX_PATH must stay 'X', which
    // shows that ProposeDestination writes at most MAX_PATH bytes.
    static std::string Proposed()
    {
        char folder[MAX_PATH + 16];
        memset(folder, 'X', sizeof folder);
        ProposeDestination(folder);
        EXPECT_EQ('X', folder[MAX_PATH]) << "written past the folder buffer";
        return folder;
    }

    std::string m_programFiles;
};

// SetUp has forgotten any installation, so the default is proposed.
TEST_F(Propose, DefaultIsProgramFilesPlusTheProductFolder)
{
    EXPECT_EQ(m_programFiles + "\\Velmor32", Proposed());
}

TEST_F(Propose, PreviousInstallationIsProposedWithoutTheSuffixAgain)
{
    // The literal is 31 characters long; the zero is appended so that the stored string is
    // terminated.
    StoreUninstallString(REG_SZ, std::string("C:\\PROGRA~1\\Velmor32\\uninst.exe", 31) + '\0');
    EXPECT_EQ("C:\\PROGRA~1\\Velmor32", Proposed());
    StoreUninstallString(REG_EXPAND_SZ, std::string("C:\\%Apps%\\Velmora\\uninst.exe") + '\0');
    EXPECT_EQ("C:\\%Apps%\\Velmora", Proposed()) << "an expandable value is used unexpanded";
}

// A registered value of 259 characters is still used. A value of 260 characters, one with no
// terminating zero, one that fills a 260-byte buffer, the INF form with no file, and a lone zero
// all give the default.
TEST_F(Propose, ValuesThatCannotBeTakenGiveTheDefault)
{
    const std::string longest = "C:\\" + std::string(252, 'v') + "\\u.x";  // 259 characters
    StoreUninstallString(REG_SZ, longest + '\0');
    EXPECT_EQ(longest.substr(0, 255), Proposed()) << "a value of 259 characters is used";

    const std::string fallback = m_programFiles + "\\Velmor32";
    for (const std::string& bytes :
         {std::string("C:\\" + std::string(253, 'v') + "\\u.x") + '\0',  // 260 characters
          std::string("C:\\V\\uninst.exe"),                              // no terminating zero
          std::string(260, 'v'),                                         // fills the buffer
          std::string("C:\\" + std::string(300, 'v')) + '\0',
          std::string("RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 ") + '\0',
          std::string(1, '\0')}) {
        // Binary, since Wine's ANSI reading of a string value adds a terminator of its own.
        StoreUninstallString(REG_BINARY, bytes);
        EXPECT_EQ(fallback, Proposed()) << bytes.size() << " bytes: " << bytes.c_str();
    }
}

// An empty ProgramFilesDir, a missing one, or one with no room for the suffix all fall back to
// "c:\\progra~1\\Velmor32".
TEST_F(Propose, WithoutProgramFilesDirTheParentIsTheShortDefault)
{
    // 253 characters plus the nine of "\\Velmor32" make 262, beyond the 259 a path may hold.
    const std::string tooLong = "C:\\" + std::string(250, 'p') + '\0';  // no room for the suffix
    for (const std::string& bytes : {std::string(1, '\0'), tooLong}) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY,
                                                 "ProgramFilesDir", REG_SZ, bytes.data(),
                                                 (DWORD)bytes.size()));
        EXPECT_EQ("c:\\progra~1\\Velmor32", Proposed()) << bytes.size();
    }
    // TearDown writes the saved value back after this deletion.
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir");
    EXPECT_EQ("c:\\progra~1\\Velmor32", Proposed());
}

struct ProposalCase {
    const char* stored;  // the value as another tool might have written it
    const char* proposed;  // NULL: the default folder
};

// Whatever forms the two values take, the proposal is a folder that the browser's own
// check accepts: the previous folder when it is one, else the default.
TEST_F(Propose, EveryUninstallStringGivesAFolderTheCheckAccepts)
{
    // The previous folder is taken from both quoted and unquoted values, even with a trailing /S.
    // A drive root, a bare name, either INF form, a doubled backslash, a device name such as nul
    // or lpt1.log, a network share and an unexpanded variable all give the default.
    const ProposalCase cases[] = {
        {"\"C:\\Program Files\\Velmor32\\uninst.exe\"", "C:\\Program Files\\Velmor32"},
        {"\"C:\\Program Files\\Velmor32\\uninst.exe\" /S", "C:\\Program Files\\Velmor32"},
        {"C:\\PROGRA~1\\Velmor32\\uninst.exe /S", "C:\\PROGRA~1\\Velmor32"},
        {"D:\\uninst.exe", NULL},
        {"uninst.exe", NULL},
        {"\"uninst.exe\"", NULL},
        {"C:\\WINDOWS\\RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 install.inf", NULL},
        {"rundll32.exe setupapi.dll,installhinfsection defaultuninstall 132 C:\\V\\install.inf", NULL},
        {"C:\\Velmor32\\uninst.exe /log=C:\\setup.log", NULL},
        {"\"C:\\Program Files\\Velmor32\\\\uninst.exe\"", NULL},
        {"C:\\nul\\uninst.exe", NULL},
        {"C:\\Apps\\lpt1.log\\uninst.exe", NULL},
        {"\\\\server\\share\\Velmor32\\uninst.exe", NULL},
        {"%ProgramFiles%\\Velmor32\\uninst.exe", NULL},
    };
    for (const ProposalCase& c : cases) {
        StoreUninstallString(REG_SZ, std::string(c.stored) + '\0');
        const std::string proposed = Proposed();
        EXPECT_EQ(c.proposed ? c.proposed : m_programFiles + "\\Velmor32", proposed) << c.stored;
        EXPECT_EQ(PATH_OK, CheckPath(proposed.c_str(), 1)) << proposed << " from " << c.stored;
    }
}

// Trailing backslashes collapse into one, and a drive root or bare drive takes the suffix
// directly. A value that is not an absolute drive path, contains a doubled inner backslash, or
// names a device gives the short default.
TEST_F(Propose, ProgramFilesDirIsJoinedWithExactlyOneBackslash)
{
    ForgetInstallation();
    const ProposalCase cases[] = {
        {"C:\\Program Files", "C:\\Program Files\\Velmor32"},
        {"C:\\Program Files\\", "C:\\Program Files\\Velmor32"},
        {"C:\\Program Files\\\\", "C:\\Program Files\\Velmor32"},
        {"D:\\", "D:\\Velmor32"},
        {"d:", "d:\\Velmor32"},
        {"\\", "c:\\progra~1\\Velmor32"},
        {"Program Files", "c:\\progra~1\\Velmor32"},
        {"%ProgramFiles%", "c:\\progra~1\\Velmor32"},
        {"\\\\server\\apps", "c:\\progra~1\\Velmor32"},
        {"C:\\Program Files\\\\x86", "c:\\progra~1\\Velmor32"},
        {"C:\\con", "c:\\progra~1\\Velmor32"},
    };
    for (const ProposalCase& c : cases) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir",
                                                 REG_SZ, c.stored, (DWORD)strlen(c.stored) + 1));
        const std::string proposed = Proposed();
        EXPECT_EQ(c.proposed, proposed) << "ProgramFilesDir " << c.stored;
        EXPECT_EQ(PATH_OK, CheckPath(proposed.c_str(), 1)) << proposed << " from " << c.stored;
    }
}

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    // A length of 0 means the call failed, and a length of sizeof folder or more means the buffer
    // was too small; either case fails the test.
    EXPECT_TRUE(length > 0 && length < sizeof folder) << GetLastError();
    return folder;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// A removal deletes its files by their names from the folder proposed here: a stale
// or planted value that points into Windows' own folders gives the default instead,
// in every form a value can take.
TEST_F(Propose, NeverProposesTheWindowsFolderOrOneInsideIt)
{
    const std::string windows = WindowsFolder();
    const std::string fallback = m_programFiles + "\\Velmor32";
    struct Stored {
        DWORD type;
        std::string value;
    };
    // Rows cover the folder and its subfolders in plain and upper case, as REG_SZ and
    // REG_EXPAND_SZ, quoted with /S, in the INF form, through the machine-root drive spelling and
    // through a link.
    const Stored stored[] = {
        {REG_SZ, windows + "\\uninst.exe"},
        {REG_EXPAND_SZ, UpperCase(windows) + "\\uninst.exe"},
        {REG_SZ, "\"" + windows + "\\uninst.exe\" /S"},
        {REG_SZ, windows + "\\system32\\uninst.exe"},
        {REG_SZ, UpperCase(windows) + "\\SYSTEM32\\DRIVERS\\uninst.exe"},
        {REG_SZ, "RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultUninstall 132 " + windows + "\\inf\\install.inf"},
        // The same folder through the drive of the machine's root, and through a link.
        {REG_SZ, "\"" + UnixDriveSpelling(windows) + "\\uninst.exe\""},
        {REG_SZ, UnixDriveSpelling(windows + "\\system32") + "\\uninst.exe"},
        {REG_SZ, "\"C:\\Windows Link\\uninst.exe\""},
        {REG_SZ, "C:\\Windows Link\\System32\\uninst.exe"},
    };
    // Both alternate spellings must really exist, or the rows using them would not test where the
    // folder is.
    for (const std::string& spelling : {UnixDriveSpelling(windows), std::string("C:\\Windows Link")})
        EXPECT_TRUE(FolderExists(spelling)) << spelling;
    for (const Stored& row : stored) {
        StoreUninstallString(row.type, row.value + '\0');
        // The value itself passes the form check first, so a refusal below can come only from
        // where it points.
        ExpectAFolderOfTheRightForm();
        EXPECT_EQ(fallback, Proposed()) << row.value;
    }
    // Beside the Windows folder, not inside it.
    StoreUninstallString(REG_SZ, windows + "Apps\\Velmor32\\uninst.exe" + '\0');
    // The folder shares its text prefix with the Windows folder but sits beside it, so the
    // comparison is by folder, not by string prefix.
    EXPECT_EQ(windows + "Apps\\Velmor32", Proposed());

    ForgetInstallation();
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir", REG_SZ,
                                             windows.c_str(), (DWORD)windows.size() + 1));
    // ProgramFilesDir naming the Windows folder is refused as well, giving the short default.
    EXPECT_EQ("c:\\progra~1\\Velmor32", Proposed()) << "ProgramFilesDir " << windows;
}

// A stale value that names an uninst.exe in Program Files itself would make Program
// Files the installation folder; a folder inside it is proposed as ever.
TEST_F(Propose, NeverProposesAProgramFilesFolderItself)
{
    const std::string fallback = m_programFiles + "\\Velmor32";
    std::vector<std::string> stored = {"\"C:\\Programs Link\\uninst.exe\""};
    // Each Program Files folder is stored quoted, in upper case, and through its Unix drive
    // spelling with /S.
    for (const std::string& folder : ProgramFilesFolders()) {
        stored.push_back("\"" + folder + "\\uninst.exe\"");
        stored.push_back(UpperCase(folder) + "\\uninst.exe");
        stored.push_back("\"" + UnixDriveSpelling(folder) + "\\uninst.exe\" /S");
    }
    for (const std::string& value : stored) {
        StoreUninstallString(REG_SZ, value + '\0');
        ExpectAFolderOfTheRightForm();
        // The folder exists, so the refusal cannot be due to its absence.
        EXPECT_TRUE(FolderExists(ReadFolder())) << value;
        EXPECT_EQ(fallback, Proposed()) << value;
    }
    // A folder one level inside Program Files, directly or through the link, is still proposed.
    for (const std::string& folder : {m_programFiles + "\\Velmor32", std::string("C:\\Programs Link\\Velmor32")}) {
        StoreUninstallString(REG_SZ, "\"" + folder + "\\uninst.exe\"" + '\0');
        EXPECT_EQ(folder, Proposed()) << "a folder inside Program Files";
    }
}
