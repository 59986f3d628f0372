#!/usr/bin/python3
# The system's Python on purpose: python3-gi belongs to it, and a python3 found earlier on PATH
# may lack it.
"""A StatusNotifierItem tray of the tests' own: a watcher with one host, on the session bus
that DBUS_SESSION_BUS_ADDRESS names, and the calls that a tray makes on the items it shows.

  sni_host.py serve                 the watcher and its host, until ended; a line on standard
                                    output for each item registered or gone
  sni_host.py items                 the registered items, one "BUS/PATH" a line
  sni_host.py props ITEM            what a tray shows of the item, one "Name=value" a line
  sni_host.py call ITEM METHOD ARG...
                                    ContextMenu X Y, Activate X Y, SecondaryActivate X Y or
                                    Scroll DELTA ORIENTATION, as the tray calls them
  sni_host.py menu ITEM             the menu the item exports (com.canonical.dbusmenu), as a
                                    tray that shows it itself reads it: one "ID LABEL" a line,
                                    a submenu's items indented under it by two spaces each
  sni_host.py click ITEM ID         that item of the menu chosen, as such a tray reports it
"""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
PROTOCOL_VERSION = 0

WATCHER_XML = f"""
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""

METHOD_SIGNATURES = {
    "ContextMenu": ("(ii)", (int, int)),
    "Activate": ("(ii)", (int, int)),
    "SecondaryActivate": ("(ii)", (int, int)),
    "Scroll": ("(is)", (int, str)),
}


class Watcher:
    """The watcher's state: the items by "BUS/PATH", and the hosts by bus name."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.hosts = set()
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                             "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE,
                             self.name_owner_changed)

    def emit(self, name, parameters=None):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER, name, parameters)

    def properties_changed(self, name, value):
        self.bus.emit_signal(None, WATCHER_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (WATCHER, {name: value}, [])))

    def method_call(self, bus, sender, path, interface, method, parameters, invocation):
        (service,) = parameters.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item names its bus (the default object path then) or its object path on the
            # caller's bus.
            item = sender + service if service.startswith("/") else service + ITEM_PATH
            if item not in self.items:
                self.items.append(item)
                self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
                self.properties_changed("RegisteredStatusNotifierItems", GLib.Variant("as", self.items))
                print(f"registered {item}", flush=True)
        elif method == "RegisterStatusNotifierHost":
            self.hosts.add(service)
            self.emit("StatusNotifierHostRegistered")
        invocation.return_value(None)

    def get_property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        if name == "ProtocolVersion":
            return GLib.Variant("i", PROTOCOL_VERSION)
        return None

    def name_owner_changed(self, bus, sender, path, interface, signal, parameters):
        name, _, new_owner = parameters.unpack()
        if new_owner:
            return
        for item in [i for i in self.items if i.split("/", 1)[0] == name]:
            self.items.remove(item)
            self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
            self.properties_changed("RegisteredStatusNotifierItems", GLib.Variant("as", self.items))
            print(f"unregistered {item}", flush=True)
        if name in self.hosts:
            self.hosts.discard(name)
            self.emit("StatusNotifierHostUnregistered")


def serve():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object(WATCHER_PATH, interface, watcher.method_call, watcher.get_property, None)
    loop = GLib.MainLoop()

    def own(name):
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "RequestName", GLib.Variant("(su)", (name, 4)),  # DO_NOT_QUEUE
                              GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:  # PRIMARY_OWNER
            sys.exit(f"{name} is taken on this bus")

    # The host first, so that a program asking the watcher finds a host at once.
    host = f"org.kde.StatusNotifierHost-{os.getpid()}"
    own(host)
    watcher.hosts.add(host)
    own(WATCHER)
    watcher.emit("StatusNotifierHostRegistered")
    print("ready", flush=True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)  # SIGTERM
    loop.run()


