#include "folderdialog/validate.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "driver/instance.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "tests/support/installation.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wine.h"
#include "tools/robot/robot.h"

namespace {

struct FormCase {
    std::string path;
    int code;  // CheckPath(path, 1)
};

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// "C:\" and names of 'a' filling the path to exactly length characters.
std::string PathOfLength(size_t length)
{
    std::string path = "C:\\";
    while (path.size() < length) {
        size_t room = length - path.size();
        path += Repeat('a', room > 200 ? 200 : room);
        if (path.size() < length - 1)
            path += "\\";
    }
    return path;
}

const FormCase kForms[] = {
    {"C:\\", 0},
    {"z:\\", 0},
    {"c:\\Program Files\\Velmor32", 0},
    {"C:\\a", 0},
    {"C:\\My Folder.v2\\sub dir", 0},
    {"C:\\na\xefve\\\xc4rger \xfc", 0},
    {"C:\\a\tb", 0},
    {"C:\\\x01lead\x1f", 0},
    {"C:\\ok~!#$%&'()+,;=@[]^_`{}\x7f", 0},
    {"", 1},
    {"C", 1},
    {"C:", 1},
    {"C:a", 1},
    {"C:/a", 1},
    {" C:\\a", 1},
    {"1:\\a", 1},
    {"\xc4:\\a", 1},
    {"@:\\a", 1},
    {"[:\\a", 1},
    {"\\\\server\\share", 1},
    {"\\a\\b", 1},
    {"a\\b", 1},
    {"C:\\a\\", 1},
    {"C:\\a\\\\b", 1},
    {"C:\\\\a", 1},
    {"C:\\ a", 1},
    {"C:\\a ", 1},
    {"C:\\\ta", 1},
    {"C:\\a\t", 1},
    {"C:\\.a", 1},
    {"C:\\a.", 1},
    {"C:\\.", 1},
    {"C:\\..", 1},
    {"C:\\a\\..\\b", 1},
    {"C:\\a\"b", 1},
    {"C:\\a*b", 1},
    {"C:\\a/b", 1},
    {"C:\\a:b", 1},
    {"C:\\a<b", 1},
    {"C:\\a>b", 1},
    {"C:\\a?b", 1},
    {"C:\\a|b", 1},
    {"C:\\ok\\a?b\\ok", 1},
    {PathOfLength(259), 0},
    {PathOfLength(260), 1},
    {PathOfLength(261), 1},
    {PathOfLength(100000), 1},
};

TEST(PathForm, CheckOnlyJudgesTheFormAsTheTableSays)
{
    for (const FormCase& c : kForms) {
        std::string copy = c.path;
        EXPECT_EQ(c.code, CheckPath(copy.c_str(), 1))
            << "path \"" << c.path.substr(0, 80) << "\" of length " << c.path.size();
        EXPECT_EQ(c.path, copy) << "CheckPath changed the caller's string";
    }
    EXPECT_EQ(1, CheckPath(NULL, 1)) << "a null path";
}

TEST(PathForm, CheckOnlyTouchesNothing)
{
    ScratchFolder scratch;
    std::string missing = scratch / "one\\two";
    EXPECT_EQ(0, CheckPath(missing.c_str(), 1));
    EXPECT_FALSE(FolderExists(scratch / "one")) << "check-only mode created " << missing;
}

struct NameCase {
    const char* name;
    int valid;
};

const NameCase kNames[] = {
    {"a", 1},           {"Velmor32", 1},   {"My Folder", 1}, {"a.b.c", 1},
    {"a\tb", 1},        {"\x01", 1},       {"\xe4\xf6\xfc", 1}, {"-_~!#$%&'()", 1},
    {"", 0},            {" a", 0},         {"a ", 0},        {"\ta", 0},
    {"a\t", 0},         {".a", 0},         {"a.", 0},        {".", 0},
    {"..", 0},          {" ", 0},          {"a\"b", 0},      {"a*b", 0},
    {"a/b", 0},         {"a:b", 0},        {"a<b", 0},       {"a>b", 0},
    {"a?b", 0},         {"a\\b", 0},       {"a|b", 0},       {"|", 0},
};

TEST(PathComponent, AcceptsAndRefusesNamesAsTheTableSays)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(c.valid, IsValidPathComponent(c.name)) << "name \"" << c.name << "\"";
    EXPECT_EQ(0, IsValidPathComponent(NULL)) << "a null name";
}

const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
                                    "CONIN$", "CONOUT$"};

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = (char)toupper((unsigned char)c);
    return text;
}

