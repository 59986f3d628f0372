#!/usr/bin/python3
# Input and screenshots for a headless GNOME Shell: the pointer and the keys of a RemoteDesktop
# session of mutter's, fed one command a line on standard input ("key KEYSYM", "pointer X Y
# SCREEN_HEIGHT", "click [right]"), each answered "ok"; "shot FILE" saves the screen through the shell's Screenshot
# interface, which answers only a caller that owns the name org.gnome.Screenshot.
import sys
import time
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.gnome.Screenshot", 4)), None, 0, -1)
MUTTER = "org.gnome.Mutter.RemoteDesktop"
SESSION = MUTTER + ".Session"


def call(name, path, interface, method, signature=None, args=None):
    parameters = GLib.Variant(signature, args) if signature else None
    return bus.call_sync(name, path, interface, method, parameters, None, 0, 10000)


session = call(MUTTER, "/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession").unpack()[0]
call(MUTTER, session, SESSION, "Start")


def remote(method, signature, args):
    call(MUTTER, session, SESSION, method, signature, args)


print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "key":
        for pressed in (True, False):
            remote("NotifyKeyboardKeysym", "(ub)", (int(words[1], 0), pressed))
    elif words[0] == "pointer":
        # No screen cast stream here for absolute motion: into the bottom left corner, then from
        # there (the top left one is the shell's hot corner, which opens the overview).
        remote("NotifyPointerMotionRelative", "(dd)", (-10000.0, 10000.0))
        remote("NotifyPointerMotionRelative", "(dd)", (float(words[1]), float(words[2]) - float(words[3]) + 1))
    elif words[0] == "click":
        button = 0x111 if words[1:] == ["right"] else 0x110   # BTN_RIGHT, BTN_LEFT
        remote("NotifyPointerButton", "(ib)", (button, True))
        time.sleep(0.1)
        remote("NotifyPointerButton", "(ib)", (button, False))
    elif words[0] == "shot":
        call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
             "Screenshot", "(bbs)", (False, False, words[1]))
    print("ok", flush=True)
