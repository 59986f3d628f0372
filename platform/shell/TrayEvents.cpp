/*
 * Turns mouse activity on the tray icon into the notification message numbers 512 to 521, and
 * turns a message into the X of the mouse move that carries it. Events on the icon's own widget go
 * through trayMessageFor, usually by way of TrayMouseFilter, which hands each nonzero message to
 * its sink. Where the platform reports only activations, trayMessagesFor gives the sequence of
 * messages instead. mouseMoveX encodes a message as a single-precision X that divides back to the
 * exact number.
 */
#include "platform/shell/TrayEvents.h"
#include "platform/forms/App.h"
#include "platform/shell/Tray.h"

#include <QMouseEvent>
#include <cmath>

namespace shell::detail {
namespace {

// Down, up and double click of a button are three consecutive messages.
int32_t firstMessageOf(Qt::MouseButton button)
{
    // Any other button, including the no-button of a plain move, gives 0, which the callers below
    // treat as no message.
    switch (button) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN;
    case Qt::RightButton:
        return WM_RBUTTONDOWN;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN;
    default:
        return 0;
    }
}

} // namespace

int32_t trayMessageFor(const QEvent& event)
{
    const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
    if (!mouse)
        return 0;
    const int32_t first = firstMessageOf(mouse->button());
    switch (event.type()) {
    case QEvent::MouseMove:
        return WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
        return first;
    case QEvent::MouseButtonRelease:
        // Release and double click are one and two past the press, so the right button gives 516,
        // 517 and 518. An unknown button stays 0.
        return first ? first + 1 : 0;
    case QEvent::MouseButtonDblClick:
        return first ? first + 2 : 0;
    default:
        return 0;
    }
}

std::vector<int32_t> trayMessagesFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // A context activation stands for a whole right click, so the press and then the release
        // are both sent.
        return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::Trigger:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
        // Only the double-click message is sent, without a press and release around it.
        return {WM_LBUTTONDBLCLK};
    case QSystemTrayIcon::MiddleClick:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default:
        return {};
    }
}

TrayMouseFilter::TrayMouseFilter(QObject* parent, std::function<void(int32_t)> sink)
    : QObject(parent)
    , m_sink(std::move(sink))
{
}

bool TrayMouseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (const int32_t message = trayMessageFor(*event))
        m_sink(message);
    // The base filter returns false, so the widget still receives every event it would have had.
    return QObject::eventFilter(watched, event);
}

float mouseMoveX(int32_t message)
{
    const float twipsPerPixel = forms::Screen::TwipsPerPixelX();
    const float number = float(message);
    // At 15 twips per pixel, 513 gives 7695, which divides back exactly, so the loop never steps.
    float x = number * twipsPerPixel;
    // The product is rounded; step to a neighbour that divides back exactly.
    for (int step = 0; step < 4 && x / twipsPerPixel != number; ++step)
        x = std::nextafter(x, x / twipsPerPixel < number ? INFINITY : -INFINITY);
    return x;
}

} // namespace shell::detail
