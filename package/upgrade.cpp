/*
 * Finds an earlier installation's INF in the destination folder and, for an upgrade, deletes the
 * files that it listed and the new INF does not. RemoveFilesNotReinstalled first gathers every
 * name in the new INF's install lists into KeptNames through KeepName. It then walks the earlier
 * INF's lists with RemoveIfNotKept, which deletes only existing plain files directly inside
 * destination whose names are not kept.
 */
#include "package/upgrade.h"

#include "package/copied_files.h"
#include "package/inf_runner.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/replaced_files.h"
#include "package/restart_deletion.h"

HINF OpenEarlierInstallation(const char* destination, RunLog* log)
{
    char infPath[MAX_PATH];
    // A path that is too long and a missing install.inf both count as no earlier installation.
    if (!JoinPath(infPath, sizeof infPath, destination, INF_FILE_NAME)
        || GetFileAttributesA(infPath) == INVALID_FILE_ATTRIBUTES)
        return INVALID_HANDLE_VALUE;
    HINF earlier = OpenPackageInf(infPath, destination, log);
    if (earlier != INVALID_HANDLE_VALUE)
        WriteLogLine(log, "upgrade: %s holds an earlier installation", destination);
    return earlier;
}

int IsPlainFileName(const char* name)
{
    if (!name[0] || !lstrcmpA(name, ".") || !lstrcmpA(name, ".."))
        return 0;
    // CharNextA steps by whole characters, so a double-byte character's trail byte is not taken
    // for a separator.
    for (const char* at = name; *at; at = CharNextA(at))
        if (*at == '\\' || *at == '/' || *at == ':')
            return 0;
    return 1;
}

int IsNameIn(const char* name, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, names[i], -1) == CSTR_EQUAL)
            return 1;
    return 0;
}

// The names that the new release installs, gathered once; the INF's own size
// bounds their number and length.
struct KeptNames {
    char text[PACKAGE_INF_SIZE * 2];
    const char* names[MOST_COPIED_FILES];
    int count;
    int used;
};

static int KeepName(void* context, const char*, const char* name)
{
    KeptNames* kept = (KeptNames*)context;
    int length = lstrlenA(name) + 1;
    // Yields 0 when the name would overflow either array; the gathering then fails and nothing is
    // removed.
    if (kept->count >= MOST_COPIED_FILES || kept->used + length > (int)sizeof kept->text)
        return 0;
    lstrcpyA(kept->text + kept->used, name);
    kept->names[kept->count++] = kept->text + kept->used;
    kept->used += length;
    return 1;
}

struct RemovalWalk {
    const KeptNames* kept;
    const char* destination;
};

// The Setup API may give a target folder with a backslash at its end.
static int IsFolder(const char* folder, const char* destination)
{
    int length = lstrlenA(destination);
    // For destination "C:\App" (length 6), "C:\App" and "C:\App\" match, while "C:\AppData" fails
    // because folder[6] is 'D'.
    return lstrlenA(folder) >= length
           && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder, length, destination, length)
               == CSTR_EQUAL
           && (folder[length] == '\0' || (folder[length] == '\\' && folder[length + 1] == '\0'));
}

static int RemoveIfNotKept(void* context, const char* folder, const char* name)
{
    const RemovalWalk* walk = (const RemovalWalk*)context;
    char path[MAX_PATH];
    // The path joins destination, not the INF's folder, so only a file directly inside destination
    // can be deleted.
    if (IsFolder(folder, walk->destination) && IsPlainFileName(name) && !IsNameIn(name, walk->kept->names, walk->kept->count)
        && JoinPath(path, sizeof path, walk->destination, name)) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteNowOrAtRestart(path);
    }
    // Always 1, so a file that stays does not end the walk over the rest.
    return 1;
}

void RemoveFilesNotReinstalled(HINF earlier, HINF current, const char* destination)
{
    KeptNames kept;
    kept.count = 0;
    kept.used = 0;
    // A list that cannot be read whole keeps every earlier file rather than lose one
    // that the new release installs.
    if (!VisitListedFiles(current, INSTALL_SECTION, KeepName, &kept))
        return;
    RemovalWalk walk = {&kept, destination};
    VisitListedFiles(earlier, INSTALL_SECTION, RemoveIfNotKept, &walk);
}
