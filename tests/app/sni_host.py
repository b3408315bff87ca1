#!/usr/bin/python3
"""A stand-in for the desktop's tray in the tests: a StatusNotifierWatcher with a host, on the
session bus of DBUS_SESSION_BUS_ADDRESS, driven by the test through stdin and stdout.

Run it with /usr/bin/python3: the gi module is installed for the system's Python only.

Everything that happens is one JSON object on a line of its own on stdout:
  {"ready": true}                          the watcher's name is ours
  {"registered": service, "id": Id}        an item registered (its Id read before the answer,
                                           as a watcher may: an item that waits for the answer
                                           stalls here)
  {"unregistered": service}                the item's name left the bus
  {"signal": name, "args": [...]}          the item or its menu sent a signal
  {"error": text}                          a call failed
Commands, one a line on stdin, act on the item registered last:
  tooltip                  -> {"tooltip": title}
  icon                     -> {"icon": [[width, height, hex bytes], ...]}
  activate                 -> {"activated": true}
  layout [PARENT DEPTH [NAME..]]
                           -> {"layout": tree, "revision": n}, nodes {"id", "props", "children"};
                              without arguments the whole menu with every property
  property ID NAME         -> {"property": value}
  abouttoshow              -> {"abouttoshow": needUpdate}
  click ID                 -> {"clicked": ID}                      (Event "clicked")
  click ID ID..            -> {"clicked": [IDs], "idErrors": [..]}  (EventGroup)
  host on|off              -> {"host": true|false}                  a host comes or goes
  quit
The host is there from the start unless the script is started with --no-host.
"""

import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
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
WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TIMEOUT_MS = 20000


def say(**event):
    print(json.dumps(event), flush=True)


class Tray:
    def __init__(self, with_host):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.host = with_host
        self.items = []      # services, in the order they registered
        self.item = None     # (bus name, object path) of the last one
        self.loop = GLib.MainLoop()
        self.pending = b""

        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.bus.register_object(WATCHER_PATH, info, self.on_call, self.on_get, None)
        for interface in (ITEM, MENU):
            self.bus.signal_subscribe(None, interface, None, None, None, Gio.DBusSignalFlags.NONE, self.on_signal)
        Gio.bus_own_name_on_connection(self.bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: say(ready=True), lambda *_: say(error="the watcher's name is taken"))
        GLib.io_add_watch(0, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, self.on_stdin)

    # ---- the watcher ----

    def on_call(self, bus, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
            return
        service = parameters.unpack()[0]
        self.item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        try:
            item_id = self.get(ITEM, "Id")
        except GLib.Error as e:
            invocation.return_dbus_error("org.kde.StatusNotifierWatcher.Error", e.message)
            say(error="reading the item's Id failed: " + e.message)
            return
        invocation.return_value(None)
        self.items.append(service)
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                             self.item[0], Gio.DBusSignalFlags.NONE, self.on_owner_changed, service)
        bus.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        say(registered=service, id=item_id)

    def on_get(self, bus, sender, path, interface, name):
        values = {
            "RegisteredStatusNotifierItems": GLib.Variant("as", self.items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", self.host),
            "ProtocolVersion": GLib.Variant("i", 0),
        }
        return values.get(name)

    def on_owner_changed(self, bus, sender, path, interface, signal, parameters, service):
        name, old, new = parameters.unpack()
        if not new and service in self.items:
            self.items.remove(service)
            bus.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemUnregistered", GLib.Variant("(s)", (service,)))
            say(unregistered=service)

    def set_host(self, present):
        self.host = present
        signal = "StatusNotifierHostRegistered" if present else "StatusNotifierHostUnregistered"
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER, signal, None)
        say(host=present)

    # ---- the host: reading the item and its menu ----

    def on_signal(self, bus, sender, path, interface, signal, parameters):
        say(signal=signal, args=list(parameters.unpack()))

    def call(self, path, interface, method, args, reply_type):
        reply = self.bus.call_sync(self.item[0], path, interface, method, args, GLib.VariantType(reply_type),
                                   Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
        return reply.unpack()

    def get(self, interface, name, path=None):
        return self.call(path or self.item[1], "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def menu_call(self, method, args, reply_type):
        return self.call(self.get(ITEM, "Menu"), MENU, method, args, reply_type)

    def run(self, words):
        command, args = words[0], words[1:]
        if command == "tooltip":
            say(tooltip=self.get(ITEM, "ToolTip")[2])
        elif command == "icon":
            say(icon=[[w, h, bytes(data).hex()] for w, h, data in self.get(ITEM, "IconPixmap")])
        elif command == "activate":
            self.call(self.item[1], ITEM, "Activate", GLib.Variant("(ii)", (0, 0)), "()")
            say(activated=True)
        elif command == "layout":
            parent, depth, names = (int(args[0]), int(args[1]), args[2:]) if args else (0, -1, [])
            revision, root = self.menu_call("GetLayout", GLib.Variant("(iias)", (parent, depth, names)), "(u(ia{sv}av))")
            say(layout=tree(root), revision=revision)
        elif command == "property":
            say(property=self.menu_call("GetProperty", GLib.Variant("(is)", (int(args[0]), args[1])), "(v)")[0])
        elif command == "abouttoshow":
            say(abouttoshow=self.menu_call("AboutToShow", GLib.Variant("(i)", (0,)), "(b)")[0])
        elif command == "click" and len(args) == 1:
            event = (int(args[0]), "clicked", GLib.Variant("i", 0), 0)
            self.menu_call("Event", GLib.Variant("(isvu)", event), "()")
            say(clicked=int(args[0]))
        elif command == "click":
            events = [(int(a), "clicked", GLib.Variant("i", 0), 0) for a in args]
            errors = self.menu_call("EventGroup", GLib.Variant("(a(isvu))", (events,)), "(ai)")[0]
            say(clicked=[int(a) for a in args], idErrors=errors)
        elif command == "host":
            self.set_host(args == ["on"])
        elif command == "quit":
            self.loop.quit()
        else:
            say(error="unknown command: " + " ".join(words))

    def on_stdin(self, fd, condition):
        data = os.read(fd, 4096)
        if not data:  # the test has gone
            self.loop.quit()
            return False
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            words = line.decode().split()
            if not words:
                continue
            try:
                self.run(words)
            except GLib.Error as e:
                say(error=e.message)
        return True


def tree(node):
    """(id, properties, children) as a JSON tree."""
    item_id, props, children = node
    return {"id": item_id, "props": props, "children": [tree(child) for child in children]}


if __name__ == "__main__":
    tray = Tray(with_host="--no-host" not in sys.argv[1:])
    tray.loop.run()
