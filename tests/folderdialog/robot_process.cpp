/*
 * Runs a call that shows windows in this process while robot.exe, started as a child, answers them
 * step by step, then packs the call's result and the robot's records into an AnsweredCall. A
 * watchdog thread waits for the robot to end. It then keeps closing leftover boxes or a waiting
 * browser until the call has returned, so a test fails instead of hanging.
 */
#include "tests/folderdialog/robot_process.h"

#include <atomic>
#include <thread>

#include "driver/instance.h"
#include "tests/resources/expected_texts.h"
#include "tests/support/environment.h"
#include "tools/robot/robot.h"

std::string AnsweredCall::Describe() const
{
    std::string text = "result " + std::to_string(result) + ", robot " +
                       (robotEnded ? "exit " + std::to_string(robotExitCode) : "still running") +
                       (robotError.empty() ? "" : " (" + robotError + ")") + ", seen [";
    for (const std::string& line : seen)
        text += "\n  " + line;
    text += "]";
    for (const std::string& line : leftOver)
        text += "\n  left over: " + line;
    return text;
}

AnsweredCall CallAnswered(const std::vector<std::string>& steps, DWORD timeoutPerStepMs,
                          const std::function<int()>& call)
{
    AnsweredCall answered;
    RobotProcess robot;
    std::string error;
    // If the robot cannot start, the call is never made, result stays 0 and the reason goes into
    // robotError.
    if (!robot.Start(ArtefactPath("VELMORA_ROBOT"), steps, timeoutPerStepMs, &error)) {
        answered.robotError = error;
        return answered;
    }
    std::atomic<bool> returned(false);
    // The watchdog's own handle: Finish closes the robot's.
    HANDLE robotHandle = NULL;
    DuplicateHandle(GetCurrentProcess(), robot.Handle(), GetCurrentProcess(), &robotHandle,
                    SYNCHRONIZE, FALSE, 0);
    std::thread watchdog([&] {
        // Give the robot all its steps, then close whatever it left open: its boxes,
        // and a browser that a failed step left waiting.
        DWORD budget = timeoutPerStepMs * (DWORD)(steps.size() + 1) + 5000;
        // With 3 steps at 10000 ms the wait is 10000 × 4 + 5000 = 45000 ms.
        WaitForSingleObject(robotHandle, budget);
        // Each round runs a one-step robot that dismisses a box, or else one that cancels a
        // browser, 500 ms each, for at most 200 rounds or until the call returns.
        for (int round = 0; !returned && round < 200; ++round) {
            std::vector<std::string> seen;
            if (RunRobot({"dismiss"}, 500, &seen, NULL))
                for (const std::string& line : seen)
                    answered.leftOver.push_back(EscapeLineFeeds(line));
            else if (RunRobot({"browse-cancel"}, 500, NULL, NULL))
                answered.leftOver.push_back("browser, cancelled");
        }
    });
    answered.result = call();
    // Set only after call returns; this stops the watchdog loop.
    returned = true;
    answered.robotEnded = robot.Finish(timeoutPerStepMs * (DWORD)(steps.size() + 1) + 5000);
    // Joined before answered is returned, because the watchdog writes leftOver.
    watchdog.join();
    CloseHandle(robotHandle);
    answered.robotExitCode = robot.exitCode;
    answered.seen = robot.seen;
    answered.robotError = robot.errorOutput;
    return answered;
}

std::string ExpectedBox(UINT textId, const std::string& path)
{
    char format[MAX_PATH];
    // A missing string yields a placeholder naming the id, so the comparison fails visibly.
    if (LoadStringA(g_hInstance, textId, format, sizeof format) <= 0)
        return "<no text " + std::to_string(textId) + ">";
    return "box: " + EscapeLineFeeds(WithPath(format, path));
}
