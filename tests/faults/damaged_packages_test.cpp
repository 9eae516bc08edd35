// Package files cut or damaged, split by the intact program.
#include <gtest/gtest.h>

#include <functional>

#include "package/layout.h"
#include "tests/faults/faults.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/support/installed_package.h"
#include "tests/support/process.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

namespace {

const DWORD kImageSize = PACKAGE_IMAGE_SIZE;
const DWORD kPieceEnd = PACKAGE_CABINET_OFFSET;

struct DamagedPackage {
    const char* name;
    std::function<std::string(const std::string&)> damage;
};

std::string CutAt(const std::string& package, size_t length) { return package.substr(0, length); }

// Bytes in the middle of the cabinet's compressed data, past its headers.
std::string FlipCabinetBytes(const std::string& package)
{
    std::string damaged = package;
    size_t cabinetSize = package.size() - kPieceEnd;
    for (size_t offset = kPieceEnd + cabinetSize / 2; offset < kPieceEnd + cabinetSize / 2 + 64; ++offset)
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0xA5);
    return damaged;
}

const std::vector<std::string>& CabinetFiles()
{
    static const std::vector<std::string> names = {"velmora.exe", "readme.txt", "license.txt"};
    return names;
}

std::string AppFile(const std::string& name) { return ReadWholeFile(ArtefactPath("VELMORA_APP_FILES") + "\\" + name); }

// The two files that come from the working folder, not the cabinet.
void ExpectPlainFilesWhole(const ScratchFolder& destination)
{
    EXPECT_TRUE(ReadWholeFile(destination / "uninst.exe") == ReadWholeFile(ArtefactPath("VELMORA_IMAGE")))
        << "uninst.exe is missing or not the program's image";
    EXPECT_TRUE(ReadWholeFile(destination / "Install.inf") == ReadWholeFile(ArtefactPath("VELMORA_INF")))
        << "Install.inf is missing or not the package INF";
}

}  // namespace

class DamagedPackages : public Faults {
protected:
    // Writes the damaged package into a scratch folder and has the intact program
    // split it: the damaged file is only named by the command line's first word, so
    // that a cut too short to run as a program still reaches the split.
    AnsweredRun InstallDamaged(const DamagedPackage& row, const std::string& destination,
                              const std::vector<std::string>& steps)
    {
        std::string bytes = row.damage(ReadWholeFile(ArtefactPath("VELMORA_PACKAGE")));
        std::string package = m_downloads / "VelmoraSetup.exe";
        WriteWholeFile(package, bytes);
        EXPECT_EQ(bytes.size(), ReadWholeFile(package).size()) << "the damaged package was not written";
        std::vector<std::string> all = {"yes", "type=" + destination, "browse-ok"};
        all.insert(all.end(), steps.begin(), steps.end());
        m_program = ArtefactPath("VELMORA_PACKAGE");
        return RunPackage(all, Quoted(package), m_program.c_str(), NULL, kWatched);
    }
    ScratchFolder m_downloads;
    std::string m_program;
};

