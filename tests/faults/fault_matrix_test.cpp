// The real package and its uninstaller under broken drives, damaged package files,
// a second installer and a disturbed installation. Every run is bounded: a window
// that is not the program's own (the Setup API's) is dismissed and recorded, and a
// process that never ends is ended by the test and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include "folderdialog/folder_dialog.h"
#include "package/layout.h"
#include "tests/support/environment.h"
#include "tests/support/installed_package.h"
#include "tests/support/installation.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/robot_harness.h"
#include "tests/support/wait.h"
#include "tools/robot/robot.h"

namespace {

const DWORD kStepTimeoutMs = 20000;
const DWORD kRestartTimeoutMs = 60000;

const DWORD kImageSize = PACKAGE_IMAGE_SIZE;
const DWORD kPieceEnd = PACKAGE_CABINET_OFFSET;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Every run is bounded and watched: another window than the program's own is closed
// and shows in the run's dismissed windows.
const Answering kWatched = {kStepTimeoutMs, true};

// Sets an environment variable of this process, and so of the processes it starts,
// for one case; restores it when the case ends, also when it fails.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        char old[MAX_PATH];
        DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
        m_had = length > 0 && length < sizeof old;
        if (m_had)
            m_old = old;
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : NULL); }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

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

class Faults : public InstalledPackageTest {
protected:
    // What a section that gave files up leaves besides its files: the Setup API goes
    // on to the registry and setup.ini, so the list of installed programs names the
    // folder; grpconv is not started, so setup.ini keeps its entries and no shortcut
    // is made.
    void ExpectLeftByAFailedSection(const std::string& folder)
    {
        EXPECT_EQ(RegisteredUninstaller(ShortPath(folder)),
                  RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"))
            << "expected the entry of the list of installed programs written";
        EXPECT_NE(std::string::npos, ReadWholeFile(WindowsFile("setup.ini")).find("group42=Velmora"))
            << "expected setup.ini left unconsumed: grpconv must not start after a failure";
        EXPECT_FALSE(FileExists(StartMenuShortcut("Velmora"))) << "expected no shortcut";
    }
};

// ---------------------------------------------------------------------------
// Broken drives: Q: is full, R: read-only, both with an empty folder Velmora.

class BrokenDrive : public Faults {
protected:
    // Skips the case, with drives.sh's reason, when it could not mount.
    bool DriveMapped(const char* root)
    {
        if (GetFileAttributesA(root) != INVALID_FILE_ATTRIBUTES)
            return true;
        std::string reason = ReadWholeFile(ArtefactPath("VELMORA_DRIVES_SKIP"));
        if (!reason.empty()) {
            m_skipReason = reason;
            return false;
        }
        ADD_FAILURE() << "expected drive " << root << " mapped by drives.sh, error "
                      << GetLastError() << ", and drives.sh left no reason";
        return false;
    }
    std::string m_skipReason;
};

#define REQUIRE_DRIVE(root)                                          \
    do {                                                             \
        if (!DriveMapped(root)) {                                    \
            if (!m_skipReason.empty())                               \
                GTEST_SKIP() << root << " not mapped: " << m_skipReason; \
            return;                                                  \
        }                                                            \
    } while (0)

TEST_F(BrokenDrive, TheFixtureDrivesAreReallyBroken)
{
    REQUIRE_DRIVE("Q:\\");
    REQUIRE_DRIVE("R:\\");
    // Without this the cases below would test healthy drives and pass for nothing.
    SetLastError(0xdeadbeef);
    HANDLE file = CreateFileA("R:\\Velmora\\probe", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file) << "expected R: to refuse a new file, error " << GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    ULARGE_INTEGER available = {}, total = {}, free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("Q:\\", &available, &total, &free)) << GetLastError();
    EXPECT_EQ(0u, available.QuadPart) << "expected Q: full";
}

