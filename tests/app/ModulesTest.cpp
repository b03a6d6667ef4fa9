// Tests of the modules' start-up and exit work.
#include "MBCS.h"
#include "Modules.h"
#include "Utils.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

TEST(Modules, StartInOrderAndStopInReverse) {
    EXPECT_EQ(ModuleNames(),
              (std::vector<std::string>{"Forms", "TreeScan", "MBCS", "Utils", "MainForm"}));
    StartUpModules();
    EXPECT_NE(vcl::Application, nullptr);
    EXPECT_EQ(DegreeSign, DegreeSignForCodePage(GetACP()));
    ShutDownModules();
    EXPECT_EQ(DegreeSign, "");
    EXPECT_EQ(DwmLibrary, nullptr);
    ShutDownModules(); // exit work runs once
    EXPECT_EQ(DegreeSign, "");
}
