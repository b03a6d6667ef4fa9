// The program built from a form description that declares a component of
// another class than its field (the scanner as a timer): it says so and
// runs nothing, on a tree where the shipped program would delete.
#include "ProgramRun.h"

#include <gtest/gtest.h>

namespace {

class MistypedDescription : public ProgramTest {};

TEST_F(MistypedDescription, NamesTheComponentAndBothClassesAndDeletesNothing) {
    tree.File("old.log", Old);
    const ProgramResult result =
        RunProgramBuild(SNIPWOOD_MISTYPED_PROGRAM, {"7", tree.Path(), "*.log"});
    EXPECT_EQ(result.exitCode, 2); // nothing was run
    EXPECT_NE(result.err.find("TreeScanner is a TTimer, but its field is a TTreeScanner"),
              std::string::npos)
        << result.err;
    // No window was drawn and no handler ran: nothing on the output, the
    // old file still there.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(tree.Exists("old.log"));

    // The shipped program deletes it.
    Snipwood({"7", tree.Path(), "*.log"});
    EXPECT_FALSE(tree.Exists("old.log"));
}

} // namespace