TEST_F(BrokenDrive, ANewFolderOnTheReadOnlyDriveIsRefusedBeforeAnythingIsCopied)
{
    REQUIRE_DRIVE("R:\\");
    const std::string folder = "R:\\Velmora\\New";
    AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "yes", "ok", "browse-cancel", "wait-gone"},
                                Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
    ASSERT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    EXPECT_EQ(0u, run.exitCode);
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_FOLDER_MISSING, folder),
                                         Box(IDS_FOLDER_NOT_CREATED, folder)};
    EXPECT_EQ(expected, run.seen) << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    EXPECT_FALSE(FolderExists(folder));
    ExpectNotInstalled("R:\\Velmora");
    ExpectNoWorkFolderLeft();
}

// Wine's default queue callback answers every copy error with "skip" and never asks
// (Windows shows its copy-error dialog first, and "Skip" there ends the same way).
// The section then "succeeds" with files missing; the program sees the skipped
// errors and reports message 4. What the Setup API did before stays: on the full
// drive the files were created before their data failed, so empty files are left,
// uninst.exe among them.
TEST_F(BrokenDrive, OnAReadOnlyOrFullDriveTheSkippedCopiesEndInTheFailureMessage)
{
    REQUIRE_DRIVE("Q:\\");
    REQUIRE_DRIVE("R:\\");
    struct Row {
        const char* folder;
        bool emptyFilesLeft;
    };
    for (const Row& row : {Row{"R:\\Velmora", false}, Row{"Q:\\Velmora", true}}) {
        SCOPED_TRACE(row.folder);
        const std::string folder = row.folder;
        AnsweredRun run = RunPackage({"yes", "type=" + folder, "browse-ok", "ok", "wait-gone"},
                                    Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(0u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        for (const std::string& name : InstalledFileNames()) {
            const std::string path = folder + "\\" + name;
            EXPECT_EQ(row.emptyFilesLeft, FileExists(path)) << path << " exists: " << FileExists(path);
            EXPECT_TRUE(ReadWholeFile(path).empty()) << path << " holds data on a drive that takes none";
            DeleteFileA(path.c_str());
        }
        ExpectLeftByAFailedSection(folder);
        ExpectNoWorkFolderLeft();
        ForgetInstallation();
    }
}

// ---------------------------------------------------------------------------
// Package files cut or damaged.

struct DamagedPackage {
    const char* name;
    std::function<std::string(const std::string&)> damage;
};

std::string CutAt(const std::string& package, size_t length) { return package.substr(0, length); }

// Bytes in the middle of the cabinet's compressed data, past its headers.
std::string FlipCabinetBytes(const std::string& package)
{
    std::string damaged = package;
    size_t cabinetSize = package.size() - kPieceEnd;
    for (size_t offset = kPieceEnd + cabinetSize / 2; offset < kPieceEnd + cabinetSize / 2 + 64; ++offset)
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0xA5);
    return damaged;
}

const std::vector<std::string>& CabinetFiles()
{
    static const std::vector<std::string> names = {"velmora.exe", "readme.txt", "license.txt"};
    return names;
}

std::string AppFile(const std::string& name) { return ReadWholeFile(ArtefactPath("VELMORA_APP_FILES") + "\\" + name); }

// The two files that come from the working folder, not the cabinet.
void ExpectPlainFilesWhole(const ScratchFolder& destination)
{
    EXPECT_TRUE(ReadWholeFile(destination / "uninst.exe") == ReadWholeFile(ArtefactPath("VELMORA_IMAGE")))
        << "uninst.exe is missing or not the program's image";
    EXPECT_TRUE(ReadWholeFile(destination / "Install.inf") == ReadWholeFile(ArtefactPath("VELMORA_INF")))
        << "Install.inf is missing or not the package INF";
}

class DamagedPackages : public Faults {
protected:
    // Writes the damaged package into a scratch folder and has the intact program
    // split it: the damaged file is only named by the command line's first word, so
    // that a cut too short to run as a program still reaches the split.
    AnsweredRun InstallDamaged(const DamagedPackage& row, const std::string& destination,
                              const std::vector<std::string>& steps)
    {
        std::string bytes = row.damage(ReadWholeFile(ArtefactPath("VELMORA_PACKAGE")));
        std::string package = m_downloads / "VelmoraSetup.exe";
        WriteWholeFile(package, bytes);
        EXPECT_EQ(bytes.size(), ReadWholeFile(package).size()) << "the damaged package was not written";
        std::vector<std::string> all = {"yes", "type=" + destination, "browse-ok"};
        all.insert(all.end(), steps.begin(), steps.end());
        m_program = ArtefactPath("VELMORA_PACKAGE");
        return RunPackage(all, Quoted(package), m_program.c_str(), NULL, kWatched);
    }
    ScratchFolder m_downloads;
    std::string m_program;
};

TEST_F(DamagedPackages, APackageCutBeforeItsCabinetFailsAtTheCopyAndLeavesNothing)
{
    const DamagedPackage rows[] = {
        {"shorter than the image", [](const std::string& p) { return CutAt(p, 1000); }},
        {"the image alone", [](const std::string& p) { return CutAt(p, kImageSize); }},
        {"cut inside the INF", [](const std::string& p) { return CutAt(p, kImageSize + 1000); }},
        {"one byte short of the INF's end", [](const std::string& p) { return CutAt(p, kPieceEnd - 1); }},
    };
    for (const DamagedPackage& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder destination;
        AnsweredRun run = InstallDamaged(row, destination.Path(), {"ok", "wait-gone"});
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(0u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_COPY_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectNotInstalled(destination.Path());
        ExpectNoWorkFolderLeft();
    }
}


// The split succeeds whenever the image and the INF are whole; what the cabinet
// holds is the Setup API's to judge. Wine asks for no medium and reports no copy
// error to the user: its default handling skips the missing cabinet and every file
// it cannot extract (Windows prompts for the medium or shows its copy-error dialog
// first). The program sees the skipped files and reports message 4. With one
// cabinet folder per file, a cut keeps the files whose folders lie before it.
enum CabinetFilesUnderWine { kAbsent, kWholeOrEmpty };

TEST_F(DamagedPackages, ACabinetMissingOrCutEndsInTheFailureMessage)
{
    struct Row {
        DamagedPackage package;
        CabinetFilesUnderWine left;
    };
    const Row rows[] = {
        {{"no cabinet at all", [](const std::string& p) { return CutAt(p, kPieceEnd); }}, kAbsent},
        {{"cut inside the cabinet", [](const std::string& p) { return CutAt(p, kPieceEnd + (p.size() - kPieceEnd) / 2); }},
         kWholeOrEmpty},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.package.name);
        ScratchFolder destination;
        AnsweredRun run = InstallDamaged(row.package, destination.Path(), {"ok", "wait-gone"});
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(0u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << "expected Wine to ask nothing; " << run.Describe();

        ExpectPlainFilesWhole(destination);
        int empty = 0;
        for (const std::string& name : CabinetFiles()) {
            std::string bytes = ReadWholeFile(destination / name);
            if (row.left == kAbsent) {
                EXPECT_FALSE(FileExists(destination / name)) << name << " expected absent";
            } else {
                EXPECT_TRUE(FileExists(destination / name) && (bytes.empty() || bytes == AppFile(name)))
                    << name << " expected whole or left empty, found " << bytes.size()
                    << " bytes, exists " << FileExists(destination / name);
                empty += bytes.empty();
            }
        }
        if (row.left == kWholeOrEmpty) {
            EXPECT_LT(0, empty) << "expected the cut to leave a file empty";
        }
        ExpectLeftByAFailedSection(destination.Path());
        ExpectNoWorkFolderLeft();
        ForgetInstallation();
    }
}

// A cabinet that lacks a file of the INF's list, as a damaged or hand-built package
// may: neither Wine notifies anything that counts as a file given up, and the
// Setup API reports success. The program looks at what was installed and reports
// message 4, as for every other incomplete installation.
TEST_F(DamagedPackages, AFileMissingFromTheCabinetEndsInTheFailureMessage)
{
    DamagedPackage withoutReadme = {"cabinet without readme.txt", [](const std::string&) {
                                        return ReadWholeFile(ArtefactPath("VELMORA_PACKAGE_WITHOUT_README"));
                                    }};
    ScratchFolder destination;
    AnsweredRun run = InstallDamaged(withoutReadme, destination.Path(), {"ok", "wait-gone"});
    EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
    EXPECT_EQ(expected, run.seen) << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    ExpectPlainFilesWhole(destination);
    for (const std::string& name : CabinetFiles()) {
        if (name == "readme.txt")
            EXPECT_FALSE(FileExists(destination / name)) << name << " came from nowhere";
        else
            EXPECT_TRUE(ReadWholeFile(destination / name) == AppFile(name)) << name << " expected whole";
    }
    ExpectLeftByAFailedSection(destination.Path());
    ExpectNoWorkFolderLeft();
}

// A platform limit: Wine's cabinet reader checks no block checksum, so damaged
// compressed bytes are installed as they inflate and the installation reports
// success. Windows refuses the block, since the build writes real checksums
// (cabinet_checksums checks that with gcab).
TEST_F(DamagedPackages, DamagedCabinetBytesAreInstalledUncheckedBecauseWineChecksNoChecksums)
{
    DamagedPackage damaged = {"compressed bytes damaged", FlipCabinetBytes};
    ScratchFolder destination;
    AnsweredRun run = InstallDamaged(damaged, destination.Path(), {"ok", "wait-gone"});
    EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    EXPECT_EQ(0u, run.exitCode);
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_DONE)};
    EXPECT_EQ(expected, run.seen) << "Wine may now check cabinet checksums: then this row expects message 4; "
                                  << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    ExpectPlainFilesWhole(destination);
    int wrong = 0;
    for (const std::string& name : CabinetFiles()) {
        std::string bytes = ReadWholeFile(destination / name);
        EXPECT_EQ(AppFile(name).size(), bytes.size()) << name;
        wrong += bytes != AppFile(name);
    }
    EXPECT_LT(0, wrong) << "expected the damage to reach an installed file unchecked";
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destination.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    ExpectNoWorkFolderLeft();
}

