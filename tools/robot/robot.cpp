#include "tools/robot/robot.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const int kTreeId = 0x3741;
const int kEditId = 0x3744;
// Wine's message box template gives its text control no id of its own.
const int kMessageTextId = 0xFFFF;
const DWORD kPollMs = 20;
// Every cross-process message is bounded: a hung program must fail the step, not
// hang the robot.
const UINT kSendTimeoutMs = 2000;

struct Search {
    DWORD processId;
    SetupWindows found;
};

BOOL CALLBACK CollectSetupWindow(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    char className[16];
    char caption[16];
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((search->processId && owner != search->processId) || !IsWindowVisible(window) || !GetClassNameA(window, className, sizeof className) ||
        lstrcmpA(className, "#32770") != 0)
        return TRUE;
    // GetWindowTextA reads a window's caption from the window manager, also across
    // processes; only control texts need WM_GETTEXT.
    GetWindowTextA(window, caption, sizeof caption);
    if (lstrcmpA(caption, "Setup") != 0)
        return TRUE;
    ++search->found.count;
    if (GetDlgItem(window, kTreeId)) {
        // The browser counts once our edit box is there: its initialisation is done.
        if (GetDlgItem(window, kEditId))
            search->found.browser = window;
    } else if (!search->found.messageBox) {
        search->found.messageBox = window;
    }
    return TRUE;
}

bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result)
{
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                               kSendTimeoutMs, result ? result : &ignored) != 0;
}

std::string WindowText(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendBounded(window, WM_GETTEXTLENGTH, 0, 0, &length))
        return "";
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                     &copied))
        return "";
    text.resize(copied);
    return text;
}

// Waits until test() holds, polling; false on timeout.
template <typename Test>
bool WaitFor(DWORD timeoutMs, Test test)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (test())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(kPollMs);
    }
}

// Memory in the browser's own process: shell and tree messages carry pointers, which
// the browser reads and writes in its address space. The robot and the program are
// built for the same machine, so the structures agree.
class BrowserMemory {
public:
    BrowserMemory(HWND browser, SIZE_T size, DWORD timeoutMs) : m_size(size)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(browser, &processId);
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                    SYNCHRONIZE | PROCESS_QUERY_INFORMATION,
                                FALSE, processId);
        if (!m_process)
            return;
        // The browser's setup may still select its start folder after the window
        // shows; a selection sent before that is undone. Bounded: a busy browser
        // still gets it.
        WaitForInputIdle(m_process, timeoutMs);
        m_remote = static_cast<char*>(
            VirtualAllocEx(m_process, NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~BrowserMemory()
    {
        if (m_remote && !m_kept)
            VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
        if (m_process)
            CloseHandle(m_process);
    }
    BrowserMemory(const BrowserMemory&) = delete;
    BrowserMemory& operator=(const BrowserMemory&) = delete;

    bool Ready(std::string* problem) const
    {
        if (!m_remote)
            *problem = "no memory in the browser's process: " + std::to_string(GetLastError());
        return m_remote != NULL;
    }
    // The address in the browser's process of the byte at offset.
    char* At(SIZE_T offset) const { return m_remote + offset; }
    bool Write(SIZE_T offset, const void* data, SIZE_T size)
    {
        return offset + size <= m_size &&
               WriteProcessMemory(m_process, At(offset), data, size, NULL);
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size)
    {
        return offset + size <= m_size &&
               ReadProcessMemory(m_process, At(offset), data, size, NULL);
    }
    // A browser still at work on an unanswered message may yet read the memory.
    void Keep() { m_kept = true; }

private:
    HANDLE m_process = NULL;
    char* m_remote = NULL;
    SIZE_T m_size;
    bool m_kept = false;
};

std::wstring WideOfUtf8(const std::string& utf8)
{
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, NULL, 0);
    if (length <= 0)
        return L"";
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], length);
    wide.resize(length - 1);
    return wide;
}

std::string Utf8OfWide(const std::wstring& wide)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, NULL, 0, NULL, NULL);
    if (length <= 0)
        return "";
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], length, NULL, NULL);
    utf8.resize(length - 1);
    return utf8;
}

