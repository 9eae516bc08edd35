// The packager and the program's folder check read one list of device names: a
// name that one of them refuses as a device and the other takes would install a
// file the program cannot reach, or a folder the packager never meant. Each line of
// the file that device_name_verdicts.py wrote holds a name and the packager's
// verdict on it; the folder check must give the same one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "folderdialog/validate.h"
#include "tests/support/environment.h"

namespace {

struct Verdicts {
    int names = 0;
    int refused = 0;
};

TEST(DeviceNames, ThePackagerAndTheFolderCheckRefuseTheSameNames)
{
    const std::string file = ArtefactPath("VELMORA_DEVICE_VERDICTS");
    std::ifstream lines(file);
    ASSERT_TRUE(lines.good()) << "cannot read " << file;
    Verdicts verdicts;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(std::string::npos, tab) << "no verdict in line \"" << line << "\" of " << file;
        const std::string name = line.substr(0, tab);
        const bool packagerRefuses = line.substr(tab + 1) == "1";
        const bool checkRefusesName = !IsValidPathComponent(name.c_str());
        const std::string path = "C:\\Apps\\" + name + "\\Velmor32";
        const bool checkRefusesPath = CheckPath(path.c_str(), 1) != PATH_OK;
        EXPECT_EQ(packagerRefuses, checkRefusesName)
            << "\"" << name << "\": the packager " << (packagerRefuses ? "refuses" : "carries")
            << " it, the folder check " << (checkRefusesName ? "refuses" : "accepts") << " it";
        EXPECT_EQ(checkRefusesName, checkRefusesPath) << "as a level of " << path;
        ++verdicts.names;
        verdicts.refused += packagerRefuses;
    }
    // Four spellings of each name alone and with four extensions: a file that lost
    // its lines would otherwise agree on nothing at all.
    const int kDevices = 6 + 2 * 9;
    EXPECT_GE(verdicts.refused, kDevices * 4 * 5) << "lines in " << file;
    EXPECT_GT(verdicts.names, verdicts.refused) << "no name beside the devices in " << file;
}

}  // namespace
