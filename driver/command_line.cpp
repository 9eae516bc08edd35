#include "driver/command_line.h"

#include <string.h>

#include "package/ansi_text.h"

static int IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

static const char* SkipSeparators(const char* text)
{
    while (IsSeparator(*text))
        ++text;
    return text;
}

// The end of item 0 by the system's rule for the program name: a quoted name runs
// to the next quote, any other to the first blank or tab.
static const char* EndOfProgramName(const char* commandLine)
{
    if (*commandLine == '"') {
        const char* close = strchr(commandLine + 1, '"');
        return close ? close + 1 : commandLine + strlen(commandLine);
    }
    const char* end = commandLine;
    while (*end && !IsSeparator(*end))
        end += AnsiCharSize(end);
    return end;
}

static int NameHasMark(const char* name, const char* end)
{
    const char* found = FindAnsiText(name, UNINSTALLER_MARK);
    return found && found + lstrlenA(UNINSTALLER_MARK) <= end;
}

// Copies length characters of text into a buffer of MAX_PATH; 0 when they do not fit.
static int CopyFitting(char* buffer, const char* text, int length)
{
    if (length >= MAX_PATH)
        return 0;
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 1;
}

// The second stage's form: "-"? digits, separators, a quoted path, separators, end.
static int ParseSecondStageForm(const char* text, CommandLine* parsed)
{
    const char* digits = *text == '-' ? text + 1 : text;
    const char* end = digits;
    long long value = 0;
    while (*end >= '0' && *end <= '9' && end - digits < 11)
        value = value * 10 + (*end++ - '0');
    if (end == digits || !IsSeparator(*end))
        return 0;
    if (*text == '-')
        value = -value;
    if (value == 0 || value < INT_MIN || value > INT_MAX)
        return 0;
    const char* path = SkipSeparators(end);
    if (*path != '"')
        return 0;
    ++path;
    const char* close = strchr(path, '"');
    if (!close || close == path || *SkipSeparators(close + 1))
        return 0;
    if (!CopyFitting(parsed->uninstallFolder, path, (int)(close - path)))
        return 0;
    char* lastBackslash = FindLastAnsiChar(parsed->uninstallFolder, '\\');
    if (lastBackslash)
        *lastBackslash = '\0';
    parsed->uninstaller = (HANDLE)(INT_PTR)value;
    return 1;
}

// The switch's name matches, in either case, up to its end: '=' ends a name that
// takes a value, a separator or the line's end one that takes none.
static const char* MatchSwitch(const char* text, const char* name)
{
    for (; *name; ++name, ++text) {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != *name)
            return NULL;
    }
    if (name[-1] != '=' && *text && !IsSeparator(*text))
        return NULL;
    return text;
}

// A switch's value up to the first separator outside quotes; the quotes are taken
// off. Yields where the value ends, or NULL when it is empty or does not fit.
static const char* TakeSwitchValue(const char* text, char* value)
{
    int length = 0;
    int quoted = 0;
    int fits = 1;
    for (; *text && (quoted || !IsSeparator(*text)); ++text) {
        if (*text == '"') {
            quoted = !quoted;
            continue;
        }
        if (length >= MAX_PATH - 1) {
            fits = 0;
            break;
        }
        value[length++] = *text;
    }
    // A log named by a part of its path would be written in the wrong place.
    if (length == 0 || !fits) {
        value[0] = '\0';
        return NULL;
    }
    value[length] = '\0';
    return text;
}

// The rest of the line is the folder, blanks inside it included; blanks after it
// and quotes around it are no part of it. One that does not fit stays empty, a
// folder that the destination's rules refuse.
static void TakeFolder(const char* text, CommandLine* parsed)
{
    parsed->folderGiven = 1;
    const char* end = text + strlen(text);
    while (end > text && IsSeparator(end[-1]))
        --end;
    if (end - text >= 2 && *text == '"' && end[-1] == '"') {
        ++text;
        --end;
    }
    if (!CopyFitting(parsed->folder, text, (int)(end - text)))
        parsed->folder[0] = '\0';
}

// Reads the switches from text on; 0 at anything that is no known switch.
static int ParseSwitches(const char* text, CommandLine* parsed)
{
    for (text = SkipSeparators(text); *text; text = SkipSeparators(text)) {
        const char* after;
        if (*text != '/')
            return 0;
        if ((after = MatchSwitch(text + 1, "S"))) {
            if (parsed->silent)
                return 0;
            parsed->silent = 1;
            text = after;
        } else if ((after = MatchSwitch(text + 1, "LOG="))) {
            if (parsed->logPath[0] || !(text = TakeSwitchValue(after, parsed->logPath)))
                return 0;
        } else if ((after = MatchSwitch(text + 1, "D="))) {
            TakeFolder(after, parsed);
            return 1;
        } else {
            return 0;
        }
    }
    return 1;
}

void ParseCommandLine(const char* commandLine, CommandLine* parsed)
{
    ZeroMemory(parsed, sizeof *parsed);
    const char* nameEnd = EndOfProgramName(commandLine);
    const char* arguments = SkipSeparators(nameEnd);
    if (*arguments != '/' && *arguments && ParseSecondStageForm(arguments, parsed)) {
        parsed->mode = START_SECOND_STAGE;
        return;
    }
    parsed->uninstaller = NULL;
    parsed->uninstallFolder[0] = '\0';
    parsed->mode = NameHasMark(commandLine, nameEnd) ? START_RELOCATION : START_INSTALL;
    // A folder is chosen only for an installation without a person.
    if (!ParseSwitches(arguments, parsed)
        || (parsed->folderGiven && (!parsed->silent || parsed->mode != START_INSTALL)))
        parsed->mode = START_UNKNOWN_FORM;
}

int TakePackagePath(const char* commandLine, char* packagePath, int size)
{
    // Only the blank separates here; a tab is an ordinary character.
    while (*commandLine == ' ')
        ++commandLine;
    char terminator = ' ';
    if (*commandLine == '"') {
        terminator = '"';
        ++commandLine;
    }
    int length = 0;
    while (commandLine[length] && commandLine[length] != terminator)
        length += AnsiCharSize(commandLine + length);
    if (length >= size) {
        packagePath[0] = '\0';
        return 0;
    }
    memcpy(packagePath, commandLine, length);
    packagePath[length] = '\0';
    return 1;
}
