/*
 * Checks how ParseCommandLine sorts a raw command line into a start mode, switches, a log path, a
 * folder and second-stage arguments, and how TakePackagePath takes the program's own path from the
 * same line. Each table row is parsed into a fresh CommandLine, and every expectation streams the
 * input line so that a failing row names itself. Paths too long for a MAX_PATH buffer must come
 * back empty rather than cut. Buffers larger than the limit are pre-filled with 'X' to catch any
 * write past MAX_PATH.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>

// One row: the raw line, the mode the parser must choose for it, and the path TakePackagePath must
// give back.
struct PackagePathCase {
    const char* commandLine;
    StartMode mode;
    const char* packagePath;
};

// Trailing whitespace is dropped, and quotes are taken off even when the closing one is missing. A
// quote inside an unquoted path stays. "uninst.exe" anywhere in the name, in lower case, selects
// relocation, while "UNINST.EXE" does not. A leading space gives an unknown form, but the path is
// still taken. For a second-stage line, only the first token is the package path.
static const PackagePathCase kPackagePaths[] = {
    {"C:\\dl\\VelmoraSetup.exe", START_INSTALL, "C:\\dl\\VelmoraSetup.exe"},
    {"C:\\dl\\VelmoraSetup.exe   ", START_INSTALL, "C:\\dl\\VelmoraSetup.exe"},
    {"\"C:\\My Files\\setup.exe\"", START_INSTALL, "C:\\My Files\\setup.exe"},
    {"\"C:\\My Files\\setup.exe\"  ", START_INSTALL, "C:\\My Files\\setup.exe"},
    {"\"C:\\My Files\\setup.exe", START_INSTALL, "C:\\My Files\\setup.exe"},
    {"   ", START_INSTALL, ""},
    {"\"\"", START_INSTALL, ""},
    {"C:\\a\"b\\setup.exe", START_INSTALL, "C:\\a\"b\\setup.exe"},
    // The program's name ends at a tab; the package path's token does not.
    {"C:\\tab\there\\setup.exe", START_UNKNOWN_FORM, "C:\\tab\there\\setup.exe"},
    {"C:\\PROGRA~1\\Velmor32\\uninst.exe", START_RELOCATION, "C:\\PROGRA~1\\Velmor32\\uninst.exe"},
    {"C:\\dl\\myuninst.exe.bak", START_RELOCATION, "C:\\dl\\myuninst.exe.bak"},
    {"C:\\uninst.exe.d\\setup.exe", START_RELOCATION, "C:\\uninst.exe.d\\setup.exe"},
    {"C:\\PROGRA~1\\Velmor32\\UNINST.EXE", START_INSTALL, "C:\\PROGRA~1\\Velmor32\\UNINST.EXE"},
    {"C:\\Temp\\Del1A.tmp 72 \"C:\\V\\uninst.exe\"", START_SECOND_STAGE, "C:\\Temp\\Del1A.tmp"},
    {" C:\\dl\\setup.exe", START_UNKNOWN_FORM, "C:\\dl\\setup.exe"},
};

// TakePackagePath returns 1 here for every row, since every path fits in MAX_PATH.
TEST(CommandLine, ChoosesModeAndPackagePathAsTheTableSays)
{
    for (const PackagePathCase& c : kPackagePaths) {
        CommandLine parsed;
        ParseCommandLine(c.commandLine, &parsed);
        EXPECT_EQ(c.mode, parsed.mode) << c.commandLine;
        char packagePath[MAX_PATH];
        EXPECT_EQ(1, TakePackagePath(c.commandLine, packagePath, sizeof packagePath))
            << c.commandLine;
        EXPECT_STREQ(c.packagePath, packagePath) << c.commandLine;
    }
}

// One row for switches: logPath is "" when no /LOG= is given, and folder is nullptr when no /D= is
// given.
struct SwitchCase {
    const char* commandLine;
    StartMode mode;
    int silent;
    const char* logPath;
    const char* folder;  // nullptr: no "/D="
};

// Switches match in any case and may be separated by spaces or tabs. /D= swallows the rest of the
// line, trimmed of trailing spaces and unquoted, so it must come last: "/D=C:\x /S" keeps "/S" in
// the folder and leaves silent 0. /D= without /S, a repeated or unknown switch, and an empty /LOG=
// all give an unknown form. In those cases the fields parsed before the fault still show, as with
// silent 1 or logPath "a". The uninstaller accepts /S and /LOG= but not /D=.
static const SwitchCase kSwitches[] = {
    {"setup.exe /S", START_INSTALL, 1, "", nullptr},
    {"setup.exe /s", START_INSTALL, 1, "", nullptr},
    {"setup.exe\t/S\t", START_INSTALL, 1, "", nullptr},
    {"setup.exe /S /D=C:\\Apps\\Velmora", START_INSTALL, 1, "", "C:\\Apps\\Velmora"},
    {"setup.exe /s /d=C:\\My Apps\\Velmora  ", START_INSTALL, 1, "", "C:\\My Apps\\Velmora"},
    {"setup.exe /S /D=\"C:\\My Apps\\Velmora\"", START_INSTALL, 1, "", "C:\\My Apps\\Velmora"},
    {"setup.exe /S /D=\"C:\\My Apps\\Velmora\" ", START_INSTALL, 1, "", "C:\\My Apps\\Velmora"},
    {"setup.exe /S /D=C:\\a /LOG=b", START_INSTALL, 1, "", "C:\\a /LOG=b"},
    {"setup.exe /S /D=", START_INSTALL, 1, "", ""},
    {"setup.exe /LOG=C:\\l.txt /S", START_INSTALL, 1, "C:\\l.txt", nullptr},
    {"setup.exe /log=\"C:\\my logs\\l.txt\" /s /D=C:\\x", START_INSTALL, 1, "C:\\my logs\\l.txt", "C:\\x"},
    {"setup.exe /LOG=C:\\l.txt", START_INSTALL, 0, "C:\\l.txt", nullptr},
    // A folder or log named "uninst.exe" is no uninstaller.
    {"C:\\dl\\setup.exe /S /D=C:\\V\\uninst.exe", START_INSTALL, 1, "", "C:\\V\\uninst.exe"},
    {"C:\\dl\\setup.exe /LOG=C:\\uninst.exe.log", START_INSTALL, 0, "C:\\uninst.exe.log", nullptr},
    {"\"C:\\V\\uninst.exe\" /S", START_RELOCATION, 1, "", nullptr},
    {"\"C:\\V\\uninst.exe\" /S /LOG=C:\\r.log", START_RELOCATION, 1, "C:\\r.log", nullptr},
    {"\"C:\\V\\uninst.exe\" /S /D=C:\\x", START_UNKNOWN_FORM, 1, "", "C:\\x"},
    {"setup.exe /D=C:\\x", START_UNKNOWN_FORM, 0, "", "C:\\x"},
    {"setup.exe /D=C:\\x /S", START_UNKNOWN_FORM, 0, "", "C:\\x /S"},
    {"setup.exe /S /S", START_UNKNOWN_FORM, 1, "", nullptr},
    {"setup.exe /quiet", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /VERYSILENT", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /SILENT", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /?", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe -S", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe S", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /LOG=", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /LOG", START_UNKNOWN_FORM, 0, "", nullptr},
    {"setup.exe /LOG=a /LOG=b", START_UNKNOWN_FORM, 0, "a", nullptr},
    {"setup.exe /S /Q", START_UNKNOWN_FORM, 1, "", nullptr},
};

TEST(CommandLine, SwitchesAsTheTableSays)
{
    for (const SwitchCase& c : kSwitches) {
        CommandLine parsed;
        ParseCommandLine(c.commandLine, &parsed);
        EXPECT_EQ(c.mode, parsed.mode) << c.commandLine;
        EXPECT_EQ(c.silent, parsed.silent) << c.commandLine;
        EXPECT_STREQ(c.logPath, parsed.logPath) << c.commandLine;
        // folderGiven tells "/D=" with an empty value (folder "") apart from no /D= at all.
        EXPECT_EQ(c.folder != nullptr, parsed.folderGiven != 0) << c.commandLine;
        EXPECT_STREQ(c.folder ? c.folder : "", parsed.folder) << c.commandLine;
    }
}

// A path of 259 characters plus its terminator fills the 260-byte MAX_PATH field and is kept
// whole. At 260 or more, the field stays empty. A dropped folder still counts as given and leaves
// the mode at install, whereas a dropped log makes the form unknown.
TEST(CommandLine, AFolderOrLogThatDoesNotFitIsNeverCut)
{
    for (size_t length : {258u, 259u, 260u, 1000u}) {
        // "C:\\" is three characters, so the whole path is exactly length characters long.
        const std::string path = "C:\\" + std::string(length - 3, 'f');
        bool fits = length < MAX_PATH;
        CommandLine parsed;
        ParseCommandLine(("setup.exe /S /D=" + path).c_str(), &parsed);
        EXPECT_EQ(START_INSTALL, parsed.mode) << length;
        EXPECT_EQ(1, parsed.folderGiven) << length;
        EXPECT_EQ(fits ? path : std::string(), std::string(parsed.folder)) << length;

        // The same CommandLine is parsed into a second time; only its mode and logPath are checked
        // after this.
        ParseCommandLine(("setup.exe /S /LOG=" + path).c_str(), &parsed);
        EXPECT_EQ(fits ? START_INSTALL : START_UNKNOWN_FORM, parsed.mode) << length;
        EXPECT_EQ(fits ? path : std::string(), std::string(parsed.logPath)) << length;
    }
}

// In each of three forms (bare, quoted with a trailing space, or followed by an argument), a path
// of up to 259 characters is returned with 1. A longer one returns 0 and an empty string.
TEST(CommandLine, PackagePathThatDoesNotFitIsEmptyNeverCut)
{
    for (size_t length : {258u, 259u, 260u, 261u, 1000u}) {
        std::string path = "C:\\" + std::string(length - 3, 'a');
        for (const std::string& line : {path, "\"" + path + "\" ", path + " x"}) {
            char packagePath[MAX_PATH + 8];
            memset(packagePath, 'X', sizeof packagePath);
            // The limit passed is MAX_PATH, not sizeof packagePath, so the eight extra 'X' bytes
            // act as a guard for the check below.
            int fits = TakePackagePath(line.c_str(), packagePath, MAX_PATH);
            EXPECT_EQ(length <= 259 ? 1 : 0, fits) << length;
            EXPECT_EQ(length <= 259 ? path : std::string(), std::string(packagePath)) << length;
            EXPECT_EQ('X', packagePath[MAX_PATH]) << "written past the buffer at " << length;
        }
    }
}

// The mark sits at about character 405 of the quoted name, beyond MAX_PATH, and must still be
// found.
TEST(CommandLine, MarkIsFoundAnywhereInALongProgramName)
{
    std::string line = "\"C:\\" + std::string(400, 'v') + "\\uninst.exe\" /S";
    CommandLine parsed;
    ParseCommandLine(line.c_str(), &parsed);
    EXPECT_EQ(START_RELOCATION, parsed.mode);
}

// The arguments after the program's name, the mode they give, the handle value read from them, and
// the uninstaller's folder.
struct SecondStageCase {
    std::string arguments;
    StartMode mode;
    INT_PTR handle;
    const char* folder;
};

TEST(CommandLine, TheSecondStageIsOnlyAHandleAndAQuotedPath)
{
    // The arguments must be exactly a decimal handle followed by one quoted path, with only
    // whitespace after it. The handle may carry a minus sign but not a plus, must be nonzero, and
    // must fit in a signed 32-bit int: 2147483647 is accepted, 2147483648 is not. The folder is
    // the path without its last component, and a path with no backslash is kept whole. The quoted
    // path may be 259 characters (3 + 256) but not 260. Rejected forms give handle 0 and an empty
    // folder.
    const SecondStageCase cases[] = {
        {"72 \"C:\\PROGRA~1\\Velmor32\\uninst.exe\"", START_SECOND_STAGE, 72, "C:\\PROGRA~1\\Velmor32"},
        {"72 \"C:\\My Apps\\uninst.exe\"  ", START_SECOND_STAGE, 72, "C:\\My Apps"},
        {"72\t\"C:\\V\\uninst.exe\"", START_SECOND_STAGE, 72, "C:\\V"},
        {"-4 \"C:\\V\\uninst.exe\"", START_SECOND_STAGE, -4, "C:\\V"},
        {"2147483647 \"C:\\V\\uninst.exe\"", START_SECOND_STAGE, 2147483647, "C:\\V"},
        {"72 \"uninst.exe\"", START_SECOND_STAGE, 72, "uninst.exe"},
        {"72 \"C:\\uninst.exe\"", START_SECOND_STAGE, 72, "C:"},
        {"72 \"C:\\" + std::string(256, 'p') + "\"", START_SECOND_STAGE, 72, "C:"},
        {"72 \"C:\\" + std::string(257, 'p') + "\"", START_UNKNOWN_FORM, 0, ""},
        {"C:\\Downloads\\dropped.txt", START_UNKNOWN_FORM, 0, ""},
        {"72", START_UNKNOWN_FORM, 0, ""},
        {"72 C:\\V\\uninst.exe", START_UNKNOWN_FORM, 0, ""},
        {"72 \"C:\\V\\uninst.exe", START_UNKNOWN_FORM, 0, ""},
        {"72 \"\"", START_UNKNOWN_FORM, 0, ""},
        {"72 \"C:\\V\\uninst.exe\" extra", START_UNKNOWN_FORM, 0, ""},
        {"72 \"C:\\V\\uninst.exe\" /S", START_UNKNOWN_FORM, 0, ""},
        {"/S 72 \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"72abc \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"+72 \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"abc \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"0 \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"- \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"2147483648 \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"99999999999 \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
        {"\"\" \"C:\\V\\uninst.exe\"", START_UNKNOWN_FORM, 0, ""},
    };
    for (const SecondStageCase& c : cases) {
        // The program's name is quoted and contains a space, so the arguments begin only after its
        // closing quote.
        const std::string line = "\"C:\\Temp dir\\Del1A.tmp\" " + c.arguments;
        CommandLine parsed;
        ParseCommandLine(line.c_str(), &parsed);
        EXPECT_EQ(c.mode, parsed.mode) << c.arguments;
        // The handle is compared as the same integer that was written on the line.
        EXPECT_EQ(c.handle, (INT_PTR)parsed.uninstaller) << c.arguments;
        EXPECT_STREQ(c.folder, parsed.uninstallFolder) << c.arguments;
    }
}