// "cOn", "NuL": every other letter lowered.
std::string MixedCase(std::string text)
{
    for (size_t i = 1; i < text.size(); i += 2)
        text[i] = (char)tolower((unsigned char)text[i]);
    return text;
}

// Windows reads these as the device at any level, in any case, with any extension and
// with blanks before the extension; the walk must never create such a level.
TEST(PathComponent, RefusesEveryDeviceNameInAnyCaseWithAnyExtension)
{
    const char* const endings[] = {"", ".txt", ".log", " .txt", "  .a.b", "..x", ".tar.gz"};
    for (const char* device : kDeviceNames) {
        for (const std::string& name : {std::string(device), LowerCase(device), MixedCase(device)}) {
            for (const char* ending : endings) {
                const std::string level = name + ending;
                EXPECT_EQ(0, IsValidPathComponent(level.c_str())) << "name \"" << level << "\"";
                for (const std::string& path : {"C:\\" + level, "c:\\Apps\\" + level + "\\Velmor32",
                                                "D:\\a\\b\\" + level}) {
                    EXPECT_EQ(1, CheckPath(path.c_str(), 1)) << path;
                }
            }
        }
    }
}

// Windows counts the superscripts one, two and three (bytes B9, B2 and B3 in the
// Western code page) as the number of a COM or LPT device.
TEST(PathComponent, RefusesSuperscriptNumbersOfComAndLptInTheWesternCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the bytes are superscripts only in code page 1252, this is " << GetACP();
    for (const char* name : {"COM\xb9", "com\xb2", "Lpt\xb3", "LPT\xb9.log", "com\xb2 .txt"}) {
        EXPECT_EQ(0, IsValidPathComponent(name)) << "name \"" << name << "\"";
        const std::string path = std::string("C:\\") + name + "\\Velmor32";
        EXPECT_EQ(1, CheckPath(path.c_str(), 1)) << path;
    }
}

TEST(PathComponent, AcceptsNamesThatOnlyLookLikeDevices)
{
    const char* const names[] = {"CONSOLE", "con_", "acon", "NULL", "nul1", "AUXILIARY", "PRN2",
                                 "COM", "COM0", "COM10", "LPT", "LPT0", "LPT10", "COMA",
                                 "a.con", "x.nul.txt", "n ul", "con x.txt", "\xe7on", "Velmor32",
                                 "conin", "conin$x", "con$", "conout", "conin\x04", "COM\xb4", "LPT\xbc"};
    for (const char* name : names) {
        EXPECT_EQ(1, IsValidPathComponent(name)) << "name \"" << name << "\"";
        const std::string path = std::string("C:\\Apps\\") + name;
        EXPECT_EQ(0, CheckPath(path.c_str(), 1)) << path;
    }
}

// A drive letter that names no drive here.
std::string FreeDriveRoot()
{
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'D'; --letter) {
        if (!(drives & (1u << (letter - 'A'))))
            return std::string(1, letter) + ":\\";
    }
    return "";
}

TEST(CreateMode, CreatesThreeNewLevelsTopDown)
{
    ScratchFolder scratch;
    std::string path = scratch / "one\\two words\\thr.ee";
    SetLastError(0xdeadbeef);
    EXPECT_EQ(0, CheckPath(path.c_str(), 0)) << path << ", error " << GetLastError();
    EXPECT_TRUE(FolderExists(path)) << path << " was not created";
    // A second run finds every level there and agrees.
    EXPECT_EQ(0, CheckPath(path.c_str(), 0)) << path << " once it exists";
}

TEST(CreateMode, StopsAtALevelThatIsAFileAndKeepsTheLevelsAbove)
{
    ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryA((scratch / "up").c_str(), NULL)) << GetLastError();
    WriteWholeFile(scratch / "up\\file", "x");
    std::string path = scratch / "up\\file\\below\\deeper";
    EXPECT_EQ(2, CheckPath(path.c_str(), 0)) << path;
    EXPECT_TRUE(FolderExists(scratch / "up")) << "the level above the file went away";
    EXPECT_TRUE(FileExists(scratch / "up\\file")) << "the file that blocks the path went away";
    // A file at the last level is no folder either.
    EXPECT_EQ(2, CheckPath((scratch / "up\\file").c_str(), 0));
    EXPECT_TRUE(FileExists(scratch / "up\\file")) << "the file at the last level went away";
}

