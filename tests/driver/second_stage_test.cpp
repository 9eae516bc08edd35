// The program started as the uninstaller's temporary copy, in a real process.
#include <gtest/gtest.h>

#include <utility>

#include "driver/outcome.h"
#include "driver/removal_report.h"
#include "driver/second_stage.h"
#include "driver/setup_lock.h"
#include "package/inf_runner.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/support/lock_holder.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

class SecondStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetInstallation();
        ScratchFolder work;
        LayOutWorkFolder(work.Path());
        ASSERT_EQ(1, RunInfSection(work.Path().c_str(), m_installation.Path().c_str(),
                                   "DefaultInstall"));
        m_copy = m_temp / "Del1A2B.tmp";
        ASSERT_TRUE(CopyFileA(ArtefactPath("VELMORA_IMAGE").c_str(), m_copy.c_str(), FALSE))
            << GetLastError();
    }
    void TearDown() override { ForgetInstallation(); }

    std::string CommandLine(const std::string& arguments) const
    {
        return "\"" + m_copy + "\" " + arguments;
    }

    ScratchFolder m_installation;
    ScratchFolder m_temp;
    std::string m_copy;
};

// Reads what the second stage reports on its standard output up to its result line.
static std::string ReadReportUntilResult(HANDLE reader)
{
    std::string report;
    char c;
    DWORD read;
    while (report.find(REMOVAL_RESULT_PREFIX) == std::string::npos || report.back() != '\n') {
        if (!ReadFile(reader, &c, 1, &read, NULL) || read != 1)
            break;
        report += c;
    }
    return report;
}

TEST_F(SecondStage, RemovesAllButTheUninstallersFilesReportsThenTakesThoseOnceTheUninstallerHasEnded)
{
    ChildProcess uninstaller("cmd.exe /c exit", CREATE_SUSPENDED);
    ASSERT_TRUE(uninstaller.Started());
    HANDLE inheritable;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), uninstaller.Handle(), GetCurrentProcess(),
                                &inheritable, UNINSTALLER_HANDLE_ACCESS, TRUE, 0)) << GetLastError();
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE reader, writer;
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherited, 0)) << GetLastError();
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);

    ChildProcess secondStage(CommandLine(std::to_string((INT_PTR)inheritable) + " \"" +
                                         (m_installation / "uninst.exe") + "\""),
                             0, NULL, NULL, writer);
    CloseHandle(inheritable);
    CloseHandle(writer);
    const std::string report = ReadReportUntilResult(reader);
    CloseHandle(reader);
    EXPECT_NE(std::string::npos, report.find("folder: " + m_installation.Path() + "\r\n")) << report;
    EXPECT_NE(std::string::npos, report.find(REMOVAL_RESULT_PREFIX "0\r\n")) << report;

    // The result comes while the uninstaller still runs: all but its own two files are gone.
    EXPECT_EQ(STILL_ACTIVE, secondStage.WaitForExit(0))
        << "the second stage must wait for the uninstaller before it deletes its file";
    for (const std::string& name : InstalledFileNames()) {
        bool kept = lstrcmpiA(name.c_str(), "uninst.exe") == 0 || lstrcmpiA(name.c_str(), "install.inf") == 0;
        EXPECT_EQ(kept, FileExists(m_installation / name)) << name;
    }
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    // Its last two files are still to go: an install now must wait.
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_BUSY, TakeSetupLock(0, &lock)) << "the removal must hold the lock until its last file";
    ReleaseSetupLock(lock);

    uninstaller.Terminate();
    EXPECT_EQ(0u, secondStage.WaitForExit(30000));
    ExpectNoInstalledFiles(m_installation.Path());
    EXPECT_TRUE(FolderExists(m_installation.Path()));
    EXPECT_EQ(SETUP_LOCK_TAKEN, TakeSetupLock(0, &lock)) << "the removal must release the lock when done";
    ReleaseSetupLock(lock);
}

