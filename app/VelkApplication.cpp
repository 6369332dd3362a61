#include "VelkApplication.h"

#include "platform/ui/MessageBox.h"

#include <exception>

namespace velk {

VelkApplication::VelkApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool VelkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showMessage(nullptr, e.what(), kAppTitle, MB_ICONERROR);
    } catch (...) {
        showMessage(nullptr, "", kAppTitle, MB_ICONERROR);
    }
    return false;
}

} // namespace velk
