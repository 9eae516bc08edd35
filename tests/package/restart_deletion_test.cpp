// The restart's list of deletions and renames, which other programs share: a file
// written anew is taken off it by any of its names, and every other entry comes
// back as it was.
#include "package/restart_deletion.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "package/inf_runner.h"
#include "tests/support/installation.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

namespace {

const WCHAR kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const WCHAR kPending[] = L"PendingFileRenameOperations";

// The value's bytes as UTF-16 text: each string with its zero, then the list's own
// closing zero where terminated.
std::wstring MultiString(const std::vector<std::wstring>& strings, bool terminated = true)
{
    std::wstring text;
    for (const std::wstring& string : strings)
        text += string + L'\0';
    if (terminated)
        text += L'\0';
    return text;
}

// The value's text as stored, "<missing>" when there is none.
std::wstring ReadPending(DWORD* type = NULL)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return L"<missing>";
    DWORD size = 0;
    DWORD valueType = REG_NONE;
    LONG read = RegQueryValueExW(key, kPending, NULL, &valueType, NULL, &size);
    std::vector<BYTE> data(size + sizeof(WCHAR));
    if (read == ERROR_SUCCESS)
        read = RegQueryValueExW(key, kPending, NULL, &valueType, data.data(), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return L"<missing>";
    if (type)
        *type = valueType;
    return std::wstring((const WCHAR*)data.data(), size / sizeof(WCHAR));
}

void WritePending(DWORD type, const std::wstring& text)
{
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending, type, text.data(),
                                             (DWORD)(text.size() * sizeof(WCHAR))));
}

void DeletePending() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending); }

std::wstring NtPath(const std::wstring& path) { return L"\\??\\" + path; }

// Deletions that other programs left: count files of folders that no longer exist,
// each named like one of an installation's files.
std::vector<std::wstring> OtherProgramsDeletions(int count, const std::wstring& name)
{
    std::vector<std::wstring> strings;
    for (int index = 0; index < count; ++index) {
        strings.push_back(NtPath(L"C:\\Other programs\\" + std::to_wstring(index) + L"\\" + name));
        strings.push_back(L"");
    }
    return strings;
}

std::vector<std::wstring> Joined(std::vector<std::wstring> first, const std::vector<std::wstring>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::wstring InCapitals(std::wstring text)
{
    CharUpperW(&text[0]);
    return text;
}

std::string Printable(const std::wstring& text)
{
    std::string printed;
    for (WCHAR c : text)
        printed += c == 0 ? std::string("|") : c < 128 ? std::string(1, (char)c) : "\\u" + std::to_string(c);
    return printed;
}

class RestartList : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = ReadPending(&m_beforeType);
        WriteWholeFile(m_target, "installed anew");
        WriteWholeFile(m_other, "another program's");
        WCHAR shortForm[MAX_PATH];
        DWORD length = GetShortPathNameW(Widen(m_target).c_str(), shortForm, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH) << GetLastError();
        m_targetShort = shortForm;
        ASSERT_NE(Widen(m_target), m_targetShort) << "the case needs a short form of its own";
    }
    void TearDown() override
    {
        if (m_before == L"<missing>")
            DeletePending();
        else
            WritePending(m_beforeType, m_before);
    }

    ScratchFolder m_folder;
    const std::string m_target = m_folder / "Velmora Readme.txt";
    const std::string m_other = m_folder / "other.txt";
    std::wstring m_targetShort;
    std::wstring m_before;
    DWORD m_beforeType = REG_NONE;
};

}  // namespace

