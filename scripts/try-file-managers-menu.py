#!/usr/bin/python3
"""The open context menu of a file manager, read through AT-SPI (for try-file-managers.sh):
     try-file-managers-menu.py MANAGER list         prints the text of every entry the open menu shows
     try-file-managers-menu.py MANAGER choose TEXT  activates the entry with exactly this text
Both wait up to 10 seconds for a menu to show. Exit status 3 when there is none (or no such
entry), 4 when the entry could not be activated.

Most toolkits list an open menu among their application's windows. Qt 5 does not list a
popup there at all, so in Dolphin the menu is reached through the entry that takes the
keyboard focus when Down is pressed in it, and an entry is chosen by a click at the place
it reports."""
import subprocess
import sys
import time

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

ITEM_ROLES = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM}
FOLDER_ROLES = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.LIST}
REACHED_BY_KEYBOARD = {"dolphin"}


def children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            yield child


def has_states(node, *wanted):
    try:
        states = node.get_state_set()
    except Exception:
        return False
    return all(states.contains(state) for state in wanted)


def role_of(node):
    try:
        return node.get_role()
    except Exception:
        return None


def text(node):
    try:
        return (node.get_name() or "").replace("_", "").strip()
    except Exception:
        return ""


def reports_showing_on_windows_only(application):
    """GTK 4 marks only its windows as showing, and takes a closed popover out of the tree."""
    try:
        return application.get_toolkit_name() == "GTK" and application.get_toolkit_version().startswith("4.")
    except Exception:
        return False


def shown_items():
    """The entries of every open menu: showing menu items below a showing menu or popup
    window (the closed menus of a menu bar are not showing); under GTK 4, visible menu
    items all of whose ancestors are visible."""
    items = []
    for application in children(Atspi.get_desktop(0)):
        visible_suffices = reports_showing_on_windows_only(application)
        pending = [(child, True) for child in children(application)]
        while pending:
            node, ancestors_visible = pending.pop()
            role = role_of(node)
            if role is None:
                continue
            visible = has_states(node, Atspi.StateType.VISIBLE)
            if role in ITEM_ROLES and visible and (
                    has_states(node, Atspi.StateType.SHOWING) or (visible_suffices and ancestors_visible)):
                items.append(node)
            if role in FOLDER_ROLES:
                continue  # a folder's items are no menu
            pending.extend((child, ancestors_visible and visible) for child in children(node))
    items.reverse()  # in the order the menu shows them
    return items


def activate(node):
    try:
        if Atspi.Action.get_n_actions(node) > 0:
            return Atspi.Action.do_action(node, 0)
    except Exception:
        pass
    return False


class FocusWatch:
    """Keys pressed in the open menu, each answered by the entry that takes the focus."""

    def __init__(self):
        self.focused = None
        self.elsewhere = []  # what took the focus that is no menu entry, for the report
        self.listener = Atspi.EventListener.new(self.on_focus)
        self.listen()

    def listen(self):
        """Registers for focus changes. Qt learns of a new listener from a signal of the
        registry and sends only the kinds of events it knows to be listened for; a signal
        it misses leaves it silent, so registering anew tells it again."""
        try:
            self.listener.deregister("object:state-changed:focused")
        except Exception:
            pass
        self.listener.register("object:state-changed:focused")
        time.sleep(1)

    def on_focus(self, event):
        if event.detail1 != 1:
            return
        if role_of(event.source) in ITEM_ROLES:
            self.focused = event.source
            Atspi.event_quit()
        else:
            try:
                self.elsewhere.append("%s %r" % (event.source.get_role_name(), text(event.source)))
            except Exception:
                self.elsewhere.append("an object gone since")

    def press(self, key, seconds=5):
        """Presses KEY; the entry that took the focus, or None when none did within SECONDS."""
        self.focused = None
        timed_out = []

        def send():
            subprocess.run(["xdotool", "key", key], check=False)
            return False

        def give_up():
            timed_out.append(True)
            Atspi.event_quit()
            return False

        GLib.timeout_add(20, send)
        timer = GLib.timeout_add(seconds * 1000, give_up)
        Atspi.event_main()
        if not timed_out:
            GLib.source_remove(timer)
        return self.focused


def menu_entries(menu):
    """The entries of a Qt menu. Qt keeps one accessible object for an action that several
    menus hold, with the states and place of one of them, so an entry counts as shown when
    it is visible or has a place of some size; the menu's hidden actions have neither."""
    entries = []
    for child in children(menu):
        if role_of(child) not in ITEM_ROLES:
            continue
        try:
            extents = child.get_extents(Atspi.CoordType.SCREEN)
            sized = extents.width > 0 and extents.height > 0
        except Exception:
            sized = False
        if has_states(child, Atspi.StateType.VISIBLE) or sized:
            entries.append(child)
    return entries


def reach_by_keyboard(command, wanted):
    watch = FocusWatch()
    # The first menu a file manager opens may take a while to gather its entries; a
    # Down that comes early still goes to the menu, which holds the keyboard.
    first = None
    for attempt in range(4):
        if attempt > 0:
            watch.listen()
        first = watch.press("Down", seconds=3)
        if first is not None:
            break
    if first is None:
        print("no menu took the keyboard; the focus went to: %s; applications: %s"
              % (", ".join(watch.elsewhere) or "nothing",
                 ", ".join(text(a) for a in children(Atspi.get_desktop(0))) or "none"),
              file=sys.stderr)
        return 3
    try:
        entries = menu_entries(first.get_parent())
    except Exception:
        entries = [first]
    if command == "list":
        for entry in entries:
            print(text(entry))
        return 0
    for entry in entries:
        if text(entry) == wanted:
            return 0 if click(entry) else 4
    print("no entry %r among: %s" % (wanted, ", ".join(text(e) for e in entries)), file=sys.stderr)
    return 3


def click(entry):
    """Clicks the middle of ENTRY, which closes the menu as a user's click does (an
    action done over AT-SPI would leave the menu open, holding the keyboard)."""
    if not has_states(entry, Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE):
        print("%r is not on the screen" % text(entry), file=sys.stderr)
        return False
    try:
        extents = entry.get_extents(Atspi.CoordType.SCREEN)
    except Exception:
        return False
    if extents.width <= 0 or extents.height <= 0:
        return False
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=False)
    time.sleep(0.3)  # the menu highlights the entry under the pointer first
    subprocess.run(["xdotool", "click", "1", "mousemove", "0", "0"], check=False)
    return True


def read_tree(command, wanted):
    deadline = time.monotonic() + 10
    items = []
    while time.monotonic() < deadline:
        items = shown_items()
        if items:
            break
        time.sleep(0.3)
    if command == "list":
        for item in items:
            print(text(item))
        return 0 if items else 3
    for item in items:
        if text(item) == wanted:
            return 0 if activate(item) else 4
    print("no entry %r among: %s" % (wanted, ", ".join(text(i) for i in items)), file=sys.stderr)
    return 3


def main():
    manager, command = sys.argv[1], sys.argv[2]
    wanted = sys.argv[3] if command == "choose" else None
    if manager in REACHED_BY_KEYBOARD:
        return reach_by_keyboard(command, wanted)
    return read_tree(command, wanted)


if __name__ == "__main__":
    sys.exit(main())