// ---------------------------------------------------------------------------
// Two installers at once, each driven through its own windows.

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
    EXPECT_EQ(0u, installerA.WaitForExit(kStepTimeoutMs));
    EXPECT_EQ(0u, installerB.WaitForExit(kStepTimeoutMs));
    EXPECT_FALSE(FolderExists(folderA)) << "A did not remove its working folder";
    ExpectNoWorkFolderLeft();
    ExpectInstalledFiles(destinationB.Path());
    ExpectNoInstalledFiles(destinationA.Path());
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destinationB.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
}

// A box of the catalogue with a path, known by its text around the path: a path too
// long for the box is shown shortened.
bool IsPathBox(const std::string& seen, UINT id)
{
    const std::string marked = Box(id, "\x01");
    const size_t at = marked.find('\x01');
    const std::string after = marked.substr(at + 1);
    return seen.compare(0, at, marked, 0, at) == 0 && seen.size() >= marked.size() - 1
           && seen.compare(seen.size() - after.size(), after.size(), after) == 0;
}

// A destination that cannot hold the package's files is refused in the browser,
// before anything is made or written: a file of that name (the install would fail
// with a message that blames the disk), and a folder where the longest installed
// name would not fit a path (the Setup API would cut names or crash). The browser
// stays open; after Cancel nothing is installed.
TEST_F(Faults, ADestinationThatCannotHoldTheFilesIsRefusedInTheBrowser)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "Velmor32", "x");
    // The sample's longest names have 11 characters: 247 for the folder is the most.
    std::string tooLong = scratch / "new";
    while (tooLong.size() < 248)
        tooLong += "\\" + std::string(std::min<size_t>(40, 248 - tooLong.size() - 1), 'a');
    ASSERT_EQ(248u, tooLong.size());
    struct Row {
        std::string typed;
        UINT message;
    };
    for (const Row& row : {Row{scratch / "Velmor32", IDS_FOLDER_NOT_CREATED}, Row{tooLong, IDS_FOLDER_INVALID}}) {
        SCOPED_TRACE(row.typed);
        AnsweredRun run = RunPackage({"yes", "type=" + row.typed, "browse-ok", "ok", "browse-cancel", "wait-gone"},
                                    Quoted(ArtefactPath("VELMORA_PACKAGE")), NULL, NULL, kWatched);
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        ASSERT_EQ(2u, run.seen.size()) << run.Describe();
        EXPECT_EQ(Box(IDS_CONFIRM_INSTALL), run.seen[0]);
        EXPECT_TRUE(IsPathBox(run.seen[1], row.message)) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "an entry was written";
        ExpectNoWorkFolderLeft();
    }
    EXPECT_EQ("x", ReadWholeFile(scratch / "Velmor32"));
    EXPECT_FALSE(FolderExists(scratch / "new")) << "a level of the folder too long was made";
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

