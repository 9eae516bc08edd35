#include "package/installed_names.h"

#include <windows.h>

#include "package/layout.h"

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static int IsLineEnd(char c)
{
    return c == '\0' || c == '\r' || c == '\n';
}

static const char* NextLine(const char* text)
{
    while (!IsLineEnd(*text))
        ++text;
    while (*text == '\r' || *text == '\n')
        ++text;
    return text;
}

// Reads one field of an INF line from *cursor into value (size characters, cut to
// fit) and leaves *cursor on the sign that ended it: a comma, the semicolon of a
// comment, stop, or the line's end. Yields the field's whole length.
static int ReadField(const char** cursor, char* value, int size, char stop)
{
    const char* text = *cursor;
    while (IsBlank(*text))
        ++text;
    int length = 0;
    int kept = 0;  // the length without the blanks that end an unquoted field
    int quoted = 0;
    for (; !IsLineEnd(*text); ++text) {
        char c = *text;
        if (c == '"' && !(quoted && text[1] == '"')) {
            quoted = !quoted;
            kept = length;
            continue;
        }
        if (!quoted && (c == ',' || c == ';' || c == stop))
            break;
        if ((c == '"' || c == '%') && text[1] == c)
            ++text;
        if (length < size - 1)
            value[length] = c;
        ++length;
        if (quoted || !IsBlank(c))
            kept = length;
    }
    *cursor = text;
    value[kept < size - 1 ? kept : size - 1] = '\0';
    return kept;
}

static int SameName(const char* text, const char* name, int length)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text, length, name, -1) == CSTR_EQUAL;
}

// The first line of the next section called name from text on, or NULL.
static const char* FindSection(const char* text, const char* name)
{
    int length = lstrlenA(name);
    for (; *text; text = NextLine(text)) {
        const char* line = text;
        while (IsBlank(*line))
            ++line;
        if (*line != '[')
            continue;
        const char* end = ++line;
        while (!IsLineEnd(*end) && *end != ']')
            ++end;
        if (*end == ']' && end - line == length && SameName(line, name, length))
            return NextLine(text);
    }
    return NULL;
}

static int IsSectionEnd(const char* line)
{
    while (IsBlank(*line))
        ++line;
    return *line == '\0' || *line == '[';
}

static int Longer(int longest, int length)
{
    return length > longest ? length : longest;
}

// The longest first field of every line of the sections called list.
static int LongestInList(const char* infText, const char* list)
{
    int longest = 0;
    char name[MAX_PATH];
    for (const char* line = FindSection(infText, list); line; line = FindSection(line, list)) {
        for (; !IsSectionEnd(line); line = NextLine(line)) {
            const char* cursor = line;
            longest = Longer(longest, ReadField(&cursor, name, sizeof name, 0));
        }
    }
    return longest;
}

// The lists named by one CopyFiles value, from cursor on.
static int LongestInLists(const char* infText, const char* cursor)
{
    int longest = 0;
    char list[MAX_PATH];
    for (;;) {
        int length = ReadField(&cursor, list, sizeof list, 0);
        if (list[0] == '@')
            longest = Longer(longest, length - 1);
        else if (length > 0)
            longest = Longer(longest, LongestInList(infText, list));
        if (*cursor != ',')
            return longest;
        ++cursor;
    }
}

int LongestCopiedName(const char* infText, const char* sectionName)
{
    int longest = 0;
    char key[16];
    for (const char* line = FindSection(infText, sectionName); line;
         line = FindSection(line, sectionName)) {
        for (; !IsSectionEnd(line); line = NextLine(line)) {
            const char* cursor = line;
            ReadField(&cursor, key, sizeof key, '=');
            if (*cursor == '=' && lstrcmpiA(key, "CopyFiles") == 0)
                longest = Longer(longest, LongestInLists(infText, cursor + 1));
        }
    }
    return longest;
}

int LongestInstalledName(const char* packagePath)
{
    char infText[PACKAGE_INF_SIZE + 1];
    HANDLE file = CreateFileA(packagePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD read = 0;
    int whole = SetFilePointer(file, PACKAGE_IMAGE_SIZE, NULL, FILE_BEGIN) == PACKAGE_IMAGE_SIZE
                && ReadFile(file, infText, PACKAGE_INF_SIZE, &read, NULL) && read == PACKAGE_INF_SIZE;
    CloseHandle(file);
    if (!whole)
        return 0;
    infText[PACKAGE_INF_SIZE] = '\0';
    return LongestCopiedName(infText, INSTALL_SECTION);
}
