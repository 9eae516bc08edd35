#include "tests/support/wine.h"

#include <windows.h>

#include <stdlib.h>
#include <string>

int WineMajorVersion()
{
    typedef const char*(CDECL * VersionFunction)(void);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    VersionFunction version =
        ntdll ? reinterpret_cast<VersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
              : NULL;
    return version ? atoi(version()) : 0;
}

std::string UnixDriveSpelling(const std::string& path)
{
    // Wine's own mapping names the prefix's dosdevices link ("c:"), which is no
    // folder name; the prefix's drive_c is what C: leads to.
    char prefix[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("VELMORA_WINEPREFIX", prefix, sizeof prefix);
    if (length == 0 || length >= sizeof prefix || path.size() < 2 || (path[0] | 0x20) != 'c' || path[1] != ':')
        return "";
    std::string spelling = "Z:" + std::string(prefix) + "/drive_c" + path.substr(2);
    for (char& c : spelling)
        c = c == '/' ? '\\' : c;
    return spelling;
}
