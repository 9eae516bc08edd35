#include "folderdialog/validate.h"

#include <windows.h>

#include "folderdialog/device_name.h"
#include "folderdialog/system_folder.h"
#include "package/ansi_text.h"
#include "package/folder_levels.h"
#include "resources/messages.h"
#include "resources/resource.h"

static int IsEdgeByte(char byte)
{
    return byte == '\t' || byte == ' ' || byte == '.';
}

static int IsRefusedByte(char byte)
{
    for (const char* refused = "\"*/:<>?\\|"; *refused; ++refused)
        if (byte == *refused)
            return 1;
    return 0;
}

// The edge and refused signs are ASCII, which is never a lead byte: looking at the
// first byte of each character is enough, and the second byte of a double-byte
// character (often 0x5C or 0x7C) is never taken for a sign.
int IsValidPathComponent(const char* name)
{
    if (!name || lstrlenA(name) == 0 || IsEdgeByte(name[0]))
        return 0;
    // Creating such a level would reach the device instead of a folder.
    if (IsReservedDeviceName(name))
        return 0;
    const char* last = name;
    for (const char* character = name; *character; character += AnsiCharSize(character)) {
        if (IsRefusedByte(*character) || IsHalfAnsiChar(character))
            return 0;
        last = character;
    }
    return !IsEdgeByte(*last);
}

static int FolderExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CheckPath(const char* path, int checkOnly)
{
    if (!path)
        return PATH_MALFORMED;
    // The working copy holds 259 characters; anything longer is refused before it is
    // copied, so a long text from the edit box can never run past the buffer.
    int length = lstrlenA(path);
    if (length >= MAX_PATH)
        return PATH_MALFORMED;
    char work[MAX_PATH];
    lstrcpyA(work, path);

    // Bytes from 0x80 up are no drive letters, whatever the code page says.
    unsigned char letter = (unsigned char)work[0] | 0x20;
    if (length < 3 || letter < 'a' || letter > 'z' || work[1] != ':' || work[2] != '\\')
        return PATH_MALFORMED;
    if (length == 3)
        return checkOnly || FolderExists(work) ? PATH_OK : PATH_NOT_CREATED;

    char* name = work + 3;
    for (;;) {
        char* end = name;
        while (*end && *end != '\\')
            end += AnsiCharSize(end);
        int lastName = *end == 0;
        *end = 0;
        if (!IsValidPathComponent(name))
            return PATH_MALFORMED;
        if (!checkOnly) {
            // Fails for a level that is there already, which is fine: only the
            // folder afterwards counts (a file of that name is none).
            CreateDirectoryA(work, NULL);
            if (!FolderExists(work))
                return PATH_NOT_CREATED;
        }
        if (lastName)
            return PATH_OK;
        *end = '\\';
        name = end + 1;
        if (!*name)
            return PATH_MALFORMED;
    }
}

int HasRoomForFiles(const char* path, int longestFileName)
{
    return longestFileName == 0 || lstrlenA(path) + 1 + longestFileName < MAX_PATH;
}

// The rules of a destination's form, with or without a person to ask.
static int CheckDestinationForm(const char* path, int longestFileName)
{
    int code = CheckPath(path, 1);
    if (code == PATH_OK && (!HasRoomForFiles(path, longestFileName) || IsSystemFolder(path)))
        code = PATH_MALFORMED;
    return code;
}

int ValidateDestination(const char* path, int longestFileName)
{
    // The program is built without exceptions: every non-zero code of CheckPath
    // falls through to the one place that explains it.
    int code = CheckDestinationForm(path, longestFileName);
    if (code == PATH_OK) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                return PATH_OK;
            // A file of that name: no folder can be made there, and the install
            // would fail with a message that blames the disk.
            code = PATH_NOT_CREATED;
        } else {
            if (ShowPathMessage(IDS_FOLDER_MISSING, STYLE_QUESTION, path) != IDYES)
                return PATH_DECLINED;
            code = CheckPath(path, 0);
            if (code == PATH_OK)
                return PATH_OK;
        }
    }
    ShowPathMessage(code == PATH_MALFORMED ? IDS_FOLDER_INVALID : IDS_FOLDER_NOT_CREATED,
                    STYLE_WARNING, path ? path : "");
    return code;
}

int PrepareDestination(const char* path, int longestFileName)
{
    int code = CheckDestinationForm(path, longestFileName);
    if (code != PATH_OK)
        return code;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_OK : PATH_NOT_CREATED;
    int existing = ExistingLevelsLength(path);
    code = CheckPath(path, 0);
    if (code != PATH_OK) {
        // The caller tells why the level could not be made.
        DWORD error = GetLastError();
        RemoveLevelsBelow(path, existing);
        SetLastError(error);
    }
    return code;
}
