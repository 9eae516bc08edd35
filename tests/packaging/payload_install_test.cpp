// Packages of generated payloads (make_payloads.py), installed by the real program
// driven by the robot, compared byte for byte, then removed by their uninstaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "package/layout.h"
#include "tests/support/robot_harness.h"
#include "tests/support/environment.h"
#include "tests/support/installed_package.h"
#include "tests/support/installation.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

// A bound for each robot step, the install of a large payload among them.
const DWORD kStepTimeoutMs = 600000;

// What make_payloads.py wrote into case.txt beside the package.
struct PayloadCase {
    std::string folder;
    std::string displayName;
    std::vector<std::pair<std::string, std::string>> shortcuts;  // title, file
    // Empty when case.txt has no settings line; Forget and the test then skip every step that
    // involves a settings key.
    std::string settingsKey;
};

// Reads key=value lines from case.txt, cutting a trailing '\r' so that files with CRLF line ends
// still match the keys. Later display or settings lines overwrite earlier ones, shortcut lines
// accumulate, and unknown keys are ignored. A missing case.txt reads as no lines, and the empty
// display name then fails the expectation.
PayloadCase ReadCase(const std::string& name)
{
    PayloadCase payloadCase;
    payloadCase.folder = ArtefactPath("VELMORA_PAYLOAD_CASES") + "\\" + name;
    std::ifstream manifest(payloadCase.folder + "\\case.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t equals = line.find('=');
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "display") {
            payloadCase.displayName = value;
        } else if (key == "settings") {
            payloadCase.settingsKey = value;
        } else if (key == "shortcut") {
            // "shortcut=Title=app.exe" has the value "Title=app.exe", which gives the title
            // "Title" and the file "app.exe".
            size_t split = value.find('=');
            payloadCase.shortcuts.emplace_back(value.substr(0, split), value.substr(split + 1));
        }
    }
    EXPECT_FALSE(payloadCase.displayName.empty()) << "no case.txt in " << payloadCase.folder;
    return payloadCase;
}

// Lists only the files directly in the folder, without subfolders, and returns an empty list when
// the folder cannot be listed. The names are sorted, so comparing two lists does not depend on the
// order of the listing.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(entry.cFileName);
    while (FindNextFileA(listing, &entry));
    FindClose(listing);
    std::sort(names.begin(), names.end());
    return names;
}


}  // namespace

class PayloadInstall : public InstalledPackageTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // Read before the base SetUp, so that the Forget call just below knows this case's
        // settings key and shortcuts.
        m_case = ReadCase(GetParam());
        InstalledPackageTest::SetUp();
        // Clears anything an earlier, interrupted run left behind, so that the presence checks
        // start from nothing.
        Forget();
    }
    void TearDown() override
    {
        Forget();
        InstalledPackageTest::TearDown();
    }

    // What the fixture does not know of: this release's own key and items.
    void Forget()
    {
        if (!m_case.settingsKey.empty()) {
            // Errors are ignored: the key is usually absent, and both deletes may find nothing to
            // remove.
            RegDeleteTreeA(HKEY_CURRENT_USER, m_case.settingsKey.c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, m_case.settingsKey.c_str());
        }
        for (const auto& shortcut : m_case.shortcuts)
            DeleteFileA(StartMenuShortcut(shortcut.first.c_str()).c_str());
        // Removes the group only when it is empty, so items that do not belong to this case are
        // kept.
        RemoveDirectoryA(StartMenuGroup().c_str());
    }

    // The destination must hold exactly the payload's files plus Install.inf and uninst.exe. For a
    // payload of a.txt and b.bin, the expected list is {Install.inf, a.txt, b.bin, uninst.exe}:
    // capitals sort before lowercase, so the names appended at the end must be sorted again before
    // the comparison.
    void ExpectPayloadInstalled(const std::string& destination)
    {
        const std::string payload = m_case.folder + "\\payload";
        std::vector<std::string> expected = FilesIn(payload);
        ASSERT_FALSE(expected.empty()) << "no payload in " << payload;
        expected.push_back("Install.inf");
        expected.push_back("uninst.exe");
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(expected, FilesIn(destination)) << "the installed folder holds other files than the payload";
        for (const std::string& name : FilesIn(payload)) {
            std::string want = ReadWholeFile(payload + "\\" + name), got = ReadWholeFile(destination + "\\" + name);
            EXPECT_TRUE(want == got) << "'" << name << "': expected " << want.size() << " bytes of the payload, "
                                     << "installed " << got.size() << " bytes that differ";
        }
        // package.exe begins with PACKAGE_IMAGE_SIZE bytes that must equal the installed
        // uninst.exe, followed by PACKAGE_INF_SIZE bytes that must equal Install.inf.
        const std::string package = ReadWholeFile(m_case.folder + "\\package.exe");
        EXPECT_TRUE(ReadWholeFile(destination + "\\uninst.exe") == package.substr(0, PACKAGE_IMAGE_SIZE));
        EXPECT_TRUE(ReadWholeFile(destination + "\\Install.inf") == package.substr(PACKAGE_IMAGE_SIZE, PACKAGE_INF_SIZE));
    }

    PayloadCase m_case;
};

