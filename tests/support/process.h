#pragma once
#include <windows.h>

#include <string>

// A child process started from a full command line; closed and, if still running
// when the test ends, ended.
class ChildProcess {
public:
    // standardOutput, where given, becomes the child's standard output.
    explicit ChildProcess(const std::string& commandLine, DWORD flags = 0,
                          const char* application = NULL, const char* folder = NULL,
                          HANDLE standardOutput = NULL);
    // A command line with names that the ANSI code page may not spell.
    explicit ChildProcess(const std::wstring& commandLine);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_started; }
    HANDLE Handle() const { return m_process.hProcess; }
    // Waits up to timeoutMs; yields the exit code, or STILL_ACTIVE when it runs on.
    DWORD WaitForExit(DWORD timeoutMs);
    void Resume() { ResumeThread(m_process.hThread); }
    void Terminate() { TerminateProcess(m_process.hProcess, 0); }

private:
    PROCESS_INFORMATION m_process = {};
    bool m_started = false;
};

// How a program run in a job of its own ended: its exit code (STILL_ACTIVE when it
// ran past the time limit) and how many processes the job saw, the program's own
// included. Every process that the program starts joins its job, so a start that
// must not happen is seen at once, without waiting for what it would have done.
struct JobRun {
    DWORD exitCode;
    DWORD processes;
};
JobRun RunInJob(const std::string& commandLine, DWORD timeoutMs);
