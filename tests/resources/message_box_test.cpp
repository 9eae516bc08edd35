/*
 * Checks three catalogue messages shown through ShowMessage or ShowPathMessage on the test's own
 * thread. A helper thread polls that thread's windows for a dialog captioned "Setup", records its
 * text, owner, extended style, icon, buttons and default button into a shared BoxSeen, and then
 * posts a click on the button the case names. The main thread joins the helper before it reads
 * BoxSeen, so the two threads never touch the record at the same time. The expected text comes
 * from the catalogue in the language that ExpectedLanguage reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/instance.h"
#include "resources/messages.h"
#include "tests/resources/expected_texts.h"
#include "tests/support/wait.h"

namespace {

// The helper's bound for finding the box; the main thread waits 5000 ms longer for the helper to
// end, so a helper that timed out is always joined.
const DWORD kFindBoxMilliseconds = 10000;
const int kMessageBoxTextId = 0xffff;  // Wine's and Windows' static control of the text
const int kMessageBoxIconId = 0x0440;

// What a helper thread saw of the "Setup" box of the test's own thread before
// pressing one of its buttons.
struct BoxSeen {
    // Id of the thread whose top-level windows are searched; this must be the thread that calls
    // ShowMessage, because the box belongs to that thread.
    DWORD thread = 0;
    int press = 0;
    bool found = false;
    std::string text;
    HWND owner = nullptr;
    LONG_PTR exStyle = 0;
    HICON icon = nullptr;
    // Indexed by button id; IDNO is the largest id checked, so every id in the checked list has a
    // slot.
    bool buttons[IDNO + 1] = {};
    // Stays 0 when no button has the BS_DEFPUSHBUTTON type.
    int defaultButton = 0;
};

// "#32770" is the dialog window class; returning FALSE stops the enumeration at the first match
// and leaves its handle in the HWND that found points to.
BOOL CALLBACK FindSetupBox(HWND window, LPARAM found)
{
    char className[32] = "";
    char caption[32] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (lstrcmpA(className, "#32770") == 0 && lstrcmpA(caption, "Setup") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Presses OK and No in every dialog of the thread, so that a box the helper did not
// recognise cannot hang the test run.
BOOL CALLBACK DismissDialog(HWND window, LPARAM)
{
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0) {
        // Both commands are posted, so a box with only OK and a box with Yes and No are each
        // closed by one of them.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        PostMessageA(window, WM_COMMAND, IDNO, 0);
    }
    return TRUE;
}

// Polls until the box appears; on a timeout it dismisses whatever dialog the thread shows and
// leaves found false, so the blocked ShowMessage call returns and the test can report the missing
// box.
DWORD WINAPI WatchForBox(LPVOID parameter)
{
    BoxSeen& seen = *static_cast<BoxSeen*>(parameter);
    HWND box = nullptr;
    auto boxShown = [&] {
        EnumThreadWindows(seen.thread, FindSetupBox, reinterpret_cast<LPARAM>(&box));
        return box != nullptr;
    };
    if (!WaitUntil(boxShown, kFindBoxMilliseconds)) {
        EnumThreadWindows(seen.thread, DismissDialog, 0);
        return 0;
    }
    seen.found = true;
    char text[1024] = "";
    // The text is read from the dialog's static control; text beyond 1023 characters would be cut
    // off.
    SendMessageA(GetDlgItem(box, kMessageBoxTextId), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    seen.text = text;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.exStyle = GetWindowLongPtrA(box, GWL_EXSTYLE);
    seen.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, kMessageBoxIconId, STM_GETICON, 0, 0));
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        seen.buttons[id] = button != nullptr;
        // BS_TYPEMASK isolates the button type, so other style bits cannot hide the default push
        // button.
        if (button && (GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            seen.defaultButton = id;
    }
    // The click is posted rather than sent, so the helper ends at once; the box then returns
    // seen.press as its answer.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(seen.press, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, seen.press)));
    return 0;
}

struct BoxCase {
    const char* name;
    UINT id;
    UINT style;
    const char* path;  // null for a plain text
    LPCSTR icon;       // null: no icon
    // A second entry of 0 means the box has only one button; 0 matches no checked id.
    int buttons[2];    // the first is the default
    int press;
};

TEST(SetupMessageBox, ShowsTheCatalogueTextInAnOwnerlessSetupBoxOfTheGivenStyle)
{
    g_hInstance = GetModuleHandleA(nullptr);
    const LANGID language = ExpectedLanguage();
    ASSERT_NE(0, language) << "VELMORA_LANGUAGE is not set";
    const BoxCase cases[] = {
        {"question", IDS_CONFIRM_INSTALL, STYLE_QUESTION, nullptr, IDI_QUESTION, {IDYES, IDNO}, IDNO},
        {"warning with a path", IDS_FOLDER_INVALID, STYLE_WARNING, "C:\\Programme\\Velmor32", IDI_EXCLAMATION,
         {IDOK, 0}, IDOK},
        {"plain", IDS_INSTALL_DONE, STYLE_PLAIN, nullptr, nullptr, {IDOK, 0}, IDOK},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // The helper searches this thread, because ShowMessage creates the box on the thread that
        // calls it.
        seen.thread = GetCurrentThreadId();
        seen.press = c.press;
        // A sentinel, so the value read after the call shows whether the failing call set an error
        // of its own.
        SetLastError(0xdeadbeef);
        HANDLE watcher = CreateThread(nullptr, 0, WatchForBox, &seen, 0, nullptr);
        ASSERT_NE(nullptr, watcher) << "CreateThread failed, GetLastError() " << GetLastError();
        SetLastError(0xdeadbeef);
        // Blocks until the helper's posted click or its dismissal closes the box.
        int answer = c.path ? ShowPathMessage(c.id, c.style, c.path) : ShowMessage(c.id, c.style);
        DWORD lastError = GetLastError();
        // After the join, the helper no longer writes to seen, so its fields can be read.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watcher, kFindBoxMilliseconds + 5000));
        CloseHandle(watcher);

        ASSERT_TRUE(seen.found) << "no \"Setup\" dialog appeared; the call yielded " << answer
                                << ", GetLastError() " << lastError;
        EXPECT_EQ(c.press, answer) << "expected the pressed button " << c.press << ", came " << answer;
        const char* expected = ExpectedText(*FindCatalogueText(c.id), language);
        EXPECT_EQ(c.path ? WithPath(expected, c.path) : std::string(expected), seen.text);
        EXPECT_EQ(nullptr, seen.owner) << "the box has an owner window";
        EXPECT_EQ(0, seen.exStyle & WS_EX_TOPMOST) << "the box is topmost, extended style " << std::hex
                                                   << seen.exStyle;
        // LoadIconA with a null instance returns the shared system icon, so the handle matches the
        // one the box displays; the plain case expects no icon at all.
        HICON expectedIcon = c.icon ? LoadIconA(nullptr, c.icon) : nullptr;
        EXPECT_EQ(expectedIcon, seen.icon) << "expected the icon " << expectedIcon << ", came " << seen.icon;
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
            bool wanted = id == c.buttons[0] || id == c.buttons[1];
            EXPECT_EQ(wanted, seen.buttons[id]) << "button " << id << (wanted ? " missing" : " present");
        }
        EXPECT_EQ(c.buttons[0], seen.defaultButton) << "expected default button " << c.buttons[0] << ", came "
                                                    << seen.defaultButton;
    }
}

} // namespace
