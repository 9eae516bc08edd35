// The longest name that a package INF copies, read as the Setup API reads the INF:
// sections and keys in any case, quoted and doubled signs, comments, several lists.
#include "package/installed_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/environment.h"

namespace {

// One row of the table: a label for failure messages, the INF text, and the length of the longest
// copied name that is expected.
struct InfCase {
    const char* name;
    std::string inf;
    int longest;
};

// A Version section that every non-empty case starts with, so the INF has a signature.
const std::string kHead = "[Version]\r\nSignature=\"$CHICAGO$\"\r\n";

// Worked examples: in the quoted case "Read Me.TXT" (11) beats "100% done" (9) and a "q" b (7);
// short.txt gives 9 because the source name after the comma is ignored; the @ entry
// single-file-name.dat (20) beats bbbbbbbbbbbb.txt (16); second-part.txt (15) counts while the
// longer name in [Other] does not.
const InfCase kCases[] = {
    {"one list", kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[L]\r\nvelmora.exe\r\nInstall.inf\r\nuninst.exe\r\n", 11},
    {"names and keys in any case", kHead + "[defaultinstall]\r\ncopyfiles = l\r\n[L]\r\nvelmora-handbook.txt\r\n", 20},
    {"quoted, with doubled quotes and percent signs",
     kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[L]\r\n\"Read Me.TXT\"\r\n\"100%% done\"\r\n\"a \"\"q\"\" b\"\r\n", 11},
    {"blanks around a name and a comment after it", kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[L]\r\n  abc.txt  ; a comment that is long\r\n", 7},
    {"a target name with a source name after it", kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[L]\r\nshort.txt,a-much-longer-source.txt\r\n", 9},
    {"two lists on one line and a single file",
     kHead + "[DefaultInstall]\r\nCopyFiles=A, B,@single-file-name.dat\r\n[A]\r\na.txt\r\n[B]\r\nbbbbbbbbbbbb.txt\r\n", 20},
    {"a list in two sections of the same name",
     kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[L]\r\na.txt\r\n[Other]\r\nnot-copied-and-long.txt\r\n[L]\r\nsecond-part.txt\r\n", 15},
    {"the uninstall's lists do not count",
     kHead + "[DefaultInstall]\r\nCopyFiles=L\r\n[DefaultUninstall]\r\nDelFiles=M\r\n[L]\r\nab\r\n[M]\r\nremoved-only.txt\r\n", 2},
    {"lines ended by LF alone, last line without an end", kHead + "[DefaultInstall]\nCopyFiles=L\n[L]\nx.txt\nlast-name", 9},
    {"a key that only begins like CopyFiles", kHead + "[DefaultInstall]\r\nCopyFilesNot=L\r\n[L]\r\nname.txt\r\n", 0},
    {"a list that is not there", kHead + "[DefaultInstall]\r\nCopyFiles=Missing\r\n", 0},
    {"no install section", kHead + "[L]\r\nname.txt\r\n", 0},
    {"an unclosed section header", kHead + "[DefaultInstall\r\nCopyFiles=L\r\n[L]\r\nname.txt\r\n", 0},
    {"empty", "", 0},
};

TEST(LongestCopiedName, ReadsTheInfAsTheTableSays)
{
    // Each case reads only the DefaultInstall section and the lists it names. Any input that names
    // no copied file gives 0.
    for (const InfCase& c : kCases)
        EXPECT_EQ(c.longest, LongestCopiedName(c.inf.c_str(), "DefaultInstall")) << c.name;
}

TEST(LongestInstalledName, ReadsThePackageFilesOwnInf)
{
    // The sample's longest names: velmora.exe, license.txt, Install.inf.
    EXPECT_EQ(11, LongestInstalledName(ArtefactPath("VELMORA_PACKAGE").c_str()));
    // The image alone carries no INF, so no name is found and the result is 0 rather than an
    // error.
    EXPECT_EQ(0, LongestInstalledName(ArtefactPath("VELMORA_IMAGE").c_str())) << "a file with no INF after the image";
    // A path that does not exist also gives 0.
    EXPECT_EQ(0, LongestInstalledName("C:\\no such package.exe"));
}

}  // namespace
