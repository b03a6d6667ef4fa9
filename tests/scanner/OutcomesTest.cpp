// The triage of the system's answers (Outcomes.h): one table, the same on
// both systems, for every act of a run.
#include "Outcomes.h"

#include <gtest/gtest.h>

// Checks two steps that follow one another: Triage turns an act and its error code into an
// outcome, and IsReported and MeansNothingRan then answer yes or no about that outcome. The first
// test pins the outcomes, the second the answers, and each loops over its own table of expected
// rows. They share no state, so their order does not matter.
TEST(Outcomes, EachAnswerMeansOneThingForEachAct) {
    using A = TAct;
    using O = TOutcome;
    // The act matters as much as the code: ERROR_DIRECTORY is Unreadable for LookAtFile, Gone for
    // ReadFolder and RemoveFolder, and NotAFolder for ReadStartFolder.
    struct Case {
        TAct act;
        DWORD error;
        TOutcome outcome;
    } const cases[] = {
        {A::LookAtFile, 0, O::Done},
        {A::LookAtFile, ERROR_FILE_NOT_FOUND, O::Gone},
        {A::LookAtFile, ERROR_PATH_NOT_FOUND, O::Gone},
        {A::LookAtFile, ERROR_OPERATION_ABORTED, O::Stopped},
        {A::LookAtFile, ERROR_ACCESS_DENIED, O::Unreadable},
        {A::LookAtFile, ERROR_DIRECTORY, O::Unreadable},

        {A::DeleteFile, 0, O::Done},
        {A::DeleteFile, ERROR_FILE_NOT_FOUND, O::Gone},
        {A::DeleteFile, ERROR_PATH_NOT_FOUND, O::Gone},
        {A::DeleteFile, ERROR_OPERATION_ABORTED, O::Stopped},
        {A::DeleteFile, ERROR_ACCESS_DENIED, O::Refused},
        {A::DeleteFile, ERROR_SHARING_VIOLATION, O::Refused},

        {A::ReadFolder, 0, O::Done},
        {A::ReadFolder, ERROR_FILE_NOT_FOUND, O::Gone},
        {A::ReadFolder, ERROR_PATH_NOT_FOUND, O::Gone},
        {A::ReadFolder, ERROR_DIRECTORY, O::Gone}, // a file, a link, a mount now
        {A::ReadFolder, ERROR_OPERATION_ABORTED, O::Stopped},
        {A::ReadFolder, ERROR_ACCESS_DENIED, O::Unreadable},
        {A::ReadFolder, ERROR_CANT_ACCESS_FILE, O::Unreadable}, // still listed as it was

        {A::ReadStartFolder, 0, O::Done},
        {A::ReadStartFolder, ERROR_DIRECTORY, O::NotAFolder},
        {A::ReadStartFolder, ERROR_PATH_NOT_FOUND, O::NoSuchFolder},
        {A::ReadStartFolder, ERROR_FILE_NOT_FOUND, O::NoSuchFolder},
        {A::ReadStartFolder, ERROR_OPERATION_ABORTED, O::Stopped},
        {A::ReadStartFolder, ERROR_ACCESS_DENIED, O::Unreadable},

        {A::RemoveFolder, 0, O::Done},
        {A::RemoveFolder, ERROR_DIR_NOT_EMPTY, O::KeptByRules},
        {A::RemoveFolder, ERROR_FILE_READ_ONLY, O::KeptByRules},
        {A::RemoveFolder, ERROR_BUSY, O::KeptByRules},
        {A::RemoveFolder, ERROR_FILE_NOT_FOUND, O::Gone},
        {A::RemoveFolder, ERROR_PATH_NOT_FOUND, O::Gone},
        {A::RemoveFolder, ERROR_DIRECTORY, O::Gone},
        {A::RemoveFolder, ERROR_OPERATION_ABORTED, O::Stopped},
        {A::RemoveFolder, ERROR_ACCESS_DENIED, O::Refused},
        {A::RemoveFolder, ERROR_SHARING_VIOLATION, O::Refused},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong row; the
    // message gives act and code as numbers to find the row by.
    for (const Case& c : cases)
        EXPECT_EQ(Triage(c.act, c.error), c.outcome)
            << "act " << static_cast<int>(c.act) << ", error " << c.error;
}

TEST(Outcomes, OnlyFailuresAreReportedAndOnlyAStartFolderGoneMeansNothingRan) {
    // For example, ERROR_PATH_NOT_FOUND triages to Gone for ReadFolder, which is silent, but to
    // NoSuchFolder for ReadStartFolder, which is reported and means nothing ran.
    struct Case {
        TOutcome outcome;
        // Two separate answers: Refused and Unreadable are reported although the run took place.
        bool reported, nothingRan;
    } const cases[] = {
        {TOutcome::Done, false, false},        {TOutcome::Gone, false, false},
        {TOutcome::KeptByRules, false, false}, {TOutcome::Stopped, false, false},
        {TOutcome::Refused, true, false},      {TOutcome::Unreadable, true, false},
        {TOutcome::NotAFolder, true, true},    {TOutcome::NoSuchFolder, true, true},
    };
    // The rows are listed by hand, so an outcome added to TOutcome goes unchecked until it gets a
    // row here.
    for (const Case& c : cases) {
        EXPECT_EQ(IsReported(c.outcome), c.reported) << static_cast<int>(c.outcome);
        EXPECT_EQ(MeansNothingRan(c.outcome), c.nothingRan) << static_cast<int>(c.outcome);
    }
}