TEST(CreateMode, KeepsTheLevelsMadeBeforeOneThatCannotBeMade)
{
    ScratchFolder scratch;
    // The form allows control characters inside names; the file system does not.
    std::string path = scratch / "made\\also made\\bad\x01name\\never";
    SetLastError(0xdeadbeef);
    int code = CheckPath(path.c_str(), 0);
    if (FolderExists(scratch / "made\\also made\\bad\x01name"))
        GTEST_SKIP() << "this file system takes control characters in names";
    EXPECT_EQ(2, code) << path;
    EXPECT_TRUE(FolderExists(scratch / "made\\also made"))
        << "the levels made before the failing one were removed";
}

TEST(CreateMode, RefusesADriveThatDoesNotExist)
{
    std::string root = FreeDriveRoot();
    ASSERT_FALSE(root.empty()) << "no free drive letter";
    EXPECT_EQ(2, CheckPath(root.c_str(), 0)) << root;
    EXPECT_EQ(2, CheckPath((root + "Velmor32\\sub").c_str(), 0)) << root << "Velmor32\\sub";
    EXPECT_EQ(0, CheckPath(root.c_str(), 1)) << root << " in check-only mode";
}

class Validation : public ::testing::Test {
protected:
    void SetUp() override { g_hInstance = GetModuleHandleA(NULL); }
    const DWORD kStepMs = 10000;

    // Each path brings message 7 alone and result 1: no question before it, nothing after.
    template <typename Paths> void ExpectRefusedAtOnce(const Paths& paths)
    {
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            AnsweredRun call =
                CallAnswered({"ok"}, kStepMs, [&] { return ValidateDestination(path.c_str()); });
            EXPECT_EQ(1, call.result) << call.Describe();
            ASSERT_EQ(1u, call.seen.size()) << call.Describe();
            EXPECT_EQ(LoadedBox(IDS_FOLDER_INVALID, path), call.seen[0]);
            EXPECT_TRUE(call.dismissed.empty()) << call.Describe();
        }
    }
};

// A box as the robot records it, also for a path too long to be shown whole.
std::string ShownBox(UINT textId, const std::string& path)
{
    char format[MAX_PATH];
    char text[MAX_PATH];
    LoadStringA(g_hInstance, textId, format, sizeof format);
    FormatPathMessage(text, sizeof text, format, path.c_str());
    return BoxRecord(text);
}

// Folders nested under the scratch folder down to exactly length characters.
std::string MakeFolderOfLength(const ScratchFolder& scratch, size_t length)
{
    std::string path = scratch.Path();
    while (path.size() < length) {
        size_t room = length - path.size() - 1;
        path += "\\" + Repeat('d', room > 40 && room - 40 > 1 ? 40 : room);
        if (!CreateDirectoryA(path.c_str(), NULL))
            ADD_FAILURE() << path << ": " << GetLastError();
    }
    EXPECT_EQ(length, path.size());
    return path;
}

TEST_F(Validation, AcceptsWhatExistsWithoutAnyMessage)
{
    ScratchFolder scratch;
    const std::string longest = MakeFolderOfLength(scratch, 247);  // the most CreateDirectory makes
    const std::string existing[] = {scratch.Path(), "C:\\", "c:\\", longest};
    for (const std::string& path : existing) {
        // One box would be dismissed and end the robot; none lets it time out.
        AnsweredRun call =
            CallAnswered({"dismiss"}, 1500, [&] { return ValidateDestination(path.c_str()); });
        EXPECT_EQ(0, call.result) << path << ": " << call.Describe();
        EXPECT_TRUE(call.seen.empty() && call.dismissed.empty())
            << "expected no message for " << path << ": " << call.Describe();
    }
}

// A file is no folder: the install would fail on it with a message that blames the
// disk and leave an entry in the list of installed programs. Refused at once, as a
// folder that cannot be made, and the file stays as it was.
TEST_F(Validation, RefusesAFileAsTheFolderWithoutAQuestion)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "Velmor32", "x");
    // 259 characters: nested folders, then a file name to fill it up exactly.
    std::string longPath = MakeFolderOfLength(scratch, 259 - 60) + "\\";
    longPath += Repeat('f', 259 - longPath.size());
    WriteWholeFile(longPath, "x");
    ASSERT_TRUE(FileExists(longPath)) << longPath;
    // The longest name of the package, and none: a path of 259 characters has no room for one.
    const std::pair<std::string, int> files[] = {{scratch / "Velmor32", 11}, {longPath, 0}};
    for (const auto& file : files) {
        const std::string& path = file.first;
        SCOPED_TRACE(path);
        AnsweredRun call =
            CallAnswered({"ok"}, kStepMs, [&] { return ValidateDestination(path.c_str(), file.second); });
        EXPECT_EQ(2, call.result) << call.Describe();
        ASSERT_EQ(1u, call.seen.size()) << call.Describe();
        EXPECT_EQ(ShownBox(IDS_FOLDER_NOT_CREATED, path), call.seen[0]);
        EXPECT_TRUE(call.dismissed.empty()) << call.Describe();
        EXPECT_EQ("x", ReadWholeFile(path));
    }
}

