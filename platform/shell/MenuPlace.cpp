#include "platform/shell/MenuPlace.h"
#include "platform/forms/FormGeometry.h"

#include <QDBusMessage>

// Qt's hook for every D-Bus call that reaches the program, run on the user-interface thread
// before the call is handled. Exported by QtDBus 6 (qdbusintegrator.cpp; used with 6.4.2) but in no public header.
Q_DBUS_EXPORT void qDBusAddSpyHook(void (*)(const QDBusMessage&));

namespace shell::detail {
namespace {

constexpr qint64 kAskLastsMs = 1000;

struct Ask {
    QPoint place;
    qint64 atMs = 0;
};
std::optional<Ask> lastAsk;

} // namespace

void watchMenuPlaceAsks()
{
    static const bool watching = [] {
        qDBusAddSpyHook(noteMenuPlaceAsk);
        return true;
    }();
    (void)watching;
}

void noteMenuPlaceAsk(const QDBusMessage& message)
{
    if (message.type() != QDBusMessage::MethodCallMessage
        || message.interface() != QLatin1String("org.kde.StatusNotifierItem")
        || message.member() != QLatin1String("ContextMenu") || message.arguments().size() != 2)
        return;
    const QPoint place(message.arguments()[0].toInt(), message.arguments()[1].toInt());
    if (place.isNull())
        lastAsk.reset();
    else
        lastAsk = Ask{place, forms::monotonicMs()};
}

std::optional<QPoint> takeAskedMenuPlace()
{
    std::optional<Ask> ask;
    std::swap(ask, lastAsk);
    if (!ask || forms::monotonicMs() - ask->atMs > kAskLastsMs)
        return std::nullopt;
    return ask->place;
}

} // namespace shell::detail
