// Folders typed into the browser, installed into by the real package: each either
// installs whole, with the final message and the entry naming the folder as the
// install used it, or is refused before anything is copied. Deep folders of 8.3
// levels end in levels whose short names are longer than the names ("a b" has
// "A_B~~GOE" under Wine), so the short form of a folder can be longer than the
// folder as typed.
#include <gtest/gtest.h>

#include <algorithm>

#include "package/layout.h"
#include "resources/messages.h"
#include "tools/robot/robot.h"
#include "tests/support/installation.h"
#include "tests/support/installed_package.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"

namespace {

const char kTop[] = "C:\\Vtyped";
const Answering kWatched = {20000, true};

// kTop, levels of eight letters down to exactly length - tail's length characters,
// then tail.
std::string DeepFolder(size_t length, const std::string& tail)
{
    std::string folder = kTop;
    while (folder.size() + tail.size() < length) {
        const size_t room = length - tail.size() - folder.size() - 1;
        folder += "\\" + std::string(room > 8 && room - 8 < 2 ? room - 2 : room > 8 ? 8 : room, 'a');
    }
    return folder + tail;
}

// Makes every level of folder above its last levels count.
void MakeLevelsAbove(const std::string& folder, size_t tailLevels)
{
    std::string made = folder;
    for (size_t level = 0; level < tailLevels; ++level)
        made.resize(made.rfind('\\'));
    for (size_t end = made.find('\\', 3); end != std::string::npos; end = made.find('\\', end + 1))
        CreateDirectoryA(made.substr(0, end).c_str(), NULL);
    ASSERT_TRUE(CreateDirectoryA(made.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS)
        << made << ": " << GetLastError();
}

// A box as the program shows it: a path too long for the text is shortened there.
std::string ShownBox(UINT textId, const std::string& path)
{
    char format[MAX_PATH];
    char text[MAX_PATH];
    LoadStringA(GetModuleHandleA(NULL), textId, format, sizeof format);
    FormatPathMessage(text, sizeof text, format, path.c_str());
    return BoxRecord(text);
}

class TypedFolder : public InstalledPackageTest {
protected:
    void TearDown() override
    {
        RemoveTree(kTop);
        InstalledPackageTest::TearDown();
    }
};

// The short form has more than 259 - 12 characters, the folder as typed fewer:
// the install must go to a form that has room for every installed name.
TEST_F(TypedFolder, AFolderWhoseShortFormIsLongerInstallsWholeOrNotAtAll)
{
    struct Row {
        const char* name;
        size_t length;
        std::string tail;  // the levels validation makes after message 6
        bool shortFormUsed;
    };
    const Row rows[] = {
        {"the short form over the limit", 242, "\\a b\\a b\\a b\\ab", false},
        {"the short form within the limit", 200, "\\a b\\a b\\ab", true},
        // The longest folder validation accepts, with a short form of 257 characters.
        {"the longest folder, the short form over the limit", 247, "\\a b\\a b\\ab", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = DeepFolder(row.length, row.tail);
        ASSERT_EQ(row.length, folder.size()) << folder;
        MakeLevelsAbove(folder, std::count(row.tail.begin(), row.tail.end(), '\\'));
        AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "yes", "ok", "wait-gone"},
                                     "", NULL, NULL, kWatched);
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(0u, run.exitCode) << run.Describe();
        const std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), ShownBox(IDS_FOLDER_MISSING, folder),
                                                   Box(IDS_INSTALL_DONE)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectInstalledFiles(folder);
        const std::string shortForm = ShortPath(folder);
        EXPECT_GT(shortForm.size(), folder.size()) << "expected a longer short form: " << shortForm;
        EXPECT_EQ(RegisteredUninstaller(row.shortFormUsed ? shortForm : folder),
                  RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"))
            << "short form of " << shortForm.size() << " characters: " << shortForm;
        ExpectNoWorkFolderLeft();
        RemoveTree(kTop);
        ForgetInstallation();
        DeleteShortcuts();
    }
}

}  // namespace
