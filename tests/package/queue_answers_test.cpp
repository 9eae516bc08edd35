// The answers given where no person is there, and the callback that gives them in
// place of the Setup API's default handling.
#include "package/queue_answers.h"

#include <gtest/gtest.h>

#include "package/inf_runner.h"
#include "package/queue_watch.h"
#include "tests/support/scratch.h"

TEST(QueueAnswers, NoPersonThereAnswersEveryQuestionAsTheTableSays)
{
    // The tag file data.cab exists in this folder, so a medium tagged with it counts as present.
    ScratchFolder source;
    WriteWholeFile(source / "data.cab", "cabinet");
    FILEPATHS_A paths = {};
    paths.Source = "C:\\src\\a.txt";
    paths.Target = "C:\\dst\\a.txt";
    SOURCE_MEDIA_A present = {};
    present.Tagfile = "data.cab";
    present.SourcePath = source.Path().c_str();
    present.SourceFile = "a.txt";
    // Only the tag file differs: other.cab is not in the source folder.
    SOURCE_MEDIA_A missing = present;
    missing.Tagfile = "other.cab";
    // Without a tag file the medium's presence is judged by its SourceFile, here data.cab, which
    // exists.
    SOURCE_MEDIA_A plainFile = present;
    plainFile.Tagfile = "";
    plainFile.SourceFile = "data.cab";
    // One question per row, with its parameter and the answer expected when no person is there;
    // errors are skipped, and existing or newer targets get FALSE.
    struct Row {
        const char* name;
        UINT notification;
        UINT_PTR param1;
        UINT answer;
    } const rows[] = {
        {"medium whose tag file is there", SPFILENOTIFY_NEEDMEDIA, (UINT_PTR)&present, FILEOP_DOIT},
        {"medium whose tag file is missing", SPFILENOTIFY_NEEDMEDIA, (UINT_PTR)&missing, FILEOP_SKIP},
        {"medium without a tag file, its file there", SPFILENOTIFY_NEEDMEDIA, (UINT_PTR)&plainFile, FILEOP_DOIT},
        {"copy error", SPFILENOTIFY_COPYERROR, (UINT_PTR)&paths, FILEOP_SKIP},
        {"delete error", SPFILENOTIFY_DELETEERROR, (UINT_PTR)&paths, FILEOP_SKIP},
        {"rename error", SPFILENOTIFY_RENAMEERROR, (UINT_PTR)&paths, FILEOP_SKIP},
        {"newer target", SPFILENOTIFY_TARGETNEWER, (UINT_PTR)&paths, FALSE},
        {"existing target", SPFILENOTIFY_TARGETEXISTS, (UINT_PTR)&paths, FALSE},
    };
    // Each row must be recognised as a question before its answer is checked.
    for (const Row& row : rows) {
        EXPECT_TRUE(IsQueueQuestion(row.notification)) << row.name;
        EXPECT_EQ(row.answer, AnswerQueueQuestion(row.notification, row.param1)) << row.name;
    }
    // Progress notifications ask nothing, so they must not be treated as questions.
    for (UINT progress : {SPFILENOTIFY_STARTQUEUE, SPFILENOTIFY_STARTCOPY, SPFILENOTIFY_ENDCOPY,
                          SPFILENOTIFY_STARTDELETE, SPFILENOTIFY_ENDDELETE})
        EXPECT_FALSE(IsQueueQuestion(progress)) << progress;
}

// Wine's default handling answers a missing medium with "retry" without asking;
// where no person is there the callback must not ask it at all, and skips at once.
TEST(QueueAnswers, TheCallbackAnswersAMissingMediumItselfWhereNoPersonIsThere)
{
    // The folder is left empty, so the tag file data.cab is missing.
    ScratchFolder source;
    SOURCE_MEDIA_A missing = {};
    missing.Tagfile = "data.cab";
    missing.SourcePath = source.Path().c_str();
    missing.SourceFile = "a.txt";
    // Buffer for a new path, passed as the callback's second parameter.
    char newPath[MAX_PATH] = "";
    for (int unattended : {0, 1}) {
        QueueWatch watch;
        // A real default context, so the attended case falls through to Wine's default handling.
        PVOID defaultContext = SetupInitDefaultQueueCallbackEx(NULL, (HWND)INVALID_HANDLE_VALUE, 0, 0, NULL);
        ASSERT_TRUE(StartQueueWatch(&watch, defaultContext, 0));
        // Set after StartQueueWatch, so each round decides whether the callback answers itself or
        // defers.
        watch.answersQuestions = unattended;
        UINT answer = InfQueueCallback(&watch, SPFILENOTIFY_NEEDMEDIA, (UINT_PTR)&missing, (UINT_PTR)newPath);
        if (unattended) {
            EXPECT_EQ((UINT)FILEOP_SKIP, answer) << "the default handling was asked";
            // The skip also counts one file as missed.
            EXPECT_EQ(1, watch.filesMissed);
        } else {
            EXPECT_NE((UINT)FILEOP_SKIP, answer) << "Wine's default handling retries a missing medium first";
        }
        EndQueueWatch(&watch);
    }
}

TEST(QueueAnswers, TheRemovalKeepsOnlyTheUninstallersOwnFileAndInf)
{
    // Only the exact names uninst.exe and install.inf count, in any case and with or without a
    // folder; a longer name, a backup copy or a folder called uninst.exe does not.
    const std::pair<const char*, int> rows[] = {
        {"C:\\V\\uninst.exe", 1}, {"C:\\V\\UNINST.EXE", 1}, {"C:\\V\\Install.inf", 1}, {"C:\\V\\install.inf", 1},
        {"install.inf", 1},       {"C:\\V\\readme.txt", 0}, {"C:\\V\\uninst.exe.bak", 0}, {"C:\\uninst.exe\\a.txt", 0},
        {"C:\\V\\myuninst.exe", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, IsUninstallerFile(row.first)) << row.first;
}