def session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def split_item(item):
    bus_name, _, path = item.partition("/")
    return bus_name, "/" + path


def items():
    reply = session_bus().call_sync(WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                                    GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")),
                                    GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 2000, None)
    for item in reply.unpack()[0]:
        print(item)


def props(item):
    bus_name, path = split_item(item)
    reply = session_bus().call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "GetAll",
                                    GLib.Variant("(s)", (ITEM,)), GLib.VariantType("(a{sv})"),
                                    Gio.DBusCallFlags.NONE, 2000, None)
    values = reply.unpack()[0]
    for name in ("Id", "Title", "Status", "Category", "IconName", "Menu", "ItemIsMenu"):
        print(f"{name}={values.get(name, '')}")
    # ToolTip: (icon name, icon pixmaps, title, text)
    tip = values.get("ToolTip", ("", [], "", ""))
    print(f"ToolTipTitle={tip[2]}")
    # IconPixmap: (width, height, ARGB32 bytes in network order) for each size; a pixel whose
    # alpha is not 0 shows.
    pixmaps = values.get("IconPixmap", [])
    print("IconPixmap=" + " ".join(f"{w}x{h}" for w, h, _ in pixmaps))
    print("IconPixelsShown=" + " ".join(str(sum(1 for a in bytes(data)[0::4] if a)) for _, _, data in pixmaps))


def call(item, method, args):
    signature, types = METHOD_SIGNATURES[method]
    values = tuple(kind(arg) for kind, arg in zip(types, args, strict=True))
    bus_name, path = split_item(item)
    session_bus().call_sync(bus_name, path, ITEM, method, GLib.Variant(signature, values), None,
                            Gio.DBusCallFlags.NONE, 2000, None)


DBUSMENU = "com.canonical.dbusmenu"


def menu_path(item):
    bus_name, path = split_item(item)
    reply = session_bus().call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                                    GLib.Variant("(ss)", (ITEM, "Menu")), GLib.VariantType("(v)"),
                                    Gio.DBusCallFlags.NONE, 2000, None)
    return bus_name, reply.unpack()[0]


def menu(item):
    bus_name, path = menu_path(item)
    bus = session_bus()
    # A tray tells the menu it is about to show it, then reads its layout.
    bus.call_sync(bus_name, path, DBUSMENU, "AboutToShow", GLib.Variant("(i)", (0,)), None,
                  Gio.DBusCallFlags.NONE, 2000, None)
    reply = bus.call_sync(bus_name, path, DBUSMENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                          GLib.VariantType("(u(ia{sv}av))"), Gio.DBusCallFlags.NONE, 2000, None)

    def show(node, depth):
        item_id, properties, children = node
        if depth >= 0 and properties.get("visible", True):
            print(f"{'  ' * depth}{item_id} {properties.get('label', '')}")
        for child in children:
            show(child, depth + 1)

    show(reply.unpack()[1], -1)


def click(item, item_id):
    bus_name, path = menu_path(item)
    session_bus().call_sync(bus_name, path, DBUSMENU, "Event",
                            GLib.Variant("(isvu)", (int(item_id), "clicked", GLib.Variant("i", 0), 0)),
                            None, Gio.DBusCallFlags.NONE, 2000, None)


def main(argv):
    if argv[:1] == ["serve"] and len(argv) == 1:
        serve()
    elif argv[:1] == ["items"] and len(argv) == 1:
        items()
    elif argv[:1] == ["props"] and len(argv) == 2:
        props(argv[1])
    elif argv[:1] == ["call"] and len(argv) >= 3 and argv[2] in METHOD_SIGNATURES:
        call(argv[1], argv[2], argv[3:])
    elif argv[:1] == ["menu"] and len(argv) == 2:
        menu(argv[1])
    elif argv[:1] == ["click"] and len(argv) == 3:
        click(argv[1], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except GLib.Error as error:
        sys.exit(f"sni_host.py: {error.message}")
