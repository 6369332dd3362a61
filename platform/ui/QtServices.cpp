#include "QtServices.h"

#include "Cursor.h"
#include "HelpBrowser.h"
#include "FileDialogs.h"
#include "LastFolder.h"
#include "LongLineWrap.h"
#include "MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <algorithm>

namespace velk {
namespace {

// The box grows with its text only up to about half the screen (500 pixels at
// most, icon included); a longer line without blanks (a path) would run past its
// edge, so such lines are broken first, short enough that the label need not
// break them again at a hyphen.
int textWidthLimit(const QWidget& box)
{
    constexpr int kMaxTextWidth = 360;
    const QScreen* screen = box.screen();
    return screen ? std::min(kMaxTextWidth, screen->availableGeometry().width() / 3) : kMaxTextWidth;
}

bool isOnScreen(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

// The window a box is centred on. Qt places a box over its parent even when the
// parent is hidden, where that window last was or in the screen's corner (the
// progress window is hidden when a batch ends): such a box goes over the window
// the user works in, another visible VELK window, or with no parent, which Qt
// centres on the screen.
QWidget* placementOwner(QWidget* owner)
{
    if (owner && isOnScreen(owner->window()))
        return owner;
    if (QWidget* active = QApplication::activeWindow(); isOnScreen(active))
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && isOnScreen(window))
            return window;
    }
    return nullptr;
}

// A window shown a moment ago (the progress window of a file that took no time)
// may not have its place on the screen yet: a box placed over it then lands in
// the screen's corner. The box waits, briefly, for its owner to be shown.
void waitUntilShown(QWidget* owner)
{
    QWindow* handle = owner ? owner->window()->windowHandle() : nullptr;
    if (!handle || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QElapsedTimer clock;
    clock.start();
    while (!handle->isExposed() && clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A screen reader names the box's picture by what it means, as the sound of a
// Windows box tells it.
void nameIcon(QMessageBox& box, unsigned style)
{
    const char* meaning = nullptr;
    switch (style & 0xF0) {
    case MB_ICONERROR: meaning = "Error"; break;
    case MB_ICONQUESTION: meaning = "Question"; break;
    case MB_ICONWARNING: meaning = "Warning"; break;
    case MB_ICONINFORMATION: meaning = "Information"; break;
    default: return;
    }
    for (QLabel* label : box.findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            label->setAccessibleName(QString::fromLatin1(meaning));
}

class QtMessageBox final : public MessageBoxService {
public:
    int show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override
    {
        QWidget* const placedOver = placementOwner(owner);
        waitUntilShown(placedOver);
        QMessageBox box(placedOver);
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(wrapLongWords(QString::fromStdString(text), QFontMetrics(box.font()),
                                  textWidthLimit(box)));
        switch (style & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        nameIcon(box, style);
        if (style & MB_YESNO) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton((style & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
};

// "All files (*.*)|*.*|Text (*.txt)|*.txt" -> "All files (*)" ";;" ...
QString toQtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        if (pattern == "*.*")
            pattern = "*";
        out << QStringLiteral("%1 (%2)").arg(parts[i].section(" (", 0, 0), pattern);
    }
    return out.join(";;");
}

// The dialogs start where the user picked files last time and remember the folder
// of what is picked now.
class QtFileDialogs final : public FileDialogService {
public:
    std::vector<std::string> openFiles(QWidget* owner, const std::string& title,
                                       const std::string& filter) override
    {
        QFileDialog dialog(owner, QString::fromStdString(title),
                           QString::fromStdString(dialogStartFolder()), toQtFilter(filter));
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::ReadOnly);
        std::vector<std::string> files;
        if (dialog.exec() != QDialog::Accepted)
            return files;
        for (const QString& f : dialog.selectedFiles())
            files.push_back(f.toStdString());
        if (!files.empty())
            rememberDialogFolder(
                QFileInfo(QString::fromStdString(files.front())).absolutePath().toStdString());
        return files;
    }

    std::optional<std::string> saveFile(QWidget* owner, const std::string& title,
                                        const std::string& filter) override
    {
        QFileDialog dialog(owner, QString::fromStdString(title),
                           QString::fromStdString(dialogStartFolder()), toQtFilter(filter));
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The name is only remembered (a keys file to read or to save later), so
        // choosing an existing file must not ask about replacing it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().front();
        if (chosen.isEmpty())
            return std::nullopt;
        rememberDialogFolder(QFileInfo(chosen).absolutePath().toStdString());
        return chosen.toStdString();
    }
};

class QtCursor final : public CursorService {
public:
    void setBusy() override
    {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void setNormal() override
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

QtServiceSet qtServices()
{
    static QtMessageBox boxes;
    static QtFileDialogs dialogs;
    static QtCursor cursor;
    static QtHelpViewer help;
    return {boxes, dialogs, cursor, help};
}

} // namespace velk
