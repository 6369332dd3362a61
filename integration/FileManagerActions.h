#pragma once

#include "ActionEntries.h"
#include "NautilusExtension.h"

#include <string>
#include <vector>

// Per-user actions that put the context-menu entries into real file managers. Each
// action runs `velk-shell --invoke "<menu text>" <selected files>`, so the handlers in
// VelkMenu.so do the work exactly as from velk-shell's own menu. Each file manager's
// format has a file of its own; this is what writes, removes and counts them all.
namespace velk::integration {

/// The action files of Dolphin, Nautilus (scripts and extension), Nemo and Caja (the
/// same extension; not Thunar's shared uca.xml), with their full paths below
/// $XDG_DATA_HOME; Nautilus's extension comes last.
std::vector<std::string> actionFilePaths();

/// The action files that writing with `nautilus` produces: all but the other
/// Nautilus kind.
std::vector<std::string> actionFilePaths(NautilusActions nautilus);

/// Writes every file manager's actions calling `shellHost` (absolute path of
/// velk-shell), for Nautilus the kind `nautilus` names (our files of the other kind
/// are removed). Where the installation of `shellHost` carries a file manager's piece
/// (InstalledPieces.h), that piece serves and our own copy is removed instead. None
/// of them is offered on folders. Returns one line per file that could not be written.
std::vector<std::string> writeFileManagerActions(
    const std::string& shellHost, NautilusActions nautilus = detectNautilusActions());

/// Removes the files writeFileManagerActions wrote (only those carrying kMarker) and
/// our actions from Thunar's uca.xml. Returns one line per failure.
std::vector<std::string> removeFileManagerActions();

/// One line per file manager: which of our actions are present, or that the
/// installation of `shellHost` carries them for all its users.
std::vector<std::string> describeFileManagerActions(const std::string& shellHost = {});

} // namespace velk::integration
