#include "VelkApplication.h"

#include "EscapedException.h"

namespace velk {

VelkApplication::VelkApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool VelkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showEscapedException();
    }
    return false;
}

} // namespace velk