TEST_F(RestartList, TakesOffOnlyTheDeletionsOfTheFileWrittenAnew)
{
    const std::wstring target = NtPath(Widen(m_target));
    const std::wstring other = NtPath(Widen(m_other));
    const std::wstring unspellable = L"\\??\\C:\\\x141\xf3" L"d\x17a\\\x414\x43c\x438\x442\x440\x438\x439.txt";
    const std::wstring missing = L"<missing>";
    struct Row {
        const char* name;
        std::wstring stored;
        std::wstring expected;
    };
    const Row rows[] = {
        {"its deletion alone", MultiString({target, L""}), missing},
        {"its deletion by its short name and in capitals, among other programs' operations",
         MultiString({other, L"", NtPath(m_targetShort), L"", InCapitals(target), L"",
                      other, L"!" + NtPath(L"C:\\elsewhere.txt")}),
         MultiString({other, L"", other, L"!" + NtPath(L"C:\\elsewhere.txt")})},
        {"a rename of it, and one onto it, are no deletions",
         MultiString({target, L"!" + other, other, target}), MultiString({target, L"!" + other, other, target})},
        {"a name the code page cannot spell comes back whole", MultiString({unspellable, L"", target, L""}),
         MultiString({unspellable, L""})},
        {"a value without its closing zeros", MultiString({other, L"", target}, false),
         MultiString({other, L""})},
        {"its folder is another file", MultiString({NtPath(Widen(m_folder.Path())), L""}),
         MultiString({NtPath(Widen(m_folder.Path())), L""})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WritePending(REG_MULTI_SZ, row.stored);
        CancelRestartDeletionOf(m_target);
        EXPECT_EQ(Printable(row.expected), Printable(ReadPending()));
        EXPECT_EQ("installed anew", ReadWholeFile(m_target)) << "the file itself must stay";
    }
}

// The written files' short names come from a listing of their folder; one too big
// to list has its files asked one by one.
TEST_F(RestartList, TakesOffADeletionByTheShortNameAlsoInAFolderTooBigToList)
{
    for (int other = 0; other < 1000; ++other)
        WriteWholeFile(m_folder / ("other-" + std::to_string(other) + ".txt"), "");
    WritePending(REG_MULTI_SZ, MultiString({NtPath(m_targetShort), L""}));
    CancelRestartDeletionOf(m_target);
    EXPECT_EQ("<missing>", Printable(ReadPending()));
}

TEST_F(RestartList, LeavesAValueOfAnotherTypeAlone)
{
    const std::wstring text = NtPath(Widen(m_target)) + L'\0';
    WritePending(REG_SZ, text);
    CancelRestartDeletionOf(m_target);
    DWORD type = REG_NONE;
    EXPECT_EQ(Printable(text), Printable(ReadPending(&type)));
    EXPECT_EQ((DWORD)REG_SZ, type);
}

// A long list of other programs' entries, some named like the file written, comes
// back whole but for the deletion of that file.
TEST_F(RestartList, ALongListOfOtherProgramsEntriesComesBackWhole)
{
    const std::vector<std::wstring> others = OtherProgramsDeletions(20000, L"Velmora Readme.txt");
    const std::vector<std::wstring> ours = {NtPath(m_targetShort), L""};
    WritePending(REG_MULTI_SZ, MultiString(Joined(Joined(others, ours), others)));
    CancelRestartDeletionOf(m_target);
    EXPECT_TRUE(MultiString(Joined(others, others)) == ReadPending()) << "expected every other entry kept";
}

// Another program may add to the list at any moment (a delayed deletion of its own
// with MoveFileEx): one that it adds while an installation takes its files off
// the list stays. The other programs' entries are named like the installation's
// files, so that each is compared and the pass over them takes a while.
TEST_F(RestartList, AnEntryAnotherProgramAddsWhileAnInstallationRunsStays)
{
    ScratchFolder work;
    ScratchFolder destination;
    LayOutWorkFolder(work.Path());
    const std::vector<std::wstring> others = OtherProgramsDeletions(20000, L"uninst.exe");
    const std::vector<std::wstring> ours = {NtPath(Widen(destination / "readme.txt")), L""};
    WritePending(REG_MULTI_SZ, MultiString(Joined(others, ours)));
    const std::string added = m_folder / "added while installing.txt";
    WriteWholeFile(added, "another program's");
    std::thread otherProgram([&] {
        WaitUntil([&] { return FileExists(destination / "uninst.exe") && FileExists(destination / "readme.txt"); },
                  60000);
        EXPECT_TRUE(MoveFileExA(added.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
    });
    InfRunOptions filesOnly = {SPINST_FILES, 0, NULL, 0};
    int installed =
        RunInfSectionWith(work.Path().c_str(), destination.Path().c_str(), "DefaultInstall", &filesOnly);
    otherProgram.join();
    EXPECT_EQ(1, installed);
    const std::wstring stored = ReadPending();
    EXPECT_NE(std::wstring::npos, stored.find(L"added while installing.txt"))
        << "expected the entry added meanwhile to stay";
    EXPECT_EQ(std::wstring::npos, stored.find(ours[0])) << "expected the deletion of readme.txt taken off";
    EXPECT_EQ(0u, stored.find(MultiString(others, false))) << "expected every other entry kept";
}
