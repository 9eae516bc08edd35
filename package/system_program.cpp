#include "package/system_program.h"

#include <windows.h>

#include "package/paths.h"

typedef UINT(WINAPI* FolderQuery)(LPSTR, UINT);

// Started as a process of its own and let go at once, or after waitMs. WinExec
// would wait until the program first waits for input, and grpconv may work for many
// seconds before it does, or never do: the final message would wait for it.
static int StartDetached(const char* program, char* commandLine, DWORD waitMs)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process;
    // No handle inherited: the second stage holds the uninstaller's process handle.
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 0;
    CloseHandle(process.hThread);
    if (waitMs)
        WaitForSingleObject(process.hProcess, waitMs);
    CloseHandle(process.hProcess);
    return 1;
}

static int StartFromFolder(FolderQuery queryFolder, const char* fileName, const char* arguments,
                           DWORD waitMs)
{
    char folder[MAX_PATH];
    UINT folderLength = queryFolder(folder, sizeof folder);
    if (folderLength == 0 || folderLength >= sizeof folder)
        return 0;
    char program[MAX_PATH];
    if (!JoinPath(program, sizeof program, folder, fileName))
        return 0;
    // Two quotes, a blank and the terminator besides the two texts.
    char commandLine[2 * MAX_PATH];
    if (lstrlenA(program) + lstrlenA(arguments) + 4 > (int)sizeof commandLine)
        return 0;
    // Quoted, so that the program's own argument splitting keeps a folder with a
    // blank in it whole.
    wsprintfA(commandLine, "\"%s\" %s", program, arguments);
    return StartDetached(program, commandLine, waitMs);
}

int StartSystemProgram(const char* fileName, const char* arguments, DWORD waitMs)
{
    return StartFromFolder(GetSystemDirectoryA, fileName, arguments, waitMs)
        || StartFromFolder(GetWindowsDirectoryA, fileName, arguments, waitMs);
}