// Every installed file's path, the folder, a backslash and its name, must fit a
// path: a longer one is cut, or crashes the Setup API's extraction. With 11 as the
// longest name, 247 characters are the most a folder may have.
TEST_F(Validation, RefusesAFolderWithoutRoomForTheLongestFileName)
{
    ScratchFolder scratch;
    const std::string existing = MakeFolderOfLength(scratch, 247);
    struct Row {
        std::string path;
        int longestFileName;
        int result;  // with message 7 for 1, message 6 answered No for -1, no message for 0
    };
    const Row rows[] = {
        {existing, 11, 0},
        {existing, 12, 1},
        {existing.substr(0, 246) + "e", 11, -1},
        {existing.substr(0, 246) + "e", 12, 1},
        {existing + "\\new", 0, -1},
        {scratch / "Velmor32", 258 - static_cast<int>((scratch / "Velmor32").size()), -1},
        {scratch / "Velmor32", 259 - static_cast<int>((scratch / "Velmor32").size()), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " for a name of " + std::to_string(row.longestFileName));
        AnsweredRun call = CallAnswered({row.result == 0 ? "dismiss" : row.result == 1 ? "ok" : "no"},
                                         row.result == 0 ? 1500 : kStepMs,
                                         [&] { return ValidateDestination(row.path.c_str(), row.longestFileName); });
        EXPECT_EQ(row.result, call.result) << call.Describe();
        EXPECT_TRUE(call.dismissed.empty()) << call.Describe();
        if (row.result == 0) {
            EXPECT_TRUE(call.seen.empty()) << call.Describe();
            continue;
        }
        ASSERT_EQ(1u, call.seen.size()) << call.Describe();
        EXPECT_EQ(ShownBox(row.result == 1 ? IDS_FOLDER_INVALID : IDS_FOLDER_MISSING, row.path), call.seen[0]);
        EXPECT_FALSE(FolderExists(existing.substr(0, 246) + "e")) << "a folder too long was made";
    }
}

TEST_F(Validation, AsksAndCreatesAMissingFolderOnYes)
{
    ScratchFolder scratch;
    std::string path = scratch / "new\\Velmor32";
    AnsweredRun call =
        CallAnswered({"yes"}, kStepMs, [&] { return ValidateDestination(path.c_str()); });
    EXPECT_EQ(0, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    ASSERT_EQ(1u, call.seen.size()) << call.Describe();
    EXPECT_EQ(LoadedBox(IDS_FOLDER_MISSING, path), call.seen[0]);
    EXPECT_TRUE(call.dismissed.empty()) << call.Describe();
    EXPECT_TRUE(FolderExists(path)) << path << " was not created";
}

TEST_F(Validation, CreatesNothingOnNo)
{
    ScratchFolder scratch;
    std::string path = scratch / "new\\Velmor32";
    AnsweredRun call =
        CallAnswered({"no"}, kStepMs, [&] { return ValidateDestination(path.c_str()); });
    EXPECT_EQ(-1, call.result) << call.Describe();
    ASSERT_EQ(1u, call.seen.size()) << call.Describe();
    EXPECT_EQ(LoadedBox(IDS_FOLDER_MISSING, path), call.seen[0]);
    EXPECT_TRUE(call.dismissed.empty()) << "expected no message after No: " << call.Describe();
    EXPECT_FALSE(FolderExists(scratch / "new")) << "a level was created although the answer was No";
}

TEST_F(Validation, RefusesAMalformedPathBeforeAnyQuestion)
{
    ScratchFolder scratch;
    const std::string malformed[] = {"", "C:", scratch / "a\\", scratch / "a\\\\b",
                                     scratch / "a|b", "\\\\server\\share"};
    ExpectRefusedAtOnce(malformed);
    EXPECT_FALSE(FolderExists(scratch / "a")) << "a malformed path had a level created";
}

// Typed as the whole path or as one level of it, a device name is refused at once:
// no question and no level made, so the install can never reach the device.
TEST_F(Validation, RefusesADeviceNameBeforeAnyQuestion)
{
    ScratchFolder scratch;
    std::vector<std::string> typed = {"C:\\nul", "c:\\LPT9.log", "C:\\con\\Velmor32",
                                      scratch / "new\\Nul .txt\\Velmor32"};
    for (const char* device : kDeviceNames)
        typed.push_back(scratch / (std::string("made\\") + MixedCase(device)));
    ExpectRefusedAtOnce(typed);
    EXPECT_FALSE(FolderExists(scratch / "new")) << "a level above a device name was made";
    EXPECT_FALSE(FolderExists(scratch / "made")) << "a level above a device name was made";
}

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    EXPECT_TRUE(length > 0 && length < sizeof folder) << GetLastError();
    return folder;
}

