// Opens one window of the keys and options forms on its own, with the real
// services and the stored settings: velk-forms-harness <name> [picture.png].
// Prints the result and, for the new-key steps, the pending key's public fields
// (never its bytes). With a picture file it shows the window, saves what it looks
// like and ends, which also works on the offscreen platform.
#include "FormsCatalog.h"

#include "config/Config.h"
#include "keys/Keys_Manag.h"
#include "keys/NewKey_Dialog.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/QtServices.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velk::installQtServices();
    const std::string name = argc > 1 ? argv[1] : "";
    velk::KeyRecord pending{};
    auto window = velk::test::makeWindow(name, pending);
    if (!window) {
        std::fprintf(stderr, "usage: velk-forms-harness <");
        for (const std::string& n : velk::test::windowNames())
            std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, " >\n");
        return 2;
    }
    velk::LoadConfig(velk::Config);
    if (auto* keys = dynamic_cast<TKManag_Form*>(window.get()))
        keys->setSettings(velk::keysWindowSettingsFrom(velk::Config));
    if (auto* step1 = dynamic_cast<TNewKeyDialog*>(window.get()))
        step1->setDefaultAlgorithm(velk::Config.DefaultAlgorithm);
    if (argc > 2) {
        window->show();
        QApplication::processEvents();
        return window->grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    const int result = window->exec();
    std::printf("%s: %s\n", name.c_str(), result == QDialog::Accepted ? "OK" : "cancelled");
    if (name == "newkey1" || name == "newkey2")
        std::printf("KeyId %#04x, date \"%s\", algorithm %u\n", pending.KeyId,
                    velk::fieldText(pending.CreationDate, sizeof pending.CreationDate).c_str(),
                    pending.Algorithm);
    velk::secureZeroObject(pending);
    velk::ClearCurrentKey();
    return 0;
}
