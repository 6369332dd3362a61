# Loads the Nautilus extension as Nautilus's Python extension interface would (or
# Caja's, for a copy in a caja-python/extensions folder), with small stand-ins for the
# gi modules, right-clicks selections and prints what the
# menu would hold:
#   python3 NautilusExtensionHarness.py EXTENSION ACTIVATE-TEXT SELECTION...
# A selection is a comma-separated list of paths; "remote:" before a path makes it a
# file without a local path. For each selection one line "label|tip;label|tip".
# Activating the entry ACTIVATE-TEXT of the first selection prints "spawn: " and
# the argument list, one argument per line after it.
import importlib.util
import os
import sys
import types


class Stub:
    pass


gi = types.ModuleType("gi")
repository = types.ModuleType("gi.repository")
GObject = types.ModuleType("GObject")
Nautilus = types.ModuleType("Nautilus")
Caja = types.ModuleType("Caja")
GLib = types.ModuleType("GLib")
GObject.GObject = type("GObject", (), {})
Nautilus.MenuProvider = type("MenuProvider", (), {})
Caja.MenuProvider = type("MenuProvider", (), {})


class MenuItem:
    def __init__(self, name, label, tip):
        self.name, self.label, self.tip = name, label, tip
        self.handlers = []

    def connect(self, signal, handler, *args):
        assert signal == "activate"
        self.handlers.append((handler, args))

    def activate(self):
        for handler, args in self.handlers:
            handler(self, *args)


Nautilus.MenuItem = Caja.MenuItem = MenuItem
spawned = []
GLib.spawn_async = lambda argv: spawned.append(argv)
GLib.find_program_in_path = lambda name: None
repository.GObject, repository.Nautilus, repository.Caja, repository.GLib = GObject, Nautilus, Caja, GLib
gi.repository = repository
sys.modules.update({"gi": gi, "gi.repository": repository})


class FileInfo:
    def __init__(self, given):
        self.remote = given.startswith("remote:")
        self.path = given[len("remote:"):] if self.remote else given

    def is_directory(self):
        return os.path.isdir(self.path)

    def get_location(self):
        location = Stub()
        location.get_path = lambda: None if self.remote else self.path
        return location


extension_path, activate_text = sys.argv[1], sys.argv[2]
# Each file manager loads the extensions of its own folder and takes only providers
# of its own interface.
in_caja_folder = os.path.abspath(extension_path).split(os.sep)[-3:-1] == ["caja-python", "extensions"]
host = Caja if in_caja_folder else Nautilus
name = os.path.splitext(os.path.basename(extension_path))[0]
loader_entry = importlib.util.spec_from_file_location(name, extension_path)
module = importlib.util.module_from_spec(loader_entry)
loader_entry.loader.exec_module(module)
providers = [v for v in vars(module).values()
             if isinstance(v, type) and issubclass(v, host.MenuProvider)]
assert len(providers) == 1, providers
provider = providers[0]()

first_items = None
for selection in sys.argv[3:]:
    files = [FileInfo(p) for p in selection.split(",")]
    items = provider.get_file_items(files)  # Nautilus 43 passes the files alone
    assert [i.label for i in provider.get_file_items(None, files)] == [i.label for i in items]
    print(";".join("%s|%s" % (i.label, i.tip) for i in items))
    if first_items is None:
        first_items = items
for item in first_items or []:
    if item.label == activate_text:
        item.activate()
for argv in spawned:
    print("spawn:")
    for arg in argv:
        print(arg)