// A first argument that is no handle of another process must not make the copy
// wait for ever on something that never ends (its own process, its own thread, an
// event never set), nor remove at once what argument 2 names.
TEST_F(SecondStage, ArgumentsOfAnotherFormEndAtOnceAndRemoveNothing)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE neverSet = CreateEventA(&inherited, TRUE, FALSE, NULL);
    ASSERT_TRUE(neverSet) << GetLastError();
    const std::string uninstaller = "\"" + (m_installation / "uninst.exe") + "\"";
    const std::pair<const char*, std::string> rows[] = {
        {"no second argument", "C:\\Downloads\\dropped.txt"},
        {"no digits", "abc " + uninstaller},
        {"zero", "0 " + uninstaller},
        {"an empty first argument", "\"\" " + uninstaller},
        {"the copy's own process", "-1 " + uninstaller},
        {"the copy's own thread", "-2 " + uninstaller},
        {"an inherited event that is never set", std::to_string((INT_PTR)neverSet) + " " + uninstaller},
        {"a value that names no handle", "1048572 " + uninstaller},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ChildProcess secondStage(CommandLine(row.second));
        EXPECT_EQ((DWORD)EXIT_UNKNOWN_FORM, secondStage.WaitForExit(20000))
            << row.second << ": expected to end as no known form (259: still running)";
        ExpectInstalledFiles(m_installation.Path());
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << row.second;
    }
    CloseHandle(neverSet);
}

// A handle, as the uninstaller hands it over, to a process that has ended already;
// NULL when none could be had.
static HANDLE EndedUninstaller(BOOL inheritable)
{
    ChildProcess finished("cmd.exe /c exit");
    HANDLE ended;
    if (finished.WaitForExit(20000) == STILL_ACTIVE
        || !DuplicateHandle(GetCurrentProcess(), finished.Handle(), GetCurrentProcess(), &ended,
                            UNINSTALLER_HANDLE_ACCESS, inheritable, 0))
        return NULL;
    return ended;
}

TEST_F(SecondStage, WaitsUntilAnotherRemovalHasEnded)
{
    for (bool released : {true, false}) {
        SCOPED_TRACE(released ? "the other removal releases" : "the other removal ends without releasing");
        if (!FileExists(m_installation / "uninst.exe")) {
            ScratchFolder work;
            LayOutWorkFolder(work.Path());
            ASSERT_EQ(1, RunInfSection(work.Path().c_str(), m_installation.Path().c_str(), "DefaultInstall"));
        }
        LockHolder other(released);
        ASSERT_TRUE(other.Start()) << GetLastError();

        // The uninstaller it names has ended already: only the other removal holds it back.
        HANDLE ended = EndedUninstaller(TRUE);
        ASSERT_TRUE(ended) << GetLastError();
        ChildProcess secondStage(CommandLine(std::to_string((INT_PTR)ended) + " \"" +
                                             (m_installation / "uninst.exe") + "\""));
        CloseHandle(ended);
        EXPECT_EQ(STILL_ACTIVE, secondStage.WaitForExit(1500))
            << "the second stage must wait while another removal is under way";
        ExpectInstalledFiles(m_installation.Path());

        other.End();
        EXPECT_EQ(0u, secondStage.WaitForExit(30000));
        ExpectNoInstalledFiles(m_installation.Path());
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    }
}

// Held past the bound (a squatter on the name, or a run that hangs), the lock ends
// the removal with 1618 before it reads install.inf: nothing is removed.
TEST_F(SecondStage, EndsWith1618AndRemovesNothingWhenTheLockStaysHeld)
{
    LockHolder squatter;
    ASSERT_TRUE(squatter.Start()) << GetLastError();

    HANDLE ended = EndedUninstaller(FALSE);
    ASSERT_TRUE(ended) << GetLastError();
    ::CommandLine parsed;
    ParseCommandLine(CommandLine(std::to_string((INT_PTR)ended) + " \"" + (m_installation / "uninst.exe") + "\"")
                         .c_str(),
                     &parsed);
    ASSERT_EQ(START_SECOND_STAGE, parsed.mode);
    // Its report goes to standard output where that is a pipe, and is closed there:
    // a pipe of this case's own, not the test's output.
    HANDLE reader, writer;
    ASSERT_TRUE(CreatePipe(&reader, &writer, NULL, 65536)) << GetLastError();
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, writer);
    EXPECT_EQ(1618u, RunSecondStage(&parsed, 300));
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    const std::string report = ReadReportUntilResult(reader);
    CloseHandle(reader);
    EXPECT_NE(std::string::npos, report.find("lock " SETUP_LOCK_NAME ": another installation or removal held it"))
        << report;
    EXPECT_NE(std::string::npos, report.find(REMOVAL_RESULT_PREFIX "1618\r\n")) << report;
    ExpectInstalledFiles(m_installation.Path());
    EXPECT_EQ(RegisteredUninstaller(m_installation.Path()),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
}