// Has the browser select a folder in its tree by its wide name. The shell then reports
// the selection as it does for a click, names outside the code page included.
bool SelectInBrowser(HWND browser, const std::string& utf8Path, DWORD timeoutMs, std::string* problem)
{
    std::wstring wide = WideOfUtf8(utf8Path);
    if (wide.empty()) {
        *problem = "the path is not UTF-8";
        return false;
    }
    SIZE_T bytes = (wide.size() + 1) * sizeof(WCHAR);
    BrowserMemory memory(browser, bytes, timeoutMs);
    if (!memory.Ready(problem))
        return false;
    DWORD_PTR ignored;
    bool sent = memory.Write(0, wide.c_str(), bytes) &&
                SendMessageTimeoutW(browser, BFFM_SETSELECTIONW, TRUE,
                                    reinterpret_cast<LPARAM>(memory.At(0)), SMTO_ABORTIFHUNG,
                                    timeoutMs, &ignored) != 0;
    if (!sent) {
        memory.Keep();
        *problem = "the browser did not take the selection";
    }
    return sent;
}

const int kLabelChars = 260;

// A tree item's label, read through memory in the browser's process; "" when unread.
std::string TreeLabel(HWND tree, HTREEITEM item, BrowserMemory& memory)
{
    TVITEMW request = {};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = reinterpret_cast<WCHAR*>(memory.At(sizeof request));
    request.cchTextMax = kLabelChars;
    WCHAR label[kLabelChars] = {};
    if (!memory.Write(0, &request, sizeof request) || !memory.Write(sizeof request, label, sizeof label) ||
        !SendBounded(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.At(0)), NULL) ||
        !memory.Read(sizeof request, label, sizeof label))
        return "";
    label[kLabelChars - 1] = 0;
    return Utf8OfWide(label);
}

HTREEITEM NextTreeItem(HWND tree, UINT relation, HTREEITEM item)
{
    DWORD_PTR next = 0;
    SendBounded(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item), &next);
    return reinterpret_cast<HTREEITEM>(next);
}

// Picks the tree item reached by labels from the root down, "Desktop|Documents",
// as a user would: each level on the way is expanded, which has the browser fill
// in its children, and the last is selected as a click selects it.
bool PickInTree(HWND browser, const std::string& labels, DWORD timeoutMs, std::string* problem)
{
    HWND tree = GetDlgItem(browser, kTreeId);
    BrowserMemory memory(browser, sizeof(TVITEMW) + kLabelChars * sizeof(WCHAR), timeoutMs);
    if (!memory.Ready(problem))
        return false;
    DWORD_PTR ignored;
    HTREEITEM item = NextTreeItem(tree, TVGN_ROOT, NULL);
    for (size_t start = 0;;) {
        size_t end = labels.find('|', start);
        std::string wanted = labels.substr(start, end == std::string::npos ? end : end - start);
        std::string found;
        for (; item; item = NextTreeItem(tree, TVGN_NEXT, item)) {
            std::string label = TreeLabel(tree, item, memory);
            if (label == wanted)
                break;
            found += " \"" + label + "\"";
        }
        if (!item) {
            *problem = "no item \"" + wanted + "\" in the tree, only" + found;
            return false;
        }
        if (end == std::string::npos)
            break;
        // The browser reads a folder's children from the shell only when it expands.
        SendMessageTimeoutW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item),
                            SMTO_ABORTIFHUNG, timeoutMs, &ignored);
        item = NextTreeItem(tree, TVGN_CHILD, item);
        start = end + 1;
    }
    if (!SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item),
                             SMTO_ABORTIFHUNG, timeoutMs, &ignored)) {
        *problem = "the tree did not take the selection";
        return false;
    }
    return true;
}

// The window with the keyboard focus in the browser's thread, read from outside as
// GetFocus cannot; NULL when there is none.
HWND FocusOf(HWND browser)
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(browser, NULL), &thread))
        return NULL;
    return thread.hwndFocus;
}

// Where the browser's keyboard focus is, by the control's role; for the edit box also
// the part of its text that is selected, which typing replaces.
std::string FocusRecord(HWND browser)
{
    HWND focus = FocusOf(browser);
    if (!focus)
        return "focus=none";
    if (GetParent(focus) != browser)
        return focus == browser ? "focus=browser" : "focus=elsewhere";
    int id = GetDlgCtrlID(focus);
    if (id == kEditId) {
        DWORD_PTR selection = 0;
        SendBounded(focus, EM_GETSEL, 0, 0, &selection);
        std::string text = WindowText(focus);
        size_t start = std::min<size_t>(LOWORD(selection), text.size());
        size_t end = std::min<size_t>(HIWORD(selection), text.size());
        return "focus=edit selected=" + text.substr(start, end > start ? end - start : 0);
    }
    if (id == IDOK)
        return "focus=ok";
    if (id == IDCANCEL)
        return "focus=cancel";
    if (id == kTreeId)
        return "focus=tree";
    return "focus=control " + std::to_string(id);
}

