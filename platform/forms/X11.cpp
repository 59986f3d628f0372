#include "platform/forms/X11.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace forms::x11 {
namespace {

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::free(reply);
    return root;
}

// _NET_WM_STATE change of a mapped window: a client message to the root window.
void changeState(xcb_connection_t* c, xcb_window_t window, bool add, xcb_atom_t state)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "_NET_WM_STATE");
    event.data.data32[0] = add ? 1 : 0;   // _NET_WM_STATE_ADD / _REMOVE
    event.data.data32[1] = state;
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;             // from a normal application
    xcb_send_event(c, 0, rootOf(c, window),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

void skipTaskbar(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (window->isVisible()) {
        changeState(c, id, true, skip);
        return;
    }
    // Before the map the state is a property of the window (Qt adds its own states to it).
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(c);
}

void setStaysOnTop(QWidget* window, bool on)
{
    xcb_connection_t* c = connection();
    if (!c || !window->internalWinId())
        return;
    changeState(c, xcb_window_t(window->internalWinId()), on, atom(c, "_NET_WM_STATE_ABOVE"));
}

} // namespace forms::x11
