# VELK's entries at the top level of Nautilus's context menu, and of Caja's.
#
# Loaded by Nautilus's Python extension interface (python3-nautilus), or by Caja's
# (python3-caja), whose interface is the same under another name. The extension
# holds no logic of its own: it asks velk-shell which entries a selection gets
# (velk-shell --list, the very answer of VELK's context-menu handlers) and runs the
# chosen one with velk-shell --invoke, in a process of its own, so no Qt and no key
# ever enters the file manager.
#
# Two copies may exist for each file manager: velk_menu_user.py, which VELK's shell
# integration writes into the user's data folder, and velk_menu.py, which a
# system-wide install puts beside other extensions. The user's copy serves while its file is there, the system's
# otherwise, so the entries never show twice. Each copy is a module and a provider
# class of its own name, as the file manager registers every provider class under its name.
import os
import subprocess

from gi.repository import GLib, GObject

# Which file manager loads this copy: each reads its own extensions folder
# (<data>/caja-python/extensions/ or <data>/nautilus-python/extensions/). Caja must
# never import Nautilus's module: that would load another GTK into its process.
EXTENSIONS_FOLDER = os.path.basename(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
if EXTENSIONS_FOLDER == "caja-python":
    from gi.repository import Caja as FileManager
else:
    EXTENSIONS_FOLDER = "nautilus-python"
    from gi.repository import Nautilus as FileManager

# The user's copy names velk-shell here; the system-wide copy finds it in the bin
# folder of its own installation (<prefix>/share/<file manager>-python/extensions/).
VELK_SHELL = "@VELK_SHELL@"

# Entries are offered only when velk-shell answers in time; a file manager must not
# wait long for its menu.
LIST_TIMEOUT_SECONDS = 5

# What the file manager shows as the entries' tooltips.
DESCRIPTIONS = {
    # @VELK_MENU_DESCRIPTIONS@
}


# The first lines of every file VELK's shell integration writes.
MARKER = "Written by VELK's shell integration"


def retire_scripts():
    """Removes the Scripts entries that VELK's integration wrote for Nautilus while
    its Python extension interface was missing: this extension now serves, and the
    entries would show twice. Only files carrying VELK's marker are removed."""
    if EXTENSIONS_FOLDER != "nautilus-python":
        return
    data = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    folder = os.path.join(data, "nautilus", "scripts")
    for text in DESCRIPTIONS:
        path = os.path.join(folder, text)
        try:
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as script:
                head = [script.readline() for _ in range(3)]
            if any(MARKER in line for line in head):
                os.remove(path)
        except OSError:
            pass


def user_copy_path():
    data = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(data, EXTENSIONS_FOLDER, "extensions", "velk_menu_user.py")


def this_copy_serves():
    here = os.path.abspath(__file__)
    user = user_copy_path()
    if here == os.path.abspath(user):
        return os.path.exists(here)
    return not os.path.exists(user)


def velk_shell():
    installed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bin",
                             "velk-shell")
    for candidate in (VELK_SHELL, os.path.normpath(installed)):
        if os.path.isabs(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return GLib.find_program_in_path("velk-shell")


def selected_paths(files):
    """Local paths of the selection; None when anything is not a local file."""
    paths = []
    for info in files:
        if info.is_directory():
            return None  # VELK works on files only
        location = info.get_location()
        path = location.get_path() if location is not None else None
        if not path:
            return None
        paths.append(path)
    return paths


def offered_entries(shell, paths):
    """(text, help text) of each entry velk-shell offers for the paths."""
    try:
        listed = subprocess.run([shell, "--list"] + paths, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=LIST_TIMEOUT_SECONDS, check=False)
    except (OSError, subprocess.SubprocessError):
        return []
    if listed.returncode != 0:
        return []
    entries = []
    for line in listed.stdout.decode("utf-8", "replace").splitlines():
        text, _, help_text = line.partition("\t")
        if text:
            entries.append((text, help_text))
    return entries


class _VelkMenu:
    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone; older versions and Caja the window first.
        files = args[-1]
        if not files or not this_copy_serves():
            return []
        retire_scripts()
        shell = velk_shell()
        paths = selected_paths(files)
        if not shell or not paths:
            return []
        items = []
        for index, (text, help_text) in enumerate(offered_entries(shell, paths)):
            item = FileManager.MenuItem(name="%s::entry%d" % (type(self).__name__, index), label=text,
                                     tip=DESCRIPTIONS.get(text, help_text))
            item.connect("activate", self.run_entry, shell, text, paths)
            items.append(item)
        return items

    def run_entry(self, _item, shell, text, paths):
        # The command runs on its own; GLib reaps it, and the file manager goes on at once.
        GLib.spawn_async([shell, "--invoke", text] + paths)


_PROVIDER = "".join(part.capitalize() for part in __name__.split("_")) + "Provider"
globals()[_PROVIDER] = type(_PROVIDER, (_VelkMenu, GObject.GObject, FileManager.MenuProvider), {})