// Types text into whatever control has the browser's focus, one character message
// each, sent so that the characters have arrived when the step ends.
bool TypeIntoFocus(HWND browser, const std::string& text, std::string* problem)
{
    HWND focus = FocusOf(browser);
    if (!focus) {
        *problem = "no control has the focus";
        return false;
    }
    for (unsigned char c : text) {
        if (!SendBounded(focus, WM_CHAR, c, 1, NULL)) {
            *problem = "the focused control did not take a character";
            return false;
        }
    }
    return true;
}

int ButtonOf(const std::string& step)
{
    if (step == "yes")
        return IDYES;
    if (step == "no")
        return IDNO;
    if (step == "ok")
        return IDOK;
    if (step == "cancel")
        return IDCANCEL;
    return 0;
}

// A posted click: a press that opens the next box must not block the robot the way
// SendMessage would until that box has closed.
void PostClick(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

SetupWindows FindSetupWindows(DWORD processId)
{
    Search search = {processId, SetupWindows()};
    EnumWindows(CollectSetupWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string MessageBoxText(HWND box)
{
    HWND text = GetDlgItem(box, kMessageTextId);
    if (text)
        return WindowText(text);
    // Any other layout: the longest static text is the message.
    std::string longest;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16];
        if (GetClassNameA(child, className, sizeof className) &&
            lstrcmpiA(className, "Static") == 0) {
            std::string candidate = WindowText(child);
            if (candidate.size() > longest.size())
                longest = candidate;
        }
    }
    return longest;
}

std::string EscapeLineFeeds(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

static bool RunStep(const std::string& step, DWORD timeoutMs, std::vector<std::string>* seen,
                    std::string* problem)
{
    HWND window = NULL;
    // On a slow machine a box shows before its text is set; setup never shows an empty one.
    auto waitForBox = [&] {
        return WaitFor(timeoutMs, [&] {
            return (window = FindSetupWindows().messageBox) != NULL && !MessageBoxText(window).empty();
        });
    };
    auto waitForBrowser = [&] {
        return WaitFor(timeoutMs, [&] { return (window = FindSetupWindows().browser) != NULL; });
    };
    auto timeout = [&] {
        *problem = "timeout";
        return false;
    };

    int button = ButtonOf(step);
    if (button || step == "dismiss") {
        if (!waitForBox())
            return timeout();
        seen->push_back("box: " + MessageBoxText(window));
        if (!button) {
            // Whatever the box offers, the answer that changes least.
            const int kLeastFirst[] = {IDCANCEL, IDNO, IDOK};
            for (int candidate : kLeastFirst) {
                if (GetDlgItem(window, candidate)) {
                    button = candidate;
                    break;
                }
            }
            if (!button) {
                *problem = "the box has no Cancel, No or OK button";
                return false;
            }
        }
        if (!GetDlgItem(window, button)) {
            *problem = "the box has no such button";
            return false;
        }
        PostClick(window, button);
        HWND box = window;
        if (!WaitFor(timeoutMs, [&] { return !IsWindow(box) || !IsWindowVisible(box); }))
            return timeout();
        return true;
    }
    if (step.compare(0, 5, "type=") == 0) {
        if (!waitForBrowser())
            return timeout();
        std::string text = step.substr(5);
        if (!SendBounded(GetDlgItem(window, kEditId), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(text.c_str()), NULL)) {
            *problem = "the edit box did not take the text";
            return false;
        }
        return true;
    }
    if (step.compare(0, 7, "select=") == 0) {
        if (!waitForBrowser())
            return timeout();
        return SelectInBrowser(window, step.substr(7), timeoutMs, problem);
    }
    if (step.compare(0, 5, "pick=") == 0) {
        if (!waitForBrowser())
            return timeout();
        return PickInTree(window, step.substr(5), timeoutMs, problem);
    }
    if (step == "focus") {
        if (!waitForBrowser())
            return timeout();
        seen->push_back(FocusRecord(window));
        return true;
    }
    if (step.compare(0, 5, "keys=") == 0) {
        if (!waitForBrowser())
            return timeout();
        return TypeIntoFocus(window, step.substr(5), problem);
    }
    if (step == "read") {
        if (!waitForBrowser())
            return timeout();
        HWND ok = GetDlgItem(window, IDOK);
        seen->push_back("edit=" + WindowText(GetDlgItem(window, kEditId)) +
                        " ok=" + (ok && IsWindowEnabled(ok) ? "1" : "0"));
        return true;
    }
    if (step == "browse-ok" || step == "browse-cancel") {
        if (!waitForBrowser())
            return timeout();
        bool ok = step == "browse-ok";
        HWND button = GetDlgItem(window, ok ? IDOK : IDCANCEL);
        if (!button || !IsWindowEnabled(button)) {
            *problem = ok ? "OK is disabled" : "the browser has no Cancel button";
            return false;
        }
        HWND browser = window;
        PostClick(browser, ok ? IDOK : IDCANCEL);
        // After OK the browser closes, or stays open under a message box: either way
        // the next step must not find this press's browser as if nothing had happened.
        if (!WaitFor(timeoutMs, [&] {
                return !IsWindow(browser) || !IsWindowVisible(browser) ||
                       (ok && FindSetupWindows().messageBox != NULL);
            }))
            return timeout();
        return true;
    }
    if (step == "wait-gone") {
        if (!WaitFor(timeoutMs, [] { return FindSetupWindows().count == 0; }))
            return timeout();
        return true;
    }
    *problem = "unknown step";
    return false;
}

bool RunRobot(const std::vector<std::string>& steps, DWORD timeoutPerStepMs,
              std::vector<std::string>* seen, std::string* error)
{
    std::vector<std::string> ignored;
    if (!seen)
        seen = &ignored;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string problem;
        if (!RunStep(steps[i], timeoutPerStepMs, seen, &problem)) {
            if (error)
                *error = problem + " at step " + std::to_string(i + 1) + " (" + steps[i] + ")";
            return false;
        }
    }
    return true;
}

// Quotes one argument by the standard splitting rules: backslashes count only in
// front of a double quote.
static std::string QuoteArgument(const std::string& argument)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

static std::string TempFileName()
{
    char folder[MAX_PATH];
    char name[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "rob", 0, name))
        return "";
    return name;
}

