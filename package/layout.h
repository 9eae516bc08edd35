#pragma once

// The package file and what the program and its package INF agree on. The build
// (CMakeLists.txt) and the packaging tools and tests (tools/packaging/layout.py)
// read these lines: keep each definition on one line, a number, a string, or a
// sum or joining of definitions above it.

// The package file: the program image, the package INF, then data.cab to the end.
// Nothing in the file records these lengths; the build pads the image to the first.
#define PACKAGE_IMAGE_SIZE 57344
#define PACKAGE_INF_SIZE 2518
#define PACKAGE_CABINET_OFFSET (PACKAGE_IMAGE_SIZE + PACKAGE_INF_SIZE)

// The pieces' names in the working folder; the INF installs the first two again.
#define CABINET_FILE_NAME "data.cab"
#define UNINSTALLER_FILE_NAME "uninst.exe"
#define INF_FILE_NAME "install.inf"

// The installation's own name: the folder proposed below Program Files, the key of
// the list of installed programs, the prefix of the INF's sections.
#define INSTALLATION_NAME "Velmor32"
#define UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" INSTALLATION_NAME
#define UNINSTALL_STRING_VALUE "UninstallString"

// The INF sections the program runs.
#define INSTALL_SECTION "DefaultInstall"
#define UNINSTALL_SECTION "DefaultUninstall"

// The INF directory id that stands for the destination folder.
#define DESTINATION_DIRID 32769
