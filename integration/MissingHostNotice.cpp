#include "MissingHostNotice.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"

namespace velk::integration {

std::string guardedInvokeCommands(const std::string& shellHost, const ActionEntry& entry,
                                  const char* files, const std::string& removal)
{
    const std::string host = shellQuote(shellHost);
    const std::string notice = shellQuote(std::string("VELK is not installed, so \"") + entry.text
                                          + "\" cannot run.\n" + removal);
    // The dialog tools are tried by name: a missing one must not count as the user's
    // answer, as a status of its own would.
    return "if [ -x " + host + " ]; then exec " + invokeLine(host, shellQuote(entry.text), files)
           + "; fi; m=" + notice
           + "; if command -v zenity >/dev/null; then zenity --error --no-markup --title=VELK"
             " --text=\"$m\"; elif command -v kdialog >/dev/null; then kdialog --title VELK"
             " --error \"$m\"; elif command -v xmessage >/dev/null; then xmessage -center"
             " -title VELK \"$m\"; else notify-send VELK \"$m\"; fi; exit 1";
}

} // namespace velk::integration