static std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

RobotProcess::~RobotProcess()
{
    if (m_process)
        TerminateProcess(m_process, 99);
    Cleanup();
}

void RobotProcess::Cleanup()
{
    if (m_process) {
        WaitForSingleObject(m_process, 5000);
        CloseHandle(m_process);
        m_process = NULL;
    }
    if (!m_outFile.empty())
        DeleteFileA(m_outFile.c_str());
    if (!m_errFile.empty())
        DeleteFileA(m_errFile.c_str());
    m_outFile.clear();
    m_errFile.clear();
}

bool RobotProcess::Start(const std::string& robotPath, const std::vector<std::string>& steps,
                         DWORD timeoutPerStepMs, std::string* error)
{
    m_outFile = TempFileName();
    m_errFile = TempFileName();
    if (m_outFile.empty() || m_errFile.empty()) {
        *error = "no temporary file names, error " + std::to_string(GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE errorFile = CreateFileA(m_errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (errorFile == INVALID_HANDLE_VALUE) {
        *error = "cannot open " + m_errFile + ", error " + std::to_string(GetLastError());
        return false;
    }
    std::string commandLine = QuoteArgument(robotPath) + " --timeout " +
                              std::to_string(timeoutPerStepMs) + " --out " +
                              QuoteArgument(m_outFile);
    for (const std::string& step : steps)
        commandLine += " " + QuoteArgument(step);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errorFile;
    startup.hStdError = errorFile;
    PROCESS_INFORMATION started = {};
    BOOL ok = CreateProcessA(NULL, &commandLine[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                             &started);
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

bool RobotProcess::Finish(DWORD waitMs)
{
    if (!m_process)
        return false;
    bool ended = WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, 5000);
    GetExitCodeProcess(m_process, &exitCode);
    seen = ReadLines(m_outFile);
    std::vector<std::string> errors = ReadLines(m_errFile);
    errorOutput.clear();
    for (const std::string& line : errors)
        errorOutput += line;
    Cleanup();
    return ended;
}
