/*
 * Drives the folder browser of FolderDialog through a robot process and checks what the user would
 * see: the edit box text and OK state, the message boxes for refused or missing folders, and the
 * path the dialog keeps. Each test builds a fresh dialog through the Browser fixture's Run. Run
 * hands the robot a list of steps and runs DoModal on this thread until the robot's steps end the
 * dialog. The outcome comes back as the robot's records in seen and DoModal's result, which is 1
 * for an accepted folder and -1 for Cancel in these tests. Tests then look into the dialog itself,
 * through GetPath, m_path and m_accepted, and at the file system for folders made or not.
 */
#include "folderdialog/folder_dialog.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "driver/instance.h"
#include "resources/resource.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"

namespace {

const char kPrompt[] = "Select the folder where Velmora should be installed.";
// Time allowed for each robot step, not for the whole run.
const DWORD kStepMs = 10000;

class Browser : public ::testing::Test {
protected:
    // Points g_hInstance at this test executable before each test, so code that loads resources
    // through g_hInstance finds this executable's.
    void SetUp() override { g_hInstance = GetModuleHandleA(NULL); }

    // Runs a fresh dialog with the robot's steps; the dialog stays for GetPath.
    AnsweredRun Run(const std::string& initialFolder, const std::vector<std::string>& steps)
    {
        // The initial folder is kept in the fixture, not taken from the caller's argument, so the
        // pointer handed to the dialog stays valid while m_dialog lives.
        m_initial = initialFolder;
        // emplace destroys any dialog from an earlier Run and builds a new one, so no state
        // carries over between calls.
        m_dialog.emplace("Setup", kPrompt, m_initial.c_str());
        // DoModal runs on this thread while the robot answers from its own process; DoModal's
        // return value becomes call.result.
        return CallAnswered(steps, kStepMs, [&] { return m_dialog->DoModal(); });
    }