// ---------------------------------------------------------------------------
// The uninstaller against a disturbed installation. It asks and shows nothing, so
// every case also checks that no window came.

class DisturbedUninstall : public Faults {
protected:
    void SetUp() override
    {
        Faults::SetUp();
        InstallInto(m_installation.Path());
    }
    // Runs an uninst.exe and waits until its temporary copy has done its work: the
    // copy's file goes when the copy ends.
    void Uninstall(const std::string& uninstaller)
    {
        ChildProcess process(Quoted(uninstaller));
        ASSERT_TRUE(process.Started());
        bool windowShown = false;
        WaitUntil([&] {
            windowShown = windowShown || FindSetupWindows().count != 0;
            return WaitForSingleObject(process.Handle(), 0) == WAIT_OBJECT_0;
        }, kStepTimeoutMs);
        EXPECT_FALSE(windowShown) << "the uninstaller showed a window";
        EXPECT_EQ(0u, process.WaitForExit(0)) << uninstaller << " expected to end with 0 within "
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
// Every spacing below 1000 ms has the second one start while uninst.exe is surely
// there (the first waits that long for its copy) and run for a second, so that it
// may still run from uninst.exe when the first removal deletes it: that file then
// moves aside and goes at the restart. The second copy waits for the first removal
// and finds nothing left to remove.
TEST_F(DisturbedUninstall, AnUninstallerStartedTwiceLeavesNothingAfterTheRestart)
{
    for (DWORD spacingMs : {0, 300, 450, 600, 900}) {
        SCOPED_TRACE("second uninstaller " + std::to_string(spacingMs) + " ms after the first");
        if (!FileExists(m_installation / "uninst.exe"))
            InstallInto(m_installation.Path());
        const std::string uninstaller = m_installation / "uninst.exe";
        ChildProcess first(Quoted(uninstaller));
        Sleep(spacingMs);
        ChildProcess second(Quoted(uninstaller));
        ASSERT_TRUE(first.Started() && second.Started());
        EXPECT_EQ(0u, first.WaitForExit(kStepTimeoutMs));
        EXPECT_EQ(0u, second.WaitForExit(kStepTimeoutMs));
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

        Uninstall(m_installation / "uninst.exe");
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

        Uninstall(m_installation / "uninst.exe");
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
    Uninstall(kept / "uninst.exe");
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
        Uninstall(elsewhere / "uninst.exe");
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
    Uninstall(m_installation / "uninst.exe");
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
            ScopedVariable tempVariable("TEMP", temp), tmpVariable("TMP", temp);
            JobRun uninstaller = RunInJob(Quoted(m_installation / "uninst.exe"), kStepTimeoutMs);
            EXPECT_EQ(0u, uninstaller.exitCode);
            EXPECT_EQ(1u, uninstaller.processes) << "expected no second stage started";
        }
        EXPECT_EQ(before, EntriesStartingWith(temp, "Del"));
        ExpectStillInstalled({});
        EXPECT_EQ(0, FindSetupWindows().count);
    }
}
