// The real package as deployment tools run it: switches, no person, and the exit
// code read by this program, which waits for the process itself (Wine hands the
// Unix side only the low 8 bits of it). A silent run that showed a window would
// have it closed by the watchdog and listed, or would hang and fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/layout.h"
#include "package/restart_deletion.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/support/installed_package.h"
#include "tests/support/process.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"

namespace {

const Answering kNoPersonThere = {60000, true};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string PackageCommand(const std::string& switches)
{
    return Quoted(ArtefactPath("VELMORA_PACKAGE")) + " " + switches;
}

// Runs the package with switches; the robot answers nothing. Every window it shows
// is closed by the watchdog and listed in dismissed.
AnsweredRun RunSilently(const std::string& switches)
{
    return RunPackage({"wait-gone"}, PackageCommand(switches), NULL, NULL, kNoPersonThere);
}

void ExpectNoWindow(const AnsweredRun& run, const std::string& label)
{
    EXPECT_TRUE(run.seen.empty() && run.dismissed.empty()) << label << ": " << run.Describe();
}

bool EveryLineEndsInCarriageReturnLineFeed(const std::string& text)
{
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return false;
    return !text.empty() && text.back() == '\n';
}

void ExpectLogLines(const std::string& log, const std::vector<std::string>& lines)
{
    EXPECT_TRUE(EveryLineEndsInCarriageReturnLineFeed(log)) << "expected CR LF line ends:\n" << log;
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, log.find(line + "\r\n")) << "expected the line \"" << line << "\" in\n" << log;
}

size_t LongestInstalledName()
{
    size_t longest = 0;
    for (const std::string& name : InstalledFileNames())
        longest = std::max(longest, name.size());
    return longest;
}

}  // namespace

class Deployment : public InstalledPackageTest {};

TEST_F(Deployment, CommandLinesOfNoKnownFormEndWith1639AndChangeNothing)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Velmora";
    for (const std::string& switches : std::vector<std::string>{
             "/quiet", "/VERYSILENT", "/?", "/SILENT", "-S", "/S /Q", "/s/d=" + folder, "/S /S",
          "/D=" + folder, "/D=" + folder + " /S", "/LOG", "/S /LOG= /D=" + folder, "72"}) {
        AnsweredRun run = RunSilently(switches);
        EXPECT_EQ(1639u, run.exitCode) << switches << ": " << run.Describe();
        ExpectNoWindow(run, switches);
        EXPECT_FALSE(FolderExists(folder)) << switches;
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << switches;
    }
    ExpectNoWorkFolderLeft();
}

TEST_F(Deployment, AFolderTheRulesRefuseOrThatCannotBeMadeEndsWith1603AndCreatesNothing)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "file.txt", "a file, no folder");
    std::string tooLong = scratch / "long";
    while (tooLong.size() < MAX_PATH - 1 - LongestInstalledName())
        tooLong += "\\l";
    tooLong.resize(MAX_PATH - 1 - LongestInstalledName());
    if (tooLong.back() == '\\')
        tooLong.back() = 'l';
    char unusedDrive[] = "?:\\Velmora";
    for (char letter = 'Z'; letter > 'C'; --letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) {
            unusedDrive[0] = letter;
            break;
        }
    }
    std::string windowsFolder = WindowsFile("");
    windowsFolder.pop_back();
    const std::vector<std::string> before = EntriesStartingWith(scratch.Path(), "");
    const std::string rows[] = {
        scratch / "new\\a*b",
        scratch / "new\\..\\x",
        scratch / "new\\trailing\\",
        "Velmora",
        tooLong,
        scratch / "file.txt",
        scratch / "file.txt\\new",
        windowsFolder,
        WindowsFile("Velmora"),
        // The rules take a control character; the file system does not: the level
        // above it, made first, must go again.
        scratch / "new\\made\\a\x01z",
        unusedDrive,
    };
    for (const std::string& folder : rows) {
        AnsweredRun run = RunSilently("/S /D=" + folder);
        EXPECT_EQ(1603u, run.exitCode) << folder << ": " << run.Describe();
        ExpectNoWindow(run, folder);
        EXPECT_EQ(before, EntriesStartingWith(scratch.Path(), "")) << folder << ": something was created";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << folder;
    }
    EXPECT_FALSE(FolderExists(WindowsFile("Velmora"))) << "a folder was made inside the Windows folder";
    EXPECT_FALSE(FileExists(WindowsFile("uninst.exe"))) << "installed into the Windows folder";
    ExpectNoWorkFolderLeft();
}

