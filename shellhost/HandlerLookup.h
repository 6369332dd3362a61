#pragma once

#include <string>
#include <vector>

// Which context-menu handlers a selection gets, found in the registry as Explorer
// finds them.
namespace velk::shellhost {

/// A handler to load: its class identifier and the module that serves it.
struct HandlerRegistration {
    std::string clsid;      ///< registry form, with braces
    std::string modulePath; ///< CLSID\{clsid}\InprocServer32 default value
};

/// The class identifiers of the handlers for `paths`, in menu order: those of
/// "*\shellex\ContextMenuHandlers" (every file), then those of the class that the
/// extension's key names (HKEY_CLASSES_ROOT\.ext default value), when every path has
/// an extension of that same class. A selection that holds a folder gets none, as
/// neither the handlers of every file nor those of a file class serve folders.
/// A handler key is named by a class identifier or
/// holds one as its default value; a class met twice counts once.
std::vector<std::string> findHandlerClsids(const std::vector<std::string>& paths);

/// The module of a class: the InprocServer32 default value; empty when not registered.
std::string findHandlerModule(const std::string& clsid);

/// Whether `path` is a folder, or a symbolic link to one.
bool isFolder(const std::string& path);

/// The class of a file's extension (".velf" -> "VELK"), empty when none.
std::string fileClassOf(const std::string& path);

} // namespace velk::shellhost
