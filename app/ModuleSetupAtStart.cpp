/*
 * Runs the shell host with --setup in the background when the context-menu module is not set up,
 * and turns a bad end into a warning box. The process object is a child of the window and is the
 * context of both callbacks, so they are disconnected when it goes. A normal end with status 0
 * stays silent.
 */
#include "ModuleSetupAtStart.h"

#include "integration/ModuleSetup.h"
#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace velk {
namespace {

void reportSetupFailure(MessageBoxService& messages, QWidget* owner, const std::string& line,
                        const QByteArray& errors)
{
    // The text grows line by line: the given failure, the process's own error output if anything
    // is left after trimming, then what the user will miss.
    std::string text = "WARNING: " + line;
    const std::string why = errors.trimmed().toStdString();
    if (!why.empty())
        text += "\n" + why;
    text += "\nThe right-click menu of your file manager will not offer VELK's entries.";
    messages.show(owner, text, kAppTitle, MB_ICONWARNING);
}

} // namespace

void startModuleSetupIfMissing(MessageBoxService& messages, QWidget* owner, const std::string& shellHost)
{
    if (integration::isContextMenuModuleSetUp())
        return;
    auto* setup = new QProcess(owner);
    setup->setStandardOutputFile(QProcess::nullDevice());
    setup->setStandardInputFile(QProcess::nullDevice());
    // The callbacks run later from the event loop, so they hold the window by a pointer that turns
    // null when it is destroyed instead of dangling.
    QPointer<QWidget> window(owner);
    QObject::connect(setup, &QProcess::finished, setup,
                     [setup, window, shellHost, &messages](int exitCode, QProcess::ExitStatus status) {
                         // The deletion waits for the event loop, so the error output can still be
                         // read below.
                         setup->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         const std::string detail =
                             status == QProcess::NormalExit
                                 ? "failed with exit status " + std::to_string(exitCode)
                                 : std::string("ended abnormally");
                         reportSetupFailure(messages, window, integration::moduleSetupFailure(shellHost, detail),
                                            setup->readAllStandardError());
                     });
    // A process that could not be started emits no finished signal, so this handler has to report
    // and delete in that case.
    QObject::connect(setup, &QProcess::errorOccurred, setup,
                     [setup, window, shellHost, &messages](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // the end is reported by finished
                         setup->deleteLater();
                         reportSetupFailure(messages, window,
                                            integration::moduleSetupFailure(
                                                shellHost, "could not be started: "
                                                               + setup->errorString().toStdString()),
                                            {});
                     });
    setup->start(QString::fromStdString(shellHost), {QStringLiteral("--setup")});
}

} // namespace velk