// Installed and removed as a deployment tool does, judged at the moment each
// process ends: the tool reads the exit code and looks, or goes on to the next step.
// grpconv takes its time here, as it may on a busy machine: the Start-menu items
// must still be made, and gone, by then.
TEST_F(Deployment, ASilentInstallAndRemovalAreDoneWhenTheirProcessesEnd)
{
    SetEnvironmentVariableA("VELMORA_GRPCONV_DELAY_MS", "3000");
    ScratchFolder scratch;
    ScratchFolder logs;
    const std::string folder = scratch / "Velmora Apps\\Velmora";
    const std::string installLog = logs / "install log.txt";
    AnsweredRun install = RunSilently("/LOG=" + Quoted(installLog) + " /S /D=" + folder);
    EXPECT_EQ(0u, install.exitCode) << install.Describe();
    ExpectNoWindow(install, "install");
    ExpectInstalledFiles(folder);
    const std::string destination = ShortPath(folder);
    EXPECT_EQ(RegisteredUninstaller(destination), RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    for (const char* item : {"Velmora", "Velmora Readme"})
        EXPECT_TRUE(FileExists(StartMenuShortcut(item))) << item << ": no Start-menu item when the install ended";
    ExpectLogLines(ReadWholeFile(installLog),
                   {"mode: install, silent", "package: " + ArtefactPath("VELMORA_PACKAGE"), "folder: " + destination,
                    "outcome: installed", "exit code: 0"});
    ExpectNoWorkFolderLeft();

    const std::string removalLog = logs / "removal.log";
    const std::string uninstaller = folder + "\\uninst.exe";
    ChildProcess removal(Quoted(uninstaller) + " /S /LOG=" + Quoted(removalLog));
    const DWORD exitCode = removal.WaitForExit(kRemovalTimeoutMs);
    // Looked at before anything else runs: a look a moment later could not tell.
    const bool listed = RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
    std::vector<std::string> left;
    for (const std::string& name : InstalledFileNames())
        if (FileExists(folder + "\\" + name))
            left.push_back(name);
    std::vector<std::string> itemsLeft;
    for (const char* item : {"Velmora", "Velmora Readme"})
        if (FileExists(StartMenuShortcut(item)))
            itemsLeft.push_back(item);

    SetEnvironmentVariableA("VELMORA_GRPCONV_DELAY_MS", NULL);
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(listed) << "still listed when the removal's process ended";
    for (const std::string& name : left)
        EXPECT_TRUE(name == "uninst.exe" || name == "Install.inf") << name << " still there when the removal ended";
    EXPECT_TRUE(itemsLeft.empty()) << itemsLeft.size() << " Start-menu items still there when the removal ended";
    WaitForRemoval(folder, TempFolder());
    ExpectNotInstalled(folder);
    EXPECT_TRUE(FolderExists(folder)) << "the folder itself stays";
    ExpectLogLines(ReadWholeFile(removalLog), {"mode: removal, silent", "package: " + uninstaller,
                                               "folder: " + folder, "outcome: removed", "exit code: 0"});
}

TEST_F(Deployment, ASilentInstallGoesToTheProposedFolderAndOverAnEarlierInstallationToItsFolder)
{
    AnsweredRun first = RunSilently("/S");
    EXPECT_EQ(0u, first.exitCode) << first.Describe();
    ExpectNoWindow(first, "/S");
    ExpectInstalledFiles(DefaultDestination());

    ScratchFolder chosen;
    AnsweredRun second = RunSilently("/s /d=" + Quoted(chosen.Path()));
    EXPECT_EQ(0u, second.exitCode) << second.Describe();
    ExpectInstalledFiles(chosen.Path());
    RemoveTree(DefaultDestination());

    AnsweredRun again = RunSilently("/S");
    EXPECT_EQ(0u, again.exitCode) << again.Describe();
    ExpectInstalledFiles(chosen.Path());
    EXPECT_FALSE(FolderExists(DefaultDestination())) << "expected the earlier installation's folder, not the default";
}

// A file held open cannot be deleted: it goes at the next restart, and the
// removal says so with 3010. A log that cannot be written stops nothing.
TEST_F(Deployment, ARemovalThatLeavesAHeldFileToTheRestartEndsWith3010)
{
    ScratchFolder installation;
    ScratchFolder logs;
    AnsweredRun install =
        RunSilently("/S /LOG=" + Quoted(logs / "no such folder\\install.log") + " /D=" + installation.Path());
    ASSERT_EQ(0u, install.exitCode) << "an unwritable log stopped the run: " << install.Describe();
    ExpectInstalledFiles(installation.Path());

    const std::string held = installation / "readme.txt";
    HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    const std::string log = logs / "removal.log";
    ChildProcess removal(Quoted(installation / "uninst.exe") + " /S /LOG=" + Quoted(log));
    EXPECT_EQ(3010u, removal.WaitForExit(kRemovalTimeoutMs));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    EXPECT_TRUE(FileExists(held)) << "the held file cannot go before the restart";
    CloseHandle(file);
    WaitForRemoval(installation.Path(), TempFolder());
    for (const std::string& name : InstalledFileNames())
        EXPECT_TRUE(name == "readme.txt" || !FileExists(installation / name)) << name << " is left";
    ExpectLogLines(ReadWholeFile(log), {"delete " + ShortPath(installation.Path()) + "\\readme.txt: error 32",
                                        "outcome: removed; the restart deletes what was held", "exit code: 3010"});
    // The restart would delete a later test's file of that name.
    CancelRestartDeletionOf(held);
}
