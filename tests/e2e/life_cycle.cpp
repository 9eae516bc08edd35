/*
 * Starts the package for end-to-end cases and gives helpers that build what those cases expect to
 * see. RunPackage starts the package as a child process and hands it to AnswerPackage, which lets
 * the robot answer its windows and then waits for the exit. The robot's record and the exit code
 * come back together in one PackageRun. The path helpers read the registry, the shell folders and
 * the file system, and the short and long path converters return the input unchanged when the
 * conversion fails.
 */
#include "tests/e2e/life_cycle.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "package/layout.h"
#include "tests/support/environment.h"
#include "tests/support/process.h"
#include "tools/robot/robot.h"

static PackageRun AnswerPackage(ChildProcess& setup, const std::vector<std::string>& steps,
                                DWORD stepTimeoutMs)
{
    PackageRun run;
    // If the process did not start, the run keeps its defaults: robotFinished false and exitCode
    // STILL_ACTIVE.
    if (!setup.Started())
        return run;
    // The exit is waited for only after the robot has gone through every step, and that wait also
    // gets stepTimeoutMs.
    run.robotFinished = RunRobot(steps, stepTimeoutMs, &run.seen, &run.robotError);
    run.exitCode = setup.WaitForExit(stepTimeoutMs);
    return run;
}

PackageRun RunPackage(const std::vector<std::string>& steps, const std::string& commandLine,
                      const char* application, const char* folder, DWORD stepTimeoutMs)
{
    // An empty commandLine becomes the package's artefact path in quotes, so a path with spaces
    // stays one argument.
    std::string line = commandLine.empty() ? "\"" + ArtefactPath("VELMORA_PACKAGE") + "\"" : commandLine;
    ChildProcess setup(line, 0, application, folder);
    return AnswerPackage(setup, steps, stepTimeoutMs);
}

PackageRun RunPackage(const std::vector<std::string>& steps, const std::wstring& commandLine,
                      DWORD stepTimeoutMs)
{
    ChildProcess setup(commandLine);
    return AnswerPackage(setup, steps, stepTimeoutMs);
}

std::string Box(UINT id)
{
    return std::string("box: ") + ExpectedText(*FindCatalogueText(id), ExpectedLanguage());
}

std::string Box(UINT id, const std::string& path)
{
    return "box: " + WithPath(ExpectedText(*FindCatalogueText(id), ExpectedLanguage()), path);
}

std::string DefaultDestination()
{
    char programFiles[MAX_PATH];
    DWORD size = sizeof programFiles;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                          "ProgramFilesDir", RRF_RT_REG_SZ, NULL, programFiles, &size));
    // INSTALLATION_NAME is joined to the "\\" literal at compile time, so it must expand to a
    // string literal.
    return std::string(programFiles) + "\\" INSTALLATION_NAME;
}

std::string ShortPath(const std::string& path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    // A result of zero means failure, and a result at least the buffer size is the size needed; in
    // both cases the path comes back unchanged.
    return length && length < sizeof shortPath ? shortPath : path;
}

std::string LongPath(const std::string& path)
{
    char longPath[MAX_PATH];
    DWORD length = GetLongPathNameA(path.c_str(), longPath, sizeof longPath);
    return length && length < sizeof longPath ? longPath : path;
}

std::string TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = temp;
    // GetTempPathA ends with a backslash, and dropping it lets callers append "\\" plus a name.
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    // A do-while is used because FindFirstFileA has already filled entry with the first match.
    do
        names.push_back(entry.cFileName);
    while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return names;
}

std::string StartMenuShortcut(const char* item)
{
    char programs[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE));
    return std::string(programs) + "\\Velmora\\" + item + ".lnk";
}

