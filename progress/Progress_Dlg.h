#pragma once

#include "platform/progress/ProgressTarget.h"
#include "session/Session.h"
#include "progress/ProgressEstimate.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/// The progress window: path, percentage and bar, remaining-time estimate, OK and
/// Cancel. It does no work; the per-file procedures drive it through
/// velk::ProgressTarget and the session's progress state (ProgressState.h).
///
/// Wiring in the main program (one instance, created hidden at start-up):
///   ProgressDlg = new TProgressDlg(TProgressDlg::Variant::MainProgram, session);
///   ProgressDlg->attachProgressTimer(mainWindow->progressTimer()); // its ProgressTimer
///   session.services.display = ProgressDlg;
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

    /// Reads and writes the progress state of `session` and asks through its
    /// services; the session must outlive the window.
    TProgressDlg(Variant variant, velk::Session& session, QWidget* parent = nullptr);

    /// Uses `timer` (owned by the caller, interval 1000 ms) as ProgressTimer: the
    /// procedures start and stop it, and its ticks run ProgressTimerTimer.
    void attachProgressTimer(QTimer* timer);
    /// The timer in use (null in the main program until attached).
    QTimer* progressTimer() const { return m_timer; }
    /// Replaces the monotonic milliseconds clock that elapsed time, rate and
    /// remaining time are read from (tests set their own).
    void setClock(std::function<std::int64_t()> clock);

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
    void showBytes(std::uint64_t done, std::uint64_t total) override;
    void showPass(unsigned pass, unsigned passes) override;
    void showFileCount(std::size_t number, std::size_t count) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// Escape acts as the Cancel button while it is enabled, and as OK on a
    /// completed file.
    void reject() override;

private:
    void buildControls(Variant variant);
    /// The path cut in the middle to the label's width, the file's name kept in
    /// sight as long as the width allows.
    void showPath();
    /// Elapsed time with the rate (or the wipe's pass) on the label below the estimate.
    void showElapsed();
    std::int64_t now() const;

    QLabel* Label1 = nullptr;
    QLabel* File = nullptr;
    QLabel* Count_Label = nullptr;
    QLabel* ETA_Label = nullptr;
    QLabel* Rate_Label = nullptr;
    QLabel* Percent_Label = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* m_timer = nullptr;
    velk::Session& m_session;
    QString m_path;
    velk::ProgressEstimate m_estimate;
    QElapsedTimer m_monotonic;
    std::function<std::int64_t()> m_clock;
    /// The wipe's passes: pass number shown in place of a rate.
    unsigned m_pass = 0;
    unsigned m_passes = 0;
    /// A completed file stays on screen until OK (or Escape).
    bool m_awaitingOk = false;
};
