// Temporary entry point until the main window lands: shows a plain window so the
// build starts something real.
#include "platform/ui/QtServices.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velk::installQtServices();
    QLabel window(QStringLiteral("VELK ver. 1.0"));
    window.setWindowTitle(QStringLiteral("VELK ver. 1.0"));
    window.resize(582, 211);
    window.show();
    return app.exec();
}