// Installed there, the files would mix with the system's, and the removal would
// delete its list's names from them. C:\Windows Link and C:\Programs Link lead to
// the two folders (system-links.sh).
TEST_F(Validation, RefusesTheWindowsFolderAndProgramFilesItselfInAnySpelling)
{
    const std::string windows = WindowsFolder();
    std::vector<std::string> typed = {windows,
                                      UpperCase(windows),
                                      windows + "\\system32",
                                      windows + "\\Velmora New",
                                      UnixDriveSpelling(windows),
                                      UnixDriveSpelling(windows) + "\\Velmora",
                                      "C:\\Windows Link",
                                      "c:\\windows link\\Velmora New",
                                      "C:\\Programs Link"};
    for (const std::string& programFiles : ProgramFilesFolders()) {
        typed.push_back(programFiles);
        typed.push_back(LowerCase(programFiles));
        typed.push_back(UnixDriveSpelling(programFiles));
    }
    // Well-formed, and existing but for a last level named Velmora: only
    // where the folder is, not its spelling, can refuse it.
    for (const std::string& path : typed) {
        EXPECT_EQ(PATH_OK, CheckPath(path.c_str(), 1)) << path;
        EXPECT_TRUE(FolderExists(path) || path.find("Velmora") != std::string::npos) << path;
    }
    ExpectRefusedAtOnce(typed);
    EXPECT_FALSE(FolderExists(windows + "\\Velmora New")) << "a level inside the Windows folder was made";
}

// Beside those folders and inside Program Files is where installations belong.
TEST_F(Validation, AcceptsAFolderInsideProgramFilesInAnySpelling)
{
    std::vector<std::string> spellings;
    for (const std::string& programFiles : ProgramFilesFolders()) {
        const std::string inside = programFiles + "\\Velmora Validation";
        ASSERT_TRUE(CreateDirectoryA(inside.c_str(), NULL)) << inside << ": " << GetLastError();
        spellings.push_back(inside);
        spellings.push_back(UnixDriveSpelling(inside));
    }
    spellings.push_back("C:\\Programs Link\\Velmora Validation");
    for (const std::string& path : spellings) {
        AnsweredRun call = CallAnswered({"dismiss"}, 1500, [&] { return ValidateDestination(path.c_str()); });
        EXPECT_EQ(0, call.result) << path << ": " << call.Describe();
        EXPECT_TRUE(call.seen.empty() && call.dismissed.empty()) << path << ": " << call.Describe();
    }
    for (const std::string& programFiles : ProgramFilesFolders())
        RemoveDirectoryA((programFiles + "\\Velmora Validation").c_str());
}

TEST_F(Validation, ReportsALevelThatCannotBeMadeAfterYes)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "file", "x");
    const std::string blocked[] = {scratch / "file\\below", FreeDriveRoot() + "Velmor32",
                                   FreeDriveRoot()};
    for (const std::string& path : blocked) {
        AnsweredRun call = CallAnswered({"yes", "ok"}, kStepMs,
                                         [&] { return ValidateDestination(path.c_str()); });
        EXPECT_EQ(2, call.result) << path << ": " << call.Describe();
        ASSERT_EQ(2u, call.seen.size()) << path << ": " << call.Describe();
        EXPECT_EQ(LoadedBox(IDS_FOLDER_MISSING, path), call.seen[0]);
        EXPECT_EQ(LoadedBox(IDS_FOLDER_NOT_CREATED, path), call.seen[1]);
        EXPECT_TRUE(call.dismissed.empty()) << path << ": " << call.Describe();
    }
}

}  // namespace
