#pragma once

#include "platform/forms/App.h"
#include "platform/forms/Form.h"
#include "platform/forms/Testing.h"
#include "platform/shell/Testing.h"
#include "platform/shell/Tray.h"

#include <QIcon>
#include <QPixmap>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace shelltest {

using namespace shell;

// An owner of the icon, as the program's main form: it adds the icon at load and decodes
// the mouse moves it receives.
class TrayOwner : public forms::Form {
public:
    TrayOwner()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkGreen);
        setIcon(QIcon(pixmap));
    }
    NOTIFYICONDATA record;
    std::vector<float> messages;

protected:
    void Form_Load() override
    {
        record.cbSize = 88;
        record.hWnd = hWnd();
        record.uID = 1;
        record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        record.uCallbackMessage = WM_MOUSEMOVE;
        record.hIcon = iconHandle(Icon());
        std::memset(record.szTip, ' ', sizeof record.szTip);
        std::memcpy(record.szTip, "Vedivad", 8); // with its NUL
        Shell_NotifyIconA(NIM_ADD, record);
    }
    void Form_MouseMove(int16_t, int16_t, float X, float) override
    {
        messages.push_back(X / forms::Screen::TwipsPerPixelX());
    }
};

// Waits are QTest::qWaitFor under an expectation: QTRY_* report a timeout to QtTest, and
// GoogleTest would count the test as passed.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::testing::reset();
        shell::testing::reset();
    }
};

} // namespace shelltest