TEST_F(DamagedPackages, APackageCutBeforeItsCabinetFailsAtTheCopyAndLeavesNothing)
{
    const DamagedPackage rows[] = {
        {"shorter than the image", [](const std::string& p) { return CutAt(p, 1000); }},
        {"the image alone", [](const std::string& p) { return CutAt(p, kImageSize); }},
        {"cut inside the INF", [](const std::string& p) { return CutAt(p, kImageSize + 1000); }},
        {"one byte short of the INF's end", [](const std::string& p) { return CutAt(p, kPieceEnd - 1); }},
    };
    for (const DamagedPackage& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder destination;
        AnsweredRun run = InstallDamaged(row, destination.Path(), {"ok", "wait-gone"});
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(1603u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_COPY_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectNotInstalled(destination.Path());
        ExpectNoWorkFolderLeft();
    }
}


// The split succeeds whenever the image and the INF are whole; what the cabinet
// holds is the Setup API's to judge. Wine asks for no medium and reports no copy
// error to the user: its default handling skips the missing cabinet and every file
// it cannot extract (Windows prompts for the medium or shows its copy-error dialog
// first). The program sees the skipped files, takes back what the copy wrote (the
// plain files, and with a cut cabinet the files whose folders lie before the cut,
// whole or empty) and reports message 4: nothing is changed.
TEST_F(DamagedPackages, ACabinetMissingOrCutEndsInTheFailureMessageAndChangesNothing)
{
    const DamagedPackage rows[] = {
        {"no cabinet at all", [](const std::string& p) { return CutAt(p, kPieceEnd); }},
        {"cut inside the cabinet", [](const std::string& p) { return CutAt(p, kPieceEnd + (p.size() - kPieceEnd) / 2); }},
    };
    for (const DamagedPackage& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder destination;
        const MachineState before = ReadMachineState(destination.Path());
        AnsweredRun run = InstallDamaged(row, destination.Path(), {"ok", "wait-gone"});
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        EXPECT_EQ(1603u, run.exitCode);
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << "expected Wine to ask nothing; " << run.Describe();
        ExpectUnchanged(before, destination.Path());
        ExpectNoWorkFolderLeft();
        ForgetInstallation();
    }
}

// A cabinet that lacks a file of the INF's list, as a damaged or hand-built package
// may: neither Wine notifies anything that counts as a file given up, and the
// Setup API reports success. The program looks at what this run wrote, takes back
// what did come and reports message 4, as for every other incomplete installation,
// also where an earlier installation left a file of that name, which keeps its
// old text.
TEST_F(DamagedPackages, AFileMissingFromTheCabinetEndsInTheFailureMessageAndChangesNothing)
{
    DamagedPackage withoutReadme = {"cabinet without readme.txt", [](const std::string&) {
                                        return ReadWholeFile(ArtefactPath("VELMORA_PACKAGE_WITHOUT_README"));
                                    }};
    for (bool earlierInstallation : {false, true}) {
        SCOPED_TRACE(earlierInstallation ? "over an earlier installation's readme.txt" : "into a new folder");
        ScratchFolder destination;
        if (earlierInstallation)
            WriteWholeFile(destination / "readme.txt", "an earlier installation's readme");
        const MachineState before = ReadMachineState(destination.Path());
        AnsweredRun run = InstallDamaged(withoutReadme, destination.Path(), {"ok", "wait-gone"});
        EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
        std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_FAILED)};
        EXPECT_EQ(expected, run.seen) << run.Describe();
        EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
        ExpectUnchanged(before, destination.Path());
        ExpectNoWorkFolderLeft();
        ForgetInstallation();
    }
}

// A platform limit: Wine's cabinet reader checks no block checksum, so damaged
// compressed bytes are installed as they inflate and the installation reports
// success. Windows refuses the block, since the build writes real checksums
// (cabinet_checksums checks that with gcab).
TEST_F(DamagedPackages, DamagedCabinetBytesAreInstalledUncheckedBecauseWineChecksNoChecksums)
{
    DamagedPackage damaged = {"compressed bytes damaged", FlipCabinetBytes};
    ScratchFolder destination;
    AnsweredRun run = InstallDamaged(damaged, destination.Path(), {"ok", "wait-gone"});
    EXPECT_TRUE(run.robotFinished && run.Ended()) << run.Describe();
    EXPECT_EQ(0u, run.exitCode);
    std::vector<std::string> expected = {Box(IDS_CONFIRM_INSTALL), Box(IDS_INSTALL_DONE)};
    EXPECT_EQ(expected, run.seen) << "Wine may now check cabinet checksums: then this row expects message 4; "
                                  << run.Describe();
    EXPECT_TRUE(run.dismissed.empty()) << run.Describe();
    ExpectPlainFilesWhole(destination);
    int wrong = 0;
    for (const std::string& name : CabinetFiles()) {
        std::string bytes = ReadWholeFile(destination / name);
        EXPECT_EQ(AppFile(name).size(), bytes.size()) << name;
        wrong += bytes != AppFile(name);
    }
    EXPECT_LT(0, wrong) << "expected the damage to reach an installed file unchecked";
    EXPECT_EQ(RegisteredUninstaller(ShortPath(destination.Path())),
              RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
    ExpectNoWorkFolderLeft();
}
