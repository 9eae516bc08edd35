/*
 * Wraps CreateProcess so a test owns one child: its handles are closed in the destructor, which
 * also ends the child if it still runs. RunInJob starts a child suspended, puts it in a new job
 * object, resumes it and, after the wait, reads how many processes the job has counted. A failed
 * start adds a test failure instead of throwing.
 */
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <vector>

ChildProcess::ChildProcess(const std::string& commandLine, DWORD flags, const char* application,
                           const char* folder, HANDLE standardOutput)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (standardOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = standardOutput;
    }
    // CreateProcessA may modify the command-line buffer, so it gets a writable copy with a
    // terminator.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // A marker in the last error, so a failure that sets no error code shows this value rather
    // than one from an earlier call.
    SetLastError(0xdeadbeef);
    // Inheritance is on, so the standardOutput handle can reach the child if it was made
    // inheritable.
    m_started = CreateProcessA(application, line.data(), NULL, NULL, TRUE, flags, NULL, folder,
                               &startup, &m_process);
    EXPECT_TRUE(m_started) << "cannot start " << commandLine << ": " << GetLastError();
}

ChildProcess::ChildProcess(const std::wstring& commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    SetLastError(0xdeadbeef);
    m_started = CreateProcessW(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                               &m_process);
    EXPECT_TRUE(m_started) << "cannot start a wide command line: " << GetLastError();
}

ChildProcess::~ChildProcess()
{
    if (!m_started)
        return;
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(m_process.hProcess, 1);
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

DWORD ChildProcess::WaitForExit(DWORD timeoutMs)
{
    // A timeout and a start that failed both give STILL_ACTIVE, so a child that really exits with
    // 259 looks the same.
    if (!m_started || WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(m_process.hProcess, &exitCode);
    return exitCode;
}

JobRun RunInJob(const std::string& commandLine, DWORD timeoutMs)
{
    JobRun run = {STILL_ACTIVE, 0};
    HANDLE job = CreateJobObjectA(NULL, NULL);
    EXPECT_NE(nullptr, job) << GetLastError();
    // Suspended, so the child joins the job before it can start any process of its own.
    ChildProcess process(commandLine, CREATE_SUSPENDED);
    SetLastError(0xdeadbeef);
    if (job && process.Started() && AssignProcessToJobObject(job, process.Handle())) {
        process.Resume();
        run.exitCode = process.WaitForExit(timeoutMs);
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        SetLastError(0xdeadbeef);
        EXPECT_TRUE(QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                              sizeof accounting, NULL))
            << GetLastError();
        // TotalProcesses counts every process that was ever in the job, including those that have
        // ended.
        run.processes = accounting.TotalProcesses;
    } else {
        // On failure the result keeps STILL_ACTIVE and a count of 0.
        ADD_FAILURE() << "cannot run " << commandLine << " in a job: " << GetLastError();
    }
    if (job)
        CloseHandle(job);
    return run;
}
