// The fault cases' common ground: the real package, every run bounded and watched.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/installed_package.h"
#include "tests/support/installation.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"

const DWORD kStepTimeoutMs = 20000;

// A window that is not the program's own (the Setup API's) is closed and shows in
// the run's dismissed windows; a process that never ends is ended and reported.
const Answering kWatched = {kStepTimeoutMs, true};

inline std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

class Faults : public InstalledPackageTest {
protected:
    // What a section that gave files up leaves besides its files: the Setup API goes
    // on to the registry and setup.ini, so the list of installed programs names the
    // folder; grpconv is not started, so setup.ini keeps its entries and no shortcut
    // is made.
    void ExpectLeftByAFailedSection(const std::string& folder)
    {
        EXPECT_EQ(RegisteredUninstaller(ShortPath(folder)),
                  RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"))
            << "expected the entry of the list of installed programs written";
        EXPECT_NE(std::string::npos, ReadWholeFile(WindowsFile("setup.ini")).find("group42=Velmora"))
            << "expected setup.ini left unconsumed: grpconv must not start after a failure";
        EXPECT_FALSE(FileExists(StartMenuShortcut("Velmora"))) << "expected no shortcut";
    }
};
