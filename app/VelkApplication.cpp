/*
 * Wraps event delivery in a catch-all: an exception from a handler is shown, the event counts as
 * unhandled, and the event loop goes on.
 */
#include "VelkApplication.h"

#include "EscapedException.h"
#include "platform/ui/QtServices.h"

namespace velk {

VelkApplication::VelkApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_messages(&qtServices().messages)
{
}

bool VelkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showEscapedException(*m_messages);
    }
    return false;
}

} // namespace velk