TEST_P(PayloadInstall, InstallsByteForByteAndUninstallsToNothing)
{
    ScratchFolder destination;
    // The robot answers the boxes in this order, typing the scratch folder as the destination;
    // each step may take up to kStepTimeoutMs.
    AnsweredRun run = RunPackage({"yes", "type=" + destination.Path(), "browse-ok", "ok"},
                                "\"" + m_case.folder + "\\package.exe\"", NULL, NULL, Answering{kStepTimeoutMs});
    ASSERT_TRUE(run.robotFinished) << run.robotError;
    ASSERT_EQ(Box(IDS_INSTALL_DONE), run.seen.back());

    ExpectPayloadInstalled(destination.Path());
    EXPECT_EQ(m_case.displayName, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"));
    // The uninstaller is registered quoted and under the short form of the destination path.
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destination.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    for (const auto& shortcut : m_case.shortcuts) {
        // The items may appear after the final box, so each one is polled for up to 10 seconds.
        EXPECT_TRUE(WaitUntil(Present, StartMenuShortcut(shortcut.first.c_str()), 10000))
            << "no Start-menu item '" << shortcut.first << "' for " << shortcut.second;
    }
    ExpectNoWorkFolderLeft();
    // The application's own settings, as it would write them.
    if (!m_case.settingsKey.empty()) {
        // Writes a DWORD of 1 (the four bytes in little-endian order), so the uninstaller has to
        // remove a settings key that really exists.
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, m_case.settingsKey.c_str(), "Starts",
                                                 REG_DWORD, "\1\0\0\0", 4));
    }

    ChildProcess uninstaller("\"" + (destination / "uninst.exe") + "\"");
    EXPECT_EQ(0u, uninstaller.WaitForExit(20000));
    // The uninstaller deletes its own file after its process has ended, so this waits up to a
    // minute for the file to go.
    EXPECT_TRUE(WaitUntil(Gone, destination / "uninst.exe", 60000)) << "the uninstaller did not remove itself";
    ExpectNoCopyLeft();

    // Only files are compared; FilesIn does not list subfolders.
    EXPECT_EQ(std::vector<std::string>(), FilesIn(destination.Path())) << "files left in the installed folder";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    if (!m_case.settingsKey.empty()) {
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, m_case.settingsKey.c_str()))
            << "settings key " << m_case.settingsKey << " is left";
    }
    for (const auto& shortcut : m_case.shortcuts) {
        EXPECT_TRUE(WaitUntil(Gone, StartMenuShortcut(shortcut.first.c_str()), 10000))
            << "Start-menu item '" << shortcut.first << "' is left";
    }
    EXPECT_TRUE(WaitUntil(FolderGone, StartMenuGroup(), 10000)) << "the Start-menu group is left";
}

// The name generator turns each parameter into the test's suffix, for example ".../mixed".
INSTANTIATE_TEST_SUITE_P(Generated, PayloadInstall, ::testing::Values("mixed", "full", "single_empty"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
