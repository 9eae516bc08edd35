#include "tests/support/robot_harness.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/resources/expected_texts.h"
#include "tests/support/environment.h"
#include "tests/support/wait.h"
#include "tools/robot/robot.h"

namespace {

// Quotes one argument by the standard splitting rules: backslashes count only in
// front of a double quote.
std::string QuoteArgument(const std::string& argument)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// A new file beside the test program: cases set TEMP to folders that take no file.
std::string RecordFileName()
{
    char folder[MAX_PATH];
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, folder, sizeof folder);
    if (!length || length >= sizeof folder)
        return "";
    *strrchr(folder, '\\') = '\0';
    if (!GetTempFileNameA(folder, "rob", 0, name))
        return "";
    return name;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

// robot.exe run with the steps: it writes its records to one file and its error line
// to another. Ended when the object goes while it still runs.
class RobotProcess {
public:
    RobotProcess() = default;
    ~RobotProcess()
    {
        if (m_process)
            TerminateProcess(m_process, 99);
        Cleanup();
    }
    RobotProcess(const RobotProcess&) = delete;
    RobotProcess& operator=(const RobotProcess&) = delete;

    bool Start(const std::vector<std::string>& steps, DWORD timeoutPerStepMs, std::string* error);
    // Waits up to waitMs for the robot to end (it is ended then) and collects its
    // records into run; true when it had done every step.
    bool Finish(DWORD waitMs, AnsweredRun* run);
    bool Ended() const { return !m_process || WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0; }

private:
    void Cleanup();
    HANDLE m_process = NULL;
    std::string m_outFile;
    std::string m_errFile;
};

void RobotProcess::Cleanup()
{
    if (m_process) {
        WaitForSingleObject(m_process, 5000);
        CloseHandle(m_process);
        m_process = NULL;
    }
    for (std::string* file : {&m_outFile, &m_errFile}) {
        if (!file->empty())
            DeleteFileA(file->c_str());
        file->clear();
    }
}

bool RobotProcess::Start(const std::vector<std::string>& steps, DWORD timeoutPerStepMs, std::string* error)
{
    const std::string robotPath = ArtefactPath("VELMORA_ROBOT");
    m_outFile = RecordFileName();
    m_errFile = RecordFileName();
    if (m_outFile.empty() || m_errFile.empty()) {
        *error = "no record file names, error " + std::to_string(GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE errorFile = CreateFileA(m_errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (errorFile == INVALID_HANDLE_VALUE) {
        *error = "cannot open " + m_errFile + ", error " + std::to_string(GetLastError());
        return false;
    }
    std::string commandLine = QuoteArgument(robotPath) + " --timeout " + std::to_string(timeoutPerStepMs) +
                              " --out " + QuoteArgument(m_outFile);
    for (const std::string& step : steps)
        commandLine += " " + QuoteArgument(step);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errorFile;
    startup.hStdError = errorFile;
    PROCESS_INFORMATION started = {};
    BOOL ok = CreateProcessA(NULL, &commandLine[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started);
    DWORD lastError = GetLastError();
    CloseHandle(errorFile);
    if (!ok) {
        *error = "cannot start " + robotPath + ", error " + std::to_string(lastError);
        return false;
    }
    CloseHandle(started.hThread);
    m_process = started.hProcess;
    return true;
}

bool RobotProcess::Finish(DWORD waitMs, AnsweredRun* run)
{
    if (!m_process)
        return false;
    bool ended = WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, 5000);
    DWORD exitCode = 99;
    GetExitCodeProcess(m_process, &exitCode);
    run->seen = ReadLines(m_outFile);
    for (const std::string& line : ReadLines(m_errFile))
        run->robotError += line;
    if (!ended && run->robotError.empty())
        run->robotError = "still running after " + std::to_string(waitMs) + " ms";
    Cleanup();
    return ended && exitCode == 0;
}

// A visible top-level window of the process that is not one of the program's
// "Setup" dialogs.
struct ForeignSearch {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectForeignWindow(HWND window, LPARAM data)
{
    ForeignSearch* search = reinterpret_cast<ForeignSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    char className[32] = "";
    char caption[128] = "";
    // A window that is gone by now (a dialog closing) has no class name: not a window shown.
    if (!GetClassNameA(window, className, sizeof className))
        return TRUE;
    GetWindowTextA(window, caption, sizeof caption);
    if (lstrcmpA(className, "#32770") == 0 && lstrcmpA(caption, "Setup") == 0)
        return TRUE;
    search->windows.push_back(window);
    return TRUE;
}

// Closes every foreign window of the process with its least harmful answer and
// notes what it showed.
void DismissForeignWindows(DWORD processId, std::vector<std::string>* dismissed)
{
    ForeignSearch search = {processId, {}};
    EnumWindows(CollectForeignWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.windows) {
        if (!IsWindow(window))
            continue;  // closed since the search
        char caption[128] = "";
        GetWindowTextA(window, caption, sizeof caption);
        std::string entry = std::string(caption) + " | " + EscapeLineFeeds(MessageBoxText(window));
        if (dismissed->empty() || dismissed->back() != entry)
            dismissed->push_back(entry);
        HWND cancel = GetDlgItem(window, IDCANCEL);
        if (cancel)
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        else
            PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

// Closes what the robot left of the program's own windows: a box nobody expected, a
// browser that a failed step left waiting.
void DismissLeftWindows(std::vector<std::string>* dismissed)
{
    std::vector<std::string> seen;
    if (RunRobot({"dismiss"}, 500, &seen, NULL))
        dismissed->insert(dismissed->end(), seen.begin(), seen.end());
    else if (RunRobot({"browse-cancel"}, 500, NULL, NULL))
        dismissed->push_back("browser, cancelled");
}

// Runs robot.exe with the steps while body runs on this thread, and a watchdog that
// closes the windows of foreignOf (0: none) that are not the program's own and, once
// the robot has ended, what it left of the program's own.
AnsweredRun AnswerWatched(const std::vector<std::string>& steps, DWORD stepTimeoutMs, DWORD foreignOf,
                          const std::function<void(const RobotProcess&, AnsweredRun*)>& body)
{
    AnsweredRun run;
    RobotProcess robot;
    if (!robot.Start(steps, stepTimeoutMs, &run.robotError))
        return run;
    std::atomic<bool> bodyReturned(false);
    std::vector<std::string> dismissed;
    std::thread watch([&] {
        while (!bodyReturned) {
            if (foreignOf)
                DismissForeignWindows(foreignOf, &dismissed);
            if (robot.Ended())
                DismissLeftWindows(&dismissed);
            else
                Sleep(100);
        }
    });
    body(robot, &run);
    bodyReturned = true;
    watch.join();
    run.robotFinished = robot.Finish(stepTimeoutMs * (DWORD)(steps.size() + 1) + 5000, &run);
    run.dismissed = dismissed;
    return run;
}

}  // namespace

std::string AnsweredRun::Describe() const
{
    std::string text = "robot " + std::string(robotFinished ? "finished" : "failed: " + robotError) +
                       ", exit code " + std::to_string(exitCode) + ", result " + std::to_string(result) +
                       "; seen:";
    for (const std::string& record : seen)
        text += " [" + record + "]";
    text += "; dismissed:";
    for (const std::string& record : dismissed)
        text += " [" + record + "]";
    return text;
}

AnsweredRun AnswerProgram(ChildProcess& program, const std::vector<std::string>& steps, const Answering& how)
{
    if (!program.Started())
        return AnsweredRun();
    if (!how.watchdog) {
        AnsweredRun run;
        run.robotFinished = RunRobot(steps, how.stepTimeoutMs, &run.seen, &run.robotError);
        run.exitCode = program.WaitForExit(how.stepTimeoutMs);
        return run;
    }
    const DWORD robotBudgetMs = how.stepTimeoutMs * (DWORD)(steps.size() + 1);
    return AnswerWatched(steps, how.stepTimeoutMs, GetProcessId(program.Handle()),
                         [&](const RobotProcess& robot, AnsweredRun* run) {
        WaitUntil([&] { return robot.Ended(); }, robotBudgetMs);
        run->exitCode = program.WaitForExit(how.stepTimeoutMs);
    });
}

AnsweredRun CallAnswered(const std::vector<std::string>& steps, DWORD stepTimeoutMs,
                         const std::function<int()>& call)
{
    // A call that waits on a window nobody closes would never return: always watched.
    return AnswerWatched(steps, stepTimeoutMs, 0,
                         [&](const RobotProcess&, AnsweredRun* run) { run->result = call(); });
}

AnsweredRun RunPackage(const std::vector<std::string>& steps, const std::string& commandLine,
                       const char* application, const char* folder, const Answering& how)
{
    std::string line = commandLine.empty() ? "\"" + ArtefactPath("VELMORA_PACKAGE") + "\"" : commandLine;
    ChildProcess setup(line, 0, application, folder);
    return AnswerProgram(setup, steps, how);
}

AnsweredRun RunPackage(const std::vector<std::string>& steps, const std::wstring& commandLine,
                       const Answering& how)
{
    ChildProcess setup(commandLine);
    return AnswerProgram(setup, steps, how);
}

std::string Box(UINT id)
{
    return BoxRecord(ExpectedText(*FindCatalogueText(id), ExpectedLanguage()));
}

std::string Box(UINT id, const std::string& path)
{
    return BoxRecord(WithPath(ExpectedText(*FindCatalogueText(id), ExpectedLanguage()), path));
}

std::string LoadedBox(UINT id, const std::string& path)
{
    char format[MAX_PATH];
    if (LoadStringA(GetModuleHandleA(NULL), id, format, sizeof format) <= 0)
        return "<no text " + std::to_string(id) + ">";
    return BoxRecord(WithPath(format, path));
}