    // Optional so that Run can rebuild the dialog each time, while the test still reads GetPath,
    // m_path and m_accepted after DoModal has returned.
    std::optional<FolderDialog> m_dialog;
    std::string m_initial;
};

TEST_F(Browser, ShowsTheInitialFolderWithOkEnabledAndCancelReturnsMinusOne)
{
    ScratchFolder scratch;
    // A folder the tree cannot select stays in the edit box as given.
    std::string initial = scratch / "not there yet\\Velmor32";
    // read records the edit box text and whether OK is enabled, as "edit=... ok=1"; browse-cancel
    // closes the browser.
    AnsweredRun call = Run(initial, {"read", "browse-cancel", "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    // Cancel shows no box, so the read is the only record.
    ASSERT_EQ(1u, call.seen.size()) << call.Describe();
    EXPECT_EQ("edit=" + initial + " ok=1", call.seen[0]);
    EXPECT_FALSE(FolderExists(scratch / "not there yet")) << "Cancel created a folder";
}

TEST_F(Browser, OkIsEnabledExactlyWhenTheEditBoxHoldsText)
{
    ScratchFolder scratch;
    // Clearing the text, typing one letter and clearing again toggles OK each time; empty text
    // gives ok=0.
    AnsweredRun call = Run(scratch.Path(), {"type=", "read", "type=C", "read", "type=", "read",
                                             "browse-cancel", "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    const std::vector<std::string> expected = {"edit= ok=0", "edit=C ok=1", "edit= ok=0"};
    EXPECT_EQ(expected, call.seen) << call.Describe();
}

TEST_F(Browser, RefusedTextKeepsTheBrowserOpen)
{
    ScratchFolder scratch;
    std::string malformed = scratch / "bad|name";
    std::string missing = scratch / "declined";
    // Each OK is refused. The malformed path gets the invalid-folder box, answered ok, and the
    // missing one gets the create question, answered no. The read after each shows the browser
    // still open with the typed text.
    AnsweredRun call = Run(scratch.Path(), {"type=" + malformed, "browse-ok", "ok", "read",
                                             "type=" + missing, "browse-ok", "no", "read",
                                             "browse-cancel", "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    const std::vector<std::string> expected = {
        LoadedBox(IDS_FOLDER_INVALID, malformed), "edit=" + malformed + " ok=1",
        LoadedBox(IDS_FOLDER_MISSING, missing), "edit=" + missing + " ok=1"};
    EXPECT_EQ(expected, call.seen) << call.Describe();
    // m_accepted stays 0 because neither OK went through.
    EXPECT_EQ(0, m_dialog->m_accepted) << "a refused OK was taken as accepted";
    EXPECT_FALSE(FolderExists(missing)) << "declined folder was created";
}

TEST_F(Browser, AcceptedTextIsReturnedExactlyAsTyped)
{
    ScratchFolder scratch;
    // Lower-case drive, inner blanks and dots: nothing may be trimmed or normalised.
    std::string typed = scratch / "New  Folder.v2\\sub";
    // Setting bit 0x20 turns the upper-case ASCII drive letter into lower case, for example 'C'
    // into 'c'.
    typed[0] = (char)(typed[0] | 0x20);
    // Yes to the create question makes the folder and ends the dialog with 1.
    AnsweredRun call = Run(scratch.Path(), {"type=" + typed, "browse-ok", "yes", "wait-gone"});
    EXPECT_EQ(1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    ASSERT_EQ(1u, call.seen.size()) << call.Describe();
    EXPECT_EQ(LoadedBox(IDS_FOLDER_MISSING, typed), call.seen[0]);
    EXPECT_STREQ(typed.c_str(), m_dialog->GetPath());
    EXPECT_TRUE(FolderExists(typed)) << typed << " was not created";
}

TEST_F(Browser, ExistingFolderIsAcceptedWithoutAQuestion)
{
    ScratchFolder scratch;
    // The initial folder does not exist, yet typing an existing one goes through without any box.
    AnsweredRun call = Run(scratch / "elsewhere", {"type=" + scratch.Path(), "browse-ok",
                                                    "wait-gone"});
    EXPECT_EQ(1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    EXPECT_TRUE(call.seen.empty() && call.dismissed.empty())
        << "expected no message: " << call.Describe();
    EXPECT_EQ(scratch.Path(), m_dialog->GetPath());
}

TEST_F(Browser, SecondOkUnderAnOpenQuestionIsIgnored)
{
    ScratchFolder scratch;
    std::string missing = scratch / "asked once";
    // The second browse-ok lands while the create question is open. It must bring no second
    // question, so after no the read still finds the browser open with the same text.
    AnsweredRun call = Run(scratch.Path(), {"type=" + missing, "browse-ok", "browse-ok", "no",
                                             "read", "browse-cancel", "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    const std::vector<std::string> expected = {LoadedBox(IDS_FOLDER_MISSING, missing),
                                               "edit=" + missing + " ok=1"};
    EXPECT_EQ(expected, call.seen) << call.Describe();
    EXPECT_TRUE(call.dismissed.empty()) << "a second question was asked: " << call.Describe();
}

TEST_F(Browser, EditsUnderAnOpenQuestionDoNotChangeTheAcceptedFolder)
{
    ScratchFolder scratch;
    std::string asked = scratch / "asked";
    std::string edited = scratch / "edited meanwhile";
    // The edit box changes while the question about asked is open; yes must create and keep asked,
    // not the edited text.
    AnsweredRun call = Run(scratch.Path(), {"type=" + asked, "browse-ok", "type=" + edited,
                                             "yes", "wait-gone"});
    EXPECT_EQ(1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    EXPECT_EQ(asked, m_dialog->GetPath()) << "the folder accepted is not the one asked about";
    EXPECT_TRUE(FolderExists(asked)) << asked << " was not created";
    EXPECT_FALSE(FolderExists(edited)) << edited << " was created without a question";
}

TEST_F(Browser, OnlyTheFirst259TypedCharactersCount)
{
    // Beyond character 259 the text turns malformed: validating all of it would bring
    // message 7 instead of the question.
    std::string kept = "C:\\" + std::string(256, 'a');
    // kept is 3 + 256 = 259 characters. The typed text goes on with "|beyond", which would be
    // malformed if it were checked.
    AnsweredRun call = Run("C:\\", {"type=" + kept + "|beyond", "browse-ok", "no", "read",
                                       "browse-cancel", "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    // m_path holds only the first 259 characters, while the edit box, read as seen[1], still shows
    // all of them; seen[0] is the box answered no.
    EXPECT_EQ(kept, m_dialog->m_path);
    ASSERT_EQ(2u, call.seen.size()) << call.Describe();
    EXPECT_EQ("edit=" + kept + "|beyond ok=1", call.seen[1]);
}

// The user's Documents folder as the system names it, "" when it has none. The test
// bench makes it a real folder of the prefix (Wine links it to the Unix home).
std::string DocumentsFolder()
{
    char path[MAX_PATH] = "";
    // On failure the result is "".
    if (FAILED(SHGetFolderPathA(NULL, CSIDL_PERSONAL, NULL, SHGFP_TYPE_CURRENT, path)))
        return "";
    return path;
}

TEST_F(Browser, FolderPickedInTheTreeIsOfferedAsValidationWantsItAndAccepted)
{
    // The shell gives Documents with a trailing backslash, which validation refuses
    // with message 7; a drive root keeps its backslash.
    const std::string documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty()) << "no Documents folder, error " << GetLastError();
    // labels is the chain of tree items the robot clicks, split by |; offered is the text the edit
    // box must then hold.
    const struct {
        const char* labels;
        std::string offered;
    } kPicks[] = {
        {"Desktop|Documents", documents},
        {"Desktop|My Computer| (C:)", "C:\\"},
    };
    // Each pick starts from a fresh scratch folder as the proposal, so the offered text can only
    // come from the pick.
    for (const auto& pick : kPicks) {
        SCOPED_TRACE(pick.labels);
        ScratchFolder scratch;
        AnsweredRun call = Run(scratch.Path(), {std::string("pick=") + pick.labels, "read",
                                                 "browse-ok", "wait-gone"});
        EXPECT_EQ(1, call.result) << call.Describe();
        EXPECT_TRUE(call.robotFinished) << call.Describe();
        const std::vector<std::string> expected = {"edit=" + pick.offered + " ok=1"};
        EXPECT_EQ(expected, call.seen) << call.Describe();
        EXPECT_TRUE(call.dismissed.empty()) << "the picked folder was refused: " << call.Describe();
        // The accepted path equals the offered text: Documents without its trailing backslash, and
        // the drive root with its own.
        EXPECT_EQ(pick.offered, m_dialog->GetPath());
    }
}

TEST_F(Browser, OkFollowsTheEditBoxAfterPicksOutsideTheFileSystem)
{
    // The browser's own check for file-system folders disables OK after our callback;
    // the proposal is back in the edit box, so OK must stay enabled.
    ScratchFolder scratch;
    // My Computer and Trash are not file-system folders. The edit box keeps the scratch proposal,
    // and OK stays enabled after each pick.
    AnsweredRun call = Run(scratch.Path(), {"pick=Desktop|My Computer", "read",
                                             "pick=Desktop|Trash", "read", "browse-ok",
                                             "wait-gone"});
    EXPECT_EQ(1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    const std::vector<std::string> expected = {"edit=" + scratch.Path() + " ok=1",
                                               "edit=" + scratch.Path() + " ok=1"};
    EXPECT_EQ(expected, call.seen) << call.Describe();
    EXPECT_EQ(scratch.Path(), m_dialog->GetPath());
}

TEST_F(Browser, OpensWithTheFocusInTheEditBoxSoThatTypingReplacesTheProposal)
{
    ScratchFolder scratch;
    std::string typed = scratch / "typed";
    // focus records which control holds the focus and its selected text. keys types as a user
    // would, so the text replaces the whole selected proposal.
    AnsweredRun call = Run(scratch.Path(), {"focus", "keys=" + typed, "read", "browse-cancel",
                                             "wait-gone"});
    EXPECT_EQ(-1, call.result) << call.Describe();
    EXPECT_TRUE(call.robotFinished) << call.Describe();
    const std::vector<std::string> expected = {"focus=edit selected=" + scratch.Path(),
                                               "edit=" + typed + " ok=1"};
    EXPECT_EQ(expected, call.seen) << call.Describe();
}

}  // namespace
