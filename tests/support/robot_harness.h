#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/support/process.h"
#include "tools/robot/robot.h"

// What the robot saw while it answered a program's windows, and how the program
// ended. Records are the robot's (tools/robot/robot.h), line feeds escaped.
struct AnsweredRun {
    std::vector<std::string> seen;
    // Windows the watchdog closed: another window of the process ("caption | text"),
    // a box left after the robot's last step, a browser that a failed step left open.
    std::vector<std::string> dismissed;
    bool robotFinished = false;      // every step done in time
    std::string robotError;          // e.g. "timeout at step 2 (yes)"
    DWORD exitCode = STILL_ACTIVE;   // a program's; STILL_ACTIVE: it ran on and was ended
    int result = 0;                  // an answered call's
    bool Ended() const { return exitCode != STILL_ACTIVE; }
    std::string Describe() const;
};

struct Answering {
    DWORD stepTimeoutMs = 20000;
    // Meanwhile close every window of the program that is not one of its own "Setup"
    // dialogs (the Setup API's), and those of its own that the robot left: a wrong
    // number of boxes or a step the browser refused then shows in dismissed instead
    // of leaving the program to be ended.
    bool watchdog = false;
};

// Answers the windows of a started program with the robot's steps, then waits a
// step's time for the program to end. The robot runs on this thread, or with the
// watchdog in a process of its own (robot.exe) while the watchdog runs here.
AnsweredRun AnswerProgram(ChildProcess& program, const std::vector<std::string>& steps,
                          const Answering& how = Answering());

// Runs call on this thread while the robot answers the windows it shows; what the
// robot left open is closed after it, so that the call returns.
AnsweredRun CallAnswered(const std::vector<std::string>& steps, DWORD stepTimeoutMs,
                         const std::function<int()>& call);

// Starts the package with commandLine (default: its quoted path) and answers it.
AnsweredRun RunPackage(const std::vector<std::string>& steps, const std::string& commandLine = "",
                       const char* application = NULL, const char* folder = NULL,
                       const Answering& how = Answering());
// The same with a wide command line, for names the ANSI code page cannot spell.
AnsweredRun RunPackage(const std::vector<std::string>& steps, const std::wstring& commandLine,
                       const Answering& how = Answering());

// The robot's record of a message box with a catalogue text, in this run's language.
std::string Box(UINT id);
std::string Box(UINT id, const std::string& path);
// The same with the text that this process's resource lookup picks for the thread's
// language, "%s" replaced by path.
std::string LoadedBox(UINT id, const std::string& path = "");
