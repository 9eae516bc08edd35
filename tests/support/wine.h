#pragma once

#include <string>

// The major version of the Wine that runs this test (8 for "wine-8.0"), or 0
// outside Wine. Where Wine versions differ, a test names the version it expects.
int WineMajorVersion();

// A path of drive C: named through Wine's Z: drive, the machine's root, into the
// test prefix (VELMORA_WINEPREFIX): "Z:\work\...\drive_c\windows" for "C:\windows".
// Empty for another drive or without the prefix.
std::string UnixDriveSpelling(const std::string& path);
