// The program's BeforeWalkStep, alone in its file so that the tests' own
// takes its place (WalkStep.h): a step of the walk is taken as it comes.
#include "WalkStep.h"

DWORD BeforeWalkStep(TWalkStep, std::string_view, std::string_view) {
    return 0;
}
