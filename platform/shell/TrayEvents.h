#pragma once

// How the tray icon's mouse events become the notification messages 512..521 (internal to
// the shell stand-in; tests use it).

#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <vector>

class QEvent;

namespace shell::detail {

// The message of a mouse event on the icon's own widget (XEmbed), or 0 for other events.
int32_t trayMessageFor(const QEvent& event);

// The messages an activation stands for where the platform reports only activations
// (StatusNotifierItem over D-Bus).
std::vector<int32_t> trayMessagesFor(QSystemTrayIcon::ActivationReason reason);

// Watches the icon's own widget and hands each mouse event's message to `sink`.
class TrayMouseFilter : public QObject {
public:
    TrayMouseFilter(QObject* parent, std::function<void(int32_t)> sink);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int32_t)> m_sink;
};

// The mouse move the owner form receives for a message: X is the message number times
// twips per pixel, such that X divided by twips per pixel in single precision gives the
// number back exactly.
float mouseMoveX(int32_t message);

} // namespace shell::detail
