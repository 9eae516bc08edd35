#pragma once
#include <windows.h>

#include "driver/command_line.h"
#include "driver/outcome.h"
#include "driver/reporter.h"

// Install mode: with a person, confirmation and the folder browser; without one
// ("/S"), the given or proposed folder, made without a question. Then split,
// "DefaultInstall", and the outcome, told through reporter.
Outcome RunInstall(HINSTANCE instance, const char* packagePath, const CommandLine* commandLine,
                   Reporter* reporter);
