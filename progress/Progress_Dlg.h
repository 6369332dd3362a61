#pragma once

#include "platform/progress/ProgressTarget.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/// The progress window: path, percentage and bar, remaining-time estimate, OK and
/// Cancel. It does no work; the per-file procedures drive it through
/// velk::ProgressTarget and the shared state of ProgressState.h.
///
/// Wiring in the main program (one instance, created hidden at start-up):
///   ProgressDlg = new TProgressDlg(TProgressDlg::Variant::MainProgram);
///   ProgressDlg->attachProgressTimer(mainWindow->progressTimer()); // its ProgressTimer
///   velk::setProgressTarget(ProgressDlg);
/// (each command's FileBatch takes its number of files and the wipe's message
/// owner), and a visible window means an operation is running or awaits OK: refuse to start
/// another. In the shell extension a new Variant::ShellExtension window per
/// command owns its ProgressTimer and needs no attach.
class TProgressDlg : public QDialog, public velk::ProgressTarget {
    Q_OBJECT
public:
    enum class Variant {
        MainProgram,    ///< the timer belongs to the main window
        ShellExtension, ///< own ProgressTimer; OK and Cancel 48 pixels further right
    };

    explicit TProgressDlg(Variant variant, QWidget* parent = nullptr);

    /// Uses `timer` (owned by the caller, interval 1000 ms) as ProgressTimer: the
    /// procedures start and stop it, and its ticks run ProgressTimerTimer.
    void attachProgressTimer(QTimer* timer);
    /// The timer in use (null in the main program until attached).
    QTimer* progressTimer() const { return m_timer; }

    /// Resets the bar and hides the window.
    void OKBtnClick();
    /// Asks whether to abort; on Yes sets AbortRequested and hides the window.
    void CancelBtnClick();
    /// One tick: a second more elapsed, the latest estimate shown.
    void ProgressTimerTimer();

    /// Cursor handlers: the hourglass over the window while an operation runs,
    /// the arrow over the path, and always the arrow over Cancel.
    void FormMouseMove();
    void ProgressBarMouseMove();
    void Percent_LabelMouseMove();
    void Label1MouseMove();
    void FileMouseMove();
    void OKBtnMouseMove();
    void CancelBtnMouseMove();

    // velk::ProgressTarget
    void startFile(const std::string& path, bool keepOkButton) override;
    void beginProcessing(bool cancellable) override;
    void showPercent(unsigned percent) override;
    void stopTimer() override;
    void showFinished() override;
    void showCompleted(bool okEnabled) override;
    void hideDisplay() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    /// Escape acts as the Cancel button, and only while it is enabled.
    void reject() override;

private:
    void buildControls(Variant variant);

    QLabel* Label1 = nullptr;
    QLabel* File = nullptr;
    QLabel* ETA_Label = nullptr;
    QLabel* Percent_Label = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* m_timer = nullptr;
};
