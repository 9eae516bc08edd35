#include "package/whole_install.h"

#include "package/inf_runner.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/replaced_files.h"
#include "package/upgrade.h"

// Everything but the files: registry, INI files and the flags that cover nothing
// in a package INF.
#define PACKAGE_LINES_FLAGS (PACKAGE_INSTALL_FLAGS & ~SPINST_FILES)

// One install's INFs and how its steps run.
struct WholeInstall {
    HINF inf;
    HINF earlier;  // INVALID_HANDLE_VALUE where the folder held no installation
    const char* sourceRoot;
    const char* destination;
    InfRunOptions options;
};

static int CarryOut(WholeInstall* install, HINF inf, const char* sectionName, UINT flags)
{
    install->options.flags = flags;
    return CarryOutSection(inf, install->sourceRoot, sectionName, &install->options) != INF_RUN_FAILED;
}

// The files are in place and replaced ones aside; the rest is written. The earlier
// release's Start-menu items go through its own removal lines, which come into
// setup.ini before the new release's: grpconv applies them in that order, so items
// that both releases have are made again.
static int CompleteInstall(WholeInstall* install)
{
    if (install->earlier != INVALID_HANDLE_VALUE)
        CarryOut(install, install->earlier, UNINSTALL_SECTION, SPINST_INIFILES);
    if (!CarryOut(install, install->inf, INSTALL_SECTION, PACKAGE_LINES_FLAGS))
        return 0;
    if (install->earlier != INVALID_HANDLE_VALUE)
        RemoveFilesNotReinstalled(install->earlier, install->inf, install->destination);
    return 1;
}

static int InstallFiles(WholeInstall* install)
{
    ReplacedFiles replaced;
    if (!SetReplacedFilesAside(install->inf, INSTALL_SECTION, &replaced, install->options.log))
        return 0;
    if (!CarryOut(install, install->inf, INSTALL_SECTION, SPINST_FILES) || !CompleteInstall(install)) {
        PutReplacedFilesBack(install->inf, INSTALL_SECTION, &replaced);
        WriteLogLine(install->options.log, "taken back: what the install wrote in %s is gone, "
                     "the files it replaced are back", install->destination);
        return 0;
    }
    DiscardReplacedFiles(install->inf, INSTALL_SECTION, &replaced);
    return 1;
}

int InstallWhole(const char* sourceRoot, const char* destination, int unattended, RunLog* log)
{
    char infPath[MAX_PATH];
    if (!JoinPath(infPath, sizeof infPath, sourceRoot, INF_FILE_NAME)) {
        WriteLogLine(log, "open %s\\%s: the path is too long", sourceRoot, INF_FILE_NAME);
        return 0;
    }
    WholeInstall install = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, sourceRoot, destination,
                            {PACKAGE_INSTALL_FLAGS, unattended, log, 0}};
    install.inf = OpenPackageInf(infPath, destination, log);
    if (install.inf == INVALID_HANDLE_VALUE)
        return 0;
    // Read before its install.inf is replaced.
    install.earlier = OpenEarlierInstallation(destination, log);
    int installed = InstallFiles(&install);
    if (install.earlier != INVALID_HANDLE_VALUE)
        SetupCloseInfFile(install.earlier);
    SetupCloseInfFile(install.inf);
    if (installed)
        RefreshStartMenu(&install.options);
    return installed;
}
