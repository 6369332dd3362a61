// Opens one window of the keys and options forms on its own, with the real
// services and the stored settings:
//   velk-forms-harness [--dark] [--font-scale=F] <name> [picture.png]
// Prints the result and, for the new-key steps, the pending key's public fields
// (never its bytes). With a picture file it shows the window, saves what it looks
// like and ends, which also works on the offscreen platform; then "main",
// "progress" (a file under way) and "help" (the built-in viewer) may be named
// too. --dark draws with Fusion and a dark palette, --font-scale=1.5 with the
// desktop's font half again as large.
#include "FormsCatalog.h"

#include "app/Main.h"
#include "progress/Progress_Dlg.h"

#include "config/Config.h"
#include "keys/Keys_Manag.h"
#include "keys/NewKey_Dialog.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/HelpBrowser.h"
#include "platform/ui/QtServices.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <cstdio>
#include <memory>
#include <string>

namespace {

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x38), base(0x24, 0x24, 0x26), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return p;
}

// The windows the catalog does not hold, for pictures only.
std::unique_ptr<QWidget> makePictureOnlyWindow(const std::string& name, velk::Session& session)
{
    if (name == "main")
        return std::make_unique<velk::TForm1>(session);
    if (name == "progress") {
        auto progress = std::make_unique<TProgressDlg>(TProgressDlg::Variant::MainProgram, session);
        // 38% of a file in 7.6 seconds, on a clock of its own.
        auto nowMs = std::make_shared<std::int64_t>(0);
        progress->setClock([nowMs] { return *nowMs; });
        progress->showFileCount(2, 5);
        progress->startFile("/home/someone/Documents/2026/accounts/quarterly report for the "
                            "board, final version.odt",
                            false);
        progress->beginProcessing(true);
        *nowMs = 7600;
        progress->showBytes(std::uint64_t{380} << 20, std::uint64_t{1000} << 20);
        progress->showPercent(38);
        progress->ProgressTimerTimer();
        return progress;
    }
    if (name == "help") {
        auto help = std::make_unique<velk::HelpBrowser>();
        help->openPage(VELK_APP_BUILD_DIR "/help/index.htm");
        return help;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velk::Session session(velk::Services::ofWindows(velk::qtServices()));
    int at = 1;
    for (; at < argc && std::string(argv[at]).rfind("--", 0) == 0; ++at) {
        const std::string option = argv[at];
        if (option == "--dark") {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(darkPalette());
        } else if (option.rfind("--font-scale=", 0) == 0) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * std::stod(option.substr(13)));
            QApplication::setFont(font);
        }
    }
    const std::string name = at < argc ? argv[at] : "";
    const char* picture = at + 1 < argc ? argv[at + 1] : nullptr;
    if (picture) {
        if (auto other = makePictureOnlyWindow(name, session)) {
            other->show();
            QApplication::processEvents();
            return other->grab().save(QString::fromLocal8Bit(picture)) ? 0 : 1;
        }
    }
    velk::KeyRecord pending{};
    auto window = velk::test::makeWindow(name, pending, session);
    if (!window) {
        std::fprintf(stderr, "usage: velk-forms-harness <");
        for (const std::string& n : velk::test::windowNames())
            std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, " >\n");
        return 2;
    }
    velk::LoadConfig(session);
    if (auto* keys = dynamic_cast<TKManag_Form*>(window.get()))
        keys->setSettings(velk::keysWindowSettingsFrom(session.Config));
    if (auto* step1 = dynamic_cast<TNewKeyDialog*>(window.get()))
        step1->setDefaultAlgorithm(session.Config.DefaultAlgorithm);
    if (picture) {
        window->show();
        QApplication::processEvents();
        return window->grab().save(QString::fromLocal8Bit(picture)) ? 0 : 1;
    }
    const int result = window->exec();
    std::printf("%s: %s\n", name.c_str(), result == QDialog::Accepted ? "OK" : "cancelled");
    if (name == "newkey1" || name == "newkey2")
        std::printf("KeyId %#04x, date \"%s\", algorithm %u\n", pending.KeyId,
                    velk::fieldText(pending.CreationDate, sizeof pending.CreationDate).c_str(),
                    pending.Algorithm);
    velk::secureZeroObject(pending);
    return 0;
}
