/*
 * Test helpers for the Windows file system: a scratch folder that is made in the temporary
 * directory and removed with its contents when the object is destroyed, existence checks in ANSI
 * and wide forms, conversions between ANSI, wide and UTF-8 names, long and short path forms,
 * whole-file reading and writing, deterministic byte patterns, and listing each level of a path.
 * RemoveTree calls itself for subfolders, and its ANSI overload widens the path first.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

ScratchFolder::ScratchFolder()
{
    char temp[MAX_PATH];
    char name[MAX_PATH];
    EXPECT_NE(0u, GetTempPathA(MAX_PATH, temp)) << GetLastError();
    // With a unique number of 0, GetTempFileNameA creates an empty file under a fresh name;
    // deleting it frees that name for the folder.
    EXPECT_NE(0u, GetTempFileNameA(temp, "tst", 0, name)) << GetLastError();
    DeleteFileA(name);
    EXPECT_TRUE(CreateDirectoryA(name, NULL)) << name << ": " << GetLastError();
    m_path = name;
}

ScratchFolder::~ScratchFolder() { RemoveTree(m_path); }

void RemoveTree(const std::string& path) { RemoveTree(Widen(path)); }

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The recursion empties each subfolder first, because RemoveDirectoryW below
                // removes only empty folders.
                RemoveTree(child);
            } else {
                // A read-only file would make DeleteFileW fail, so its attributes are cleared
                // first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryW(path.c_str());
}

bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Widen(const std::string& ansi)
{
    std::wstring wide(ansi.size() + 1, L'\0');
    // Each ANSI byte yields at most one wide character. Passing -1 counts the terminator, so one
    // is subtracted.
    wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], (int)wide.size()) - 1);
    return wide;
}

std::string Utf8Of(const std::wstring& wide)
{
    // One UTF-16 unit gives at most three UTF-8 bytes, and a surrogate pair gives four for two
    // units, so size*3+1 always fits.
    std::string utf8(wide.size() * 3 + 1, '\0');
    utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], (int)utf8.size(), NULL,
                                    NULL) - 1);
    return utf8;
}

std::wstring LongNameOf(const std::wstring& path)
{
    WCHAR longName[MAX_PATH];
    DWORD length = GetLongPathNameW(path.c_str(), longName, MAX_PATH);
    // A result of MAX_PATH or more is the size needed for a buffer that was too small.
    return length && length < MAX_PATH ? longName : L"";
}

std::string AnsiShortForm(const std::wstring& path)
{
    WCHAR shortForm[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), shortForm, MAX_PATH);
    char ansi[MAX_PATH];
    BOOL lost = FALSE;
    // WC_NO_BEST_FIT_CHARS and the lost flag reject any name with a character the code page cannot
    // spell, instead of mapping it to a lookalike.
    if (!length || length >= MAX_PATH ||
        !WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortForm, -1, ansi, sizeof ansi, NULL, &lost) ||
        lost)
        return "";
    return ansi;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), content.size());
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string PatternBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // For seed 0, state starts at 1 and becomes 1103527590. Shifting by 16 gives 16838, whose
        // low byte is 198.
        state = state * 1103515245u + 12345u;
        bytes[i] = (char)(state >> 16);
    }
    return bytes;
}

void ReadEveryLevel(const std::wstring& path)
{
    // The search starts at 3 to pass the drive root. For "C:\a\b", "C:\a" is listed first, then
    // npos lists the whole path.
    for (size_t end = path.find(L'\\', 3); ; end = path.find(L'\\', end + 1)) {
        WIN32_FIND_DATAW entry;
        HANDLE listing = FindFirstFileW((path.substr(0, end) + L"\\*").c_str(), &entry);
        if (listing != INVALID_HANDLE_VALUE) {
            while (FindNextFileW(listing, &entry)) {
            }
            FindClose(listing);
        }
        if (end == std::wstring::npos)
            return;
    }
}
