// The real package under a Japanese locale (code page 932), driven by the robot: a
// folder named in Japanese is typed into the browser, created, installed into and
// removed again by the system's list of installed programs.
#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "tests/dbcs/japanese_text.h"
#include "tests/support/robot_harness.h"
#include "tests/support/code_page.h"
#include "tests/support/installed_package.h"
#include "tests/support/installation.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

const char kTopFolder[] = "C:\\" JA_SOFTWARE;
const char kDestination[] = "C:\\" JA_SOFTWARE "\\" JA_ABILITIES "\\" JA_VELMORA_NEW;
const wchar_t kDestinationWide[] = L"C:\\" JA_SOFTWARE_W L"\\" JA_ABILITIES_W L"\\" JA_VELMORA_NEW_W;

bool WideFileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool UninstallerGone(const std::string&) { return !WideFileExists(std::wstring(kDestinationWide) + L"\\uninst.exe"); }

class JapaneseLifeCycle : public InstalledPackageTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RunsExpectedCodePage());
        ASSERT_EQ(932u, ExpectedCodePage()) << "this program checks code page 932";
        InstalledPackageTest::SetUp();
        RemoveTree(kTopFolder);
        ASSERT_FALSE(FolderExists(kTopFolder)) << "left from an earlier run";
    }
    void TearDown() override
    {
        RemoveTree(kTopFolder);
        InstalledPackageTest::TearDown();
    }
};

TEST_F(JapaneseLifeCycle, InstallsIntoAJapaneseFolderAndRemovesItAgain)
{
    AnsweredRun run = RunPackage({"yes", std::string("type=") + kDestination, "browse-ok", "yes", "ok"});
    ASSERT_TRUE(run.robotFinished) << run.robotError;
    ASSERT_EQ(3u, run.seen.size());
    EXPECT_EQ(LoadedBox(IDS_CONFIRM_INSTALL), run.seen[0]);
    EXPECT_EQ(EscapedBytes(LoadedBox(IDS_FOLDER_MISSING, kDestination)), EscapedBytes(run.seen[1]));
    EXPECT_EQ(LoadedBox(IDS_INSTALL_DONE), run.seen[2]);

    // The folder the file system holds, named through the wide interface.
    for (const std::string& name : InstalledFileNames())
        EXPECT_TRUE(WideFileExists(std::wstring(kDestinationWide) + L"\\" + WidenAscii(name)))
            << name << " is not in the Japanese folder";
    ExpectInstalledFiles(kDestination);
    EXPECT_EQ(EscapedBytes(RegisteredUninstaller(ShortPath(kDestination))),
              EscapedBytes(RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString")));

    ChildProcess remove("uninstaller.exe --remove Velmor32");
    EXPECT_EQ(0u, remove.WaitForExit(20000));
    EXPECT_TRUE(WaitUntil(UninstallerGone, "", 30000)) << "uninst.exe is left";
    ExpectNoCopyLeft();
    ExpectNoInstalledFiles(kDestination);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    EXPECT_TRUE(WideFileExists(kDestinationWide)) << "the folder itself stays";
}

}  // namespace

// The longest Japanese folder that validation accepts: 35 levels of three
// characters, 247 bytes in the code page. The files' paths are longer in bytes
// than in characters; the check of the installed files counts what the system
// counts and finds every file written.
TEST_F(JapaneseLifeCycle, TheLongestJapaneseFolderValidationAcceptsIsInstalledWhole)
{
    std::string destination = "C:";
    for (int level = 0; level < 35; ++level)
        destination += "\\" JA_NIHONGO;
    ASSERT_EQ(247u, destination.size());
    RemoveTree("C:\\" JA_NIHONGO);
    AnsweredRun run = RunPackage({"yes", "type=" + destination, "browse-ok", "yes", "ok"});
    EXPECT_TRUE(run.robotFinished) << run.robotError;
    ASSERT_EQ(3u, run.seen.size()) << run.Describe();
    EXPECT_EQ(LoadedBox(IDS_INSTALL_DONE), run.seen[2]);
    ExpectInstalledFiles(destination);
    RemoveTree("C:\\" JA_NIHONGO);
}
