#include "tools/robot/robot.h"

#include "folderdialog/folder_dialog.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

namespace {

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
    if (GetDlgItem(window, ID_BROWSER_TREE)) {
        // The browser counts once our edit box is there: its initialisation is done.
        if (GetDlgItem(window, ID_FOLDER_EDIT))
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
    HWND tree = GetDlgItem(browser, ID_BROWSER_TREE);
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
    if (id == ID_FOLDER_EDIT) {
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
    if (id == ID_BROWSER_TREE)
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

std::string BoxRecord(const std::string& text)
{
    return "box: " + EscapeLineFeeds(text);
}

namespace {

// One step under way: the window it waited for, the text after "=", and where its
// records and its problem go.
struct Step {
    HWND window;
    std::string argument;
    int button;
    DWORD timeoutMs;
    std::vector<std::string>* seen;
    std::string* problem;
};

bool Failed(Step& step, const char* problem)
{
    *step.problem = problem;
    return false;
}

bool AnswerBox(Step& step)
{
    step.seen->push_back(BoxRecord(MessageBoxText(step.window)));
    int button = step.button;
    if (!button) {
        // Whatever the box offers, the answer that changes least.
        for (int candidate : {IDCANCEL, IDNO, IDOK}) {
            if (GetDlgItem(step.window, candidate)) {
                button = candidate;
                break;
            }
        }
        if (!button)
            return Failed(step, "the box has no Cancel, No or OK button");
    }
    if (!GetDlgItem(step.window, button))
        return Failed(step, "the box has no such button");
    PostClick(step.window, button);
    HWND box = step.window;
    if (!WaitFor(step.timeoutMs, [&] { return !IsWindow(box) || !IsWindowVisible(box); }))
        return Failed(step, "timeout");
    return true;
}

bool TypeIntoEdit(Step& step)
{
    if (!SendBounded(GetDlgItem(step.window, ID_FOLDER_EDIT), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(step.argument.c_str()), NULL))
        return Failed(step, "the edit box did not take the text");
    return true;
}

bool Select(Step& step) { return SelectInBrowser(step.window, step.argument, step.timeoutMs, step.problem); }

bool Pick(Step& step) { return PickInTree(step.window, step.argument, step.timeoutMs, step.problem); }

bool RecordFocus(Step& step)
{
    step.seen->push_back(FocusRecord(step.window));
    return true;
}

bool TypeKeys(Step& step) { return TypeIntoFocus(step.window, step.argument, step.problem); }

bool ReadBrowser(Step& step)
{
    HWND ok = GetDlgItem(step.window, IDOK);
    step.seen->push_back("edit=" + WindowText(GetDlgItem(step.window, ID_FOLDER_EDIT)) +
                         " ok=" + (ok && IsWindowEnabled(ok) ? "1" : "0"));
    return true;
}

bool PressInBrowser(Step& step)
{
    bool ok = step.button == IDOK;
    HWND button = GetDlgItem(step.window, step.button);
    if (!button || !IsWindowEnabled(button))
        return Failed(step, ok ? "OK is disabled" : "the browser has no Cancel button");
    HWND browser = step.window;
    PostClick(browser, step.button);
    // After OK the browser closes, or stays open under a message box: either way the
    // next step must not find this press's browser as if nothing had happened.
    if (!WaitFor(step.timeoutMs, [&] {
            return !IsWindow(browser) || !IsWindowVisible(browser) ||
                   (ok && FindSetupWindows().messageBox != NULL);
        }))
        return Failed(step, "timeout");
    return true;
}

bool WaitAllGone(Step& step)
{
    if (!WaitFor(step.timeoutMs, [] { return FindSetupWindows().count == 0; }))
        return Failed(step, "timeout");
    return true;
}

enum class Awaits { kNothing, kMessageBox, kBrowser };

// The steps by name; a name that ends in "=" takes the rest of the step as its text.
struct StepKind {
    const char* name;
    Awaits awaits;
    int button;
    bool (*run)(Step&);
};
const StepKind kStepKinds[] = {
    {"yes", Awaits::kMessageBox, IDYES, AnswerBox},
    {"no", Awaits::kMessageBox, IDNO, AnswerBox},
    {"ok", Awaits::kMessageBox, IDOK, AnswerBox},
    {"cancel", Awaits::kMessageBox, IDCANCEL, AnswerBox},
    {"dismiss", Awaits::kMessageBox, 0, AnswerBox},
    {"type=", Awaits::kBrowser, 0, TypeIntoEdit},
    {"select=", Awaits::kBrowser, 0, Select},
    {"pick=", Awaits::kBrowser, 0, Pick},
    {"focus", Awaits::kBrowser, 0, RecordFocus},
    {"keys=", Awaits::kBrowser, 0, TypeKeys},
    {"read", Awaits::kBrowser, 0, ReadBrowser},
    {"browse-ok", Awaits::kBrowser, IDOK, PressInBrowser},
    {"browse-cancel", Awaits::kBrowser, IDCANCEL, PressInBrowser},
    {"wait-gone", Awaits::kNothing, 0, WaitAllGone},
};

const StepKind* KindOf(const std::string& step)
{
    for (const StepKind& kind : kStepKinds) {
        size_t length = lstrlenA(kind.name);
        bool takesText = kind.name[length - 1] == '=';
        if (takesText ? step.compare(0, length, kind.name) == 0 : step == kind.name)
            return &kind;
    }
    return NULL;
}

bool RunStep(const std::string& text, DWORD timeoutMs, std::vector<std::string>* seen, std::string* problem)
{
    const StepKind* kind = KindOf(text);
    if (!kind) {
        *problem = "unknown step";
        return false;
    }
    size_t equals = text.find('=');
    Step step = {NULL, equals == std::string::npos ? "" : text.substr(equals + 1), kind->button,
                 timeoutMs, seen, problem};
    // On a slow machine a box shows before its text is set; setup never shows an empty one.
    if (kind->awaits != Awaits::kNothing &&
        !WaitFor(timeoutMs, [&] {
            SetupWindows windows = FindSetupWindows();
            if (kind->awaits == Awaits::kBrowser)
                return (step.window = windows.browser) != NULL;
            return (step.window = windows.messageBox) != NULL && !MessageBoxText(step.window).empty();
        })) {
        *problem = "timeout";
        return false;
    }
    return kind->run(step);
}

}  // namespace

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
