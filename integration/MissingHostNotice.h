#pragma once

#include <string>

// Actions that only a file of the user's own can carry (Thunar's uca.xml, Nautilus's
// scripts) outlive VELK when it is removed. Each runs velk-shell while it is there,
// and otherwise says in a window that VELK is not installed, with whatever dialog
// tool the desktop has (zenity, kdialog, xmessage, else a notification).
namespace velk::integration {

struct ActionEntry;

/// POSIX shell commands that run `shellHost --invoke <entry> FILES` when shellHost
/// is an executable file, and otherwise tell the user, naming the entry and how to
/// take it away (`removal`), and end with status 1. `files` is the file manager's
/// (%F, "$@"), written as it stands.
std::string guardedInvokeCommands(const std::string& shellHost, const ActionEntry& entry,
                                  const char* files, const std::string& removal);

} // namespace velk::integration
