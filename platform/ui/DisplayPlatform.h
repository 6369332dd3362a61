#pragma once

namespace velk {

/// Prepares the start of a program with windows; called before its QApplication
/// is made. A desktop forced to Wayland (QT_QPA_PLATFORM=wayland) falls back to
/// X11 when Qt's Wayland plugin or the compositor is missing and an X display is
/// there; and when no display can be opened at all, the program says so and ends
/// with exit code 1, instead of Qt's abort.
void prepareDisplayPlatform(const char* programName);

/// The value QT_QPA_PLATFORM is given: `forced` (the variable's value, or null
/// when unset) with X11 added as the fallback of a lone Wayland platform when
/// `haveX11Display`. Returns `forced` unchanged in every other case.
const char* platformWithFallback(const char* forced, bool haveX11Display);

} // namespace velk
