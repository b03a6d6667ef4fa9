// A fixture with the library started over a recording widgetset, and shut
// down (forms freed, queue emptied) after each test.
#pragma once

#include "RecordingWidgetSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace testvcl {

inline void DrainMessageQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

class LibraryTest : public testing::Test {
  protected:
    void SetUp() override {
        DrainMessageQueue();
        auto widgetSet = std::make_unique<RecordingWidgetSet>();
        recorder = widgetSet.get();
        vcl::SetWidgetSet(std::move(widgetSet));
        vcl::StartUp();
    }
    void TearDown() override {
        vcl::ShutDown();
        DrainMessageQueue();
    }

    RecordingWidgetSet* recorder = nullptr;
};

} // namespace testvcl
