// A shown viewer window for a test, on the offscreen platform.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "MainWindow.h"

// Gives each test its own shown MainWindow, created in SetUp and destroyed with the fixture.
class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        // FitWidth cases rely on this 1000-pixel default width.
        window->resize(1000, 800);
        window->show();
        // Waiting until the window is exposed gives real viewport sizes and grabs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void Open(const QString& path)
    {
        ASSERT_FALSE(path.isEmpty()) << "the test file could not be made";
        // OpenFile returns an empty string on success and a message otherwise.
        ASSERT_EQ(window->OpenFile(path), QString());
    }

    std::unique_ptr<MainWindow> window;
};
