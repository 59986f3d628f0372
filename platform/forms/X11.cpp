/*
 * Speaks EWMH to the window manager over the X connection Qt already holds, by reading and writing
 * window properties and sending client messages to the root window. Most functions begin by
 * getting that connection and, where a window is involved, its native id, and they return with
 * nothing done when either is missing, so other platforms see no-ops or empty results. Atom names
 * are cached for the whole process, and panel bands are cached for a second. serverAnswers alone
 * opens a connection of its own. Writes are flushed at once, so the window manager sees them
 * without waiting for Qt's next flush.
 */
#include "platform/forms/X11.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace forms::x11 {
namespace {

xcb_connection_t* connection()
{
    // The native interface is null when Qt runs on a platform other than xcb.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// An atom never changes while the connection lasts: each is asked of the X server once, not
// at every use (a round trip each; showing a note used about ten).
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    static auto* known = new std::map<std::string, xcb_atom_t>; // never destroyed, as the forms
    if (const auto it = known->find(name); it != known->end())
        return it->second;
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // Only successful lookups are cached, so a name the server did not intern is asked again the
    // next time.
    if (result != XCB_ATOM_NONE)
        known->emplace(name, result);
    return result;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    // The first screen's root window only.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The X window of a widget that has one. Qt may have re-created it since the widget
// learned its id, so the id is asked of the QWindow.
xcb_window_t nativeWindow(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    // A widget with no platform window yet gives XCB_WINDOW_NONE, on which callers return.
    return handle && handle->handle() ? xcb_window_t(handle->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

// The values of a 32-bit property; none when it is not there.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 uint32_t length)
{
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, length), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, type);
    std::copy(data.begin(), data.end(), event.data.data32);
    // With these masks, the event reaches the window manager, which is what EWMH requires for root
    // messages.
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool windowManagerSupports(xcb_connection_t* c, const char* name)
{
    const std::vector<uint32_t> supported
        = property32(c, rootWindow(c), atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    return std::find(supported.begin(), supported.end(), atom(c, name)) != supported.end();
}

} // namespace

bool isX11()
{
    return connection() != nullptr;
}

void setNetWmState(QWidget* window, const char* state, bool on)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = c ? nativeWindow(window) : xcb_window_t(XCB_WINDOW_NONE);
    if (id == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t value = atom(c, state);
    if (window->isVisible()) {
        // _NET_WM_STATE_ADD or _REMOVE, from a normal application.
        sendToRoot(c, id, "_NET_WM_STATE", {on ? 1u : 0u, value, 0u, 1u});
        return;
    }
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    std::vector<uint32_t> states = property32(c, id, netWmState, XCB_ATOM_ATOM, 1024);
    // Erasing before appending keeps the atom at most once: {A, B} with B turned on stays {A, B}.
    std::erase(states, value);
    if (on)
        states.push_back(value);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_flush(c);
}

void keepEmptyTitle(QWidget* window)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = c ? nativeWindow(window) : xcb_window_t(XCB_WINDOW_NONE);
    if (id == XCB_WINDOW_NONE || !window->windowTitle().isEmpty())
        return;
    // Both names are emptied with zero-length writes, as a window manager may read either one.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
}

void setUtilityType(QWidget* window)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = c ? nativeWindow(window) : xcb_window_t(XCB_WINDOW_NONE);
    // Only an unmapped window is changed, since the window manager reads the type when the window
    // maps.
    if (id == XCB_WINDOW_NONE || window->isVisible())
        return;
    const xcb_atom_t utility = atom(c, "_NET_WM_WINDOW_TYPE_UTILITY");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &utility);
    xcb_flush(c);
}

std::vector<PanelBand> panelBands()
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    // Read again at most once a second: an opening asks for every note it shows, and the
    // bands take a round trip for each window the window manager manages.
    static auto* last = new std::pair<qint64, std::vector<PanelBand>>(-1, {});
    const qint64 now = monotonicMs();
    // A first value of -1 marks a cache that has never been filled.
    if (last->first >= 0 && now - last->first < 1000)
        return last->second;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL"), plain = atom(c, "_NET_WM_STRUT");
    std::vector<PanelBand> bands;
    for (const uint32_t window : property32(c, screen->root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096)) {
        // left, right, top, bottom; then each band's start and end along its edge
        std::vector<uint32_t> strut = property32(c, window, partial, XCB_ATOM_CARDINAL, 12);
        // Without the 12 partial values, the 4 plain ones are used, with bands spanning whole
        // edges: 0 to height-1 for left and right, and 0 to width-1 for top and bottom. On a
        // 1920×1080 screen, {0, 0, 30, 0} becomes a top band QRect(0, 0, 1920, 30).
        if (strut.size() < 12) {
            strut = property32(c, window, plain, XCB_ATOM_CARDINAL, 4);
            if (strut.size() < 4)
                continue;
            strut.resize(4);
            strut.insert(
                strut.end(),
                {0, uint32_t(height - 1), 0, uint32_t(height - 1), 0, uint32_t(width - 1), 0, uint32_t(width - 1)});
        }
        // Both ends are inclusive: 0 to 1079 gives 1080.
        const auto along = [&](int start, int end) { return int(end) - int(start) + 1; };
        // Each edge with a nonzero width gives its own band, so one window can add several.
        if (strut[0])
            bands.push_back({PanelBand::Left, QRect(0, int(strut[4]), int(strut[0]), along(strut[4], strut[5]))});
        if (strut[1])
            bands.push_back({PanelBand::Right,
                             QRect(width - int(strut[1]), int(strut[6]), int(strut[1]), along(strut[6], strut[7]))});
        if (strut[2])
            bands.push_back({PanelBand::Top, QRect(int(strut[8]), 0, along(strut[8], strut[9]), int(strut[2]))});
        if (strut[3])
            bands.push_back(
                {PanelBand::Bottom,
                 QRect(int(strut[10]), height - int(strut[3]), along(strut[10], strut[11]), int(strut[3]))});
    }
    *last = {now, bands};
    return bands;
}

std::optional<QMargins> requestFrameExtents(Qt::WindowFlags flags, bool fixedSize)
{
    constexpr int kWaitMs = 200;
    xcb_connection_t* c = connection();
    if (!c || !windowManagerSupports(c, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    // The probe has the same flags and is never shown. winId() makes its native window without
    // mapping it, and the probe is destroyed on return.
    QWidget probe(nullptr, flags);
    if (fixedSize)
        probe.setFixedSize(100, 100);
    probe.winId();
    const xcb_window_t id = nativeWindow(&probe);
    sendToRoot(c, id, "_NET_REQUEST_FRAME_EXTENTS", {});
    // The window manager answers by setting the property on the window.
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    QElapsedTimer elapsed;
    elapsed.start();
    // Polls every 2 ms for up to 200 ms, blocking the calling thread.
    do {
        const std::vector<uint32_t> values = property32(c, id, extents, XCB_ATOM_CARDINAL, 4);
        if (values.size() == 4) // left, right, top, bottom
            return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
        QThread::msleep(2);
    } while (elapsed.elapsed() < kWaitMs);
    return std::nullopt;
}

bool serverAnswers()
{
    // xcb_connect returns an error-flagged connection instead of null on failure, and
    // xcb_disconnect frees it either way.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return answers;
}

bool systemTrayOwned()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // S0 is the tray selection for screen 0.
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

} // namespace forms::x11
