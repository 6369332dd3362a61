#include "progress/Progress_Dlg.h"

#include "platform/progress/ProgressState.h"
#include "platform/ui/CentreOnOwner.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kClientWidth = 313;
constexpr int kClientHeight = 209;
constexpr int kShellButtonShift = 48;

const char* const kCaption = "Processing file...";
const char* const kCompletedCaption = "Processing file... COMPLETED!";
const char* const kAbortQuestion = "Are you sure you want to abort the operation?";

QString percentText(unsigned percent)
{
    return QStringLiteral("%1%").arg(percent);
}

QString clockText(std::uint32_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600u, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60u) % 60u, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60u, 2, 10, QLatin1Char('0'));
}

QLabel* makeLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TProgressDlg::TProgressDlg(Variant variant, velk::Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint)
    , m_session(session)
{
    setObjectName("ProgressDlg");
    setWindowTitle(kCaption);
    setModal(false);
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
    setMouseTracking(true);
    // The main window's closing ends the program even while this window still
    // shows a completed file awaiting OK.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls(variant);
    // The form's size is what the window opens at, at least; the layout keeps
    // every line whole at any font and grows the window when a line is added.
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
    if (variant == Variant::ShellExtension) {
        auto* timer = new QTimer(this);
        timer->setObjectName("ProgressTimer");
        timer->setInterval(1000);
        attachProgressTimer(timer);
    }
}

void TProgressDlg::buildControls(Variant variant)
{
    Label1 = makeLabel("Label1", this);
    Label1->setText(QStringLiteral("PROCESSING  FILE"));
    QFont heading(QStringLiteral("Arial"), 10);
    heading.setBold(true);
    // At the size the desktop's font has grown to, never smaller.
    heading.setPointSizeF(std::max(heading.pointSizeF(), font().pointSizeF()));
    Label1->setFont(heading);

    File = makeLabel("File", this);
    // The path is cut to the width the window has; it must not widen the window.
    File->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    File->setMinimumWidth(kClientWidth - 32);
    File->setTextFormat(Qt::PlainText);

    Count_Label = makeLabel("Count_Label", this);
    Count_Label->hide();

    ETA_Label = makeLabel("ETA_Label", this);
    Rate_Label = makeLabel("Rate_Label", this);

    Percent_Label = makeLabel("Percent_Label", this);
    Percent_Label->setText(percentText(0));
    QFont bold = Percent_Label->font();
    bold.setBold(true);
    Percent_Label->setFont(bold);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setAccessibleName(QStringLiteral("Progress of the file"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    OKBtn->setEnabled(false);
    OKBtn->setMinimumSize(OKBtn->sizeHint().expandedTo(QSize(75, 25)));
    connect(OKBtn, &QPushButton::clicked, this, &TProgressDlg::OKBtnClick);

    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setEnabled(false);
    CancelBtn->setMinimumSize(CancelBtn->sizeHint().expandedTo(QSize(75, 25)));
    connect(CancelBtn, &QPushButton::clicked, this, &TProgressDlg::CancelBtnClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(File),
                       static_cast<QWidget*>(Count_Label), static_cast<QWidget*>(ETA_Label),
                       static_cast<QWidget*>(Rate_Label), static_cast<QWidget*>(Percent_Label),
                       static_cast<QWidget*>(ProgressBar)})
        layout->addWidget(w);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    // The shell extension's buttons sit further right: twice the shift on the
    // left moves the centred pair by the shift.
    if (variant == Variant::ShellExtension)
        buttons->addSpacing(2 * kShellButtonShift);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(File),
                       static_cast<QWidget*>(Percent_Label), static_cast<QWidget*>(ProgressBar),
                       static_cast<QWidget*>(OKBtn), static_cast<QWidget*>(CancelBtn)}) {
        w->setMouseTracking(true);
        // Each control has its own cursor handler; a move over it must not also
        // reach the window's, which would set the hourglass over File and Cancel.
        w->setAttribute(Qt::WA_NoMousePropagation);
        w->installEventFilter(this);
    }
}

void TProgressDlg::attachProgressTimer(QTimer* timer)
{
    if (m_timer)
        disconnect(m_timer, nullptr, this, nullptr);
    m_timer = timer;
    if (m_timer)
        connect(m_timer, &QTimer::timeout, this, &TProgressDlg::ProgressTimerTimer);
}

void TProgressDlg::OKBtnClick()
{
    ProgressBar->setValue(0);
    QDialog::hide();
}

void TProgressDlg::CancelBtnClick()
{
    if (m_session.services.showMessage(CancelBtn, kAbortQuestion, "VELK",
                          velk::MB_ICONQUESTION | velk::MB_YESNO) != velk::IDYES)
        return;
    m_session.progress.AbortRequested = true;
    QDialog::hide();
}

void TProgressDlg::setClock(std::function<std::int64_t()> clock)
{
    m_clock = std::move(clock);
}

std::int64_t TProgressDlg::now() const
{
    return m_clock();
}

void TProgressDlg::ProgressTimerTimer()
{
    m_session.progress.countElapsedSecond();
    // Until some work is done there is nothing to tell the time by: the label
    // stays "Undefined." rather than promise 00:00:00.
    if (const auto remaining = m_estimate.remainingSeconds(now()))
        ETA_Label->setText(QString::fromStdString(velk::remainingTimeText(*remaining)));
    showElapsed();
}

void TProgressDlg::showElapsed()
{
    QString text = QStringLiteral("Elapsed time: %1").arg(clockText(m_estimate.elapsedSeconds(now())));
    if (m_passes != 0)
        text += QStringLiteral("   Pass %1 of %2").arg(m_pass + 1).arg(m_passes);
    else if (const auto rate = m_estimate.unitsPerSecond())
        text += QStringLiteral("   Rate: %1/s")
                    .arg(QLocale().formattedDataSize(static_cast<qint64>(*rate), 1));
    Rate_Label->setText(text);
}

void TProgressDlg::showPath()
{
    const int width = File->contentsRect().width();
    File->setText(File->fontMetrics().elidedText(m_path, Qt::ElideMiddle, width));
}

void TProgressDlg::showBytes(std::uint64_t done, std::uint64_t total)
{
    m_estimate.record(done, total, now());
}

void TProgressDlg::showPass(unsigned pass, unsigned passes)
{
    m_pass = pass;
    m_passes = passes;
    m_estimate.record(pass, passes, now());
}

void TProgressDlg::showFileCount(std::size_t number, std::size_t count)
{
    Count_Label->setText(QStringLiteral("File %1 of %2").arg(number).arg(count));
    Count_Label->show();
}

void TProgressDlg::FormMouseMove()
{
    if (m_session.progress.ProgressBusy)
        m_session.services.setBusyCursor();
}

void TProgressDlg::ProgressBarMouseMove() { FormMouseMove(); }
void TProgressDlg::Percent_LabelMouseMove() { FormMouseMove(); }
void TProgressDlg::Label1MouseMove() { FormMouseMove(); }
void TProgressDlg::OKBtnMouseMove() { FormMouseMove(); }

void TProgressDlg::FileMouseMove()
{
    if (m_session.progress.ProgressBusy)
        m_session.services.setNormalCursor();
}

void TProgressDlg::CancelBtnMouseMove()
{
    m_session.services.setNormalCursor();
}

void TProgressDlg::startFile(const std::string& path, bool keepOkButton)
{
    if (!keepOkButton)
        OKBtn->setEnabled(false);
    CancelBtn->setEnabled(true);
    show();
    m_path = QString::fromStdString(path);
    showPath();
    // The label may be too narrow for a long path: the tooltip shows it whole.
    File->setToolTip(m_path);
    Percent_Label->setText(percentText(0));
    ProgressBar->setValue(0);
    CancelBtn->setEnabled(false);
    setWindowTitle(kCaption);
    ETA_Label->setText(velk::kRemainingUndefinedText);
    m_awaitingOk = false;
    m_pass = 0;
    m_passes = 0;
    m_estimate.start(now());
    showElapsed();
}

void TProgressDlg::beginProcessing(bool cancellable)
{
    if (cancellable)
        CancelBtn->setEnabled(true);
    // The rate is that of the work itself, not of opening the files.
    m_estimate.start(now());
    if (m_timer)
        m_timer->start();
}

void TProgressDlg::showPercent(unsigned percent)
{
    Percent_Label->setText(percentText(percent));
    ProgressBar->setValue(static_cast<int>(percent));
}

void TProgressDlg::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

void TProgressDlg::showFinished()
{
    ETA_Label->setText(velk::kRemainingFinishedText);
    showElapsed();
}

void TProgressDlg::showCompleted(bool okEnabled)
{
    ProgressBar->setValue(100);
    Percent_Label->setText(percentText(100));
    CancelBtn->setEnabled(false);
    OKBtn->setEnabled(okEnabled);
    m_awaitingOk = okEnabled;
    setWindowTitle(kCompletedCaption);
}

void TProgressDlg::hideDisplay()
{
    QDialog::hide();
}

bool TProgressDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == File && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        showPath();
    if (event->type() == QEvent::MouseMove) {
        if (watched == ProgressBar)
            ProgressBarMouseMove();
        else if (watched == Percent_Label)
            Percent_LabelMouseMove();
        else if (watched == Label1)
            Label1MouseMove();
        else if (watched == File)
            FileMouseMove();
        else if (watched == OKBtn)
            OKBtnMouseMove();
        else if (watched == CancelBtn)
            CancelBtnMouseMove();
    }
    return QDialog::eventFilter(watched, event);
}

void TProgressDlg::mouseMoveEvent(QMouseEvent* event)
{
    FormMouseMove();
    QDialog::mouseMoveEvent(event);
}

void TProgressDlg::showEvent(QShowEvent* event)
{
    // Over the window the user works in (the main window, the file manager's
    // host), or the screen's middle when there is none.
    if (!event->spontaneous())
        velk::centreOnOwner(*this, parentWidget() ? parentWidget() : QApplication::activeWindow());
    QDialog::showEvent(event);
}

void TProgressDlg::hideEvent(QHideEvent* event)
{
    // A count belongs to the command that told it; the next file of the same
    // command tells its own before it starts.
    if (!event->spontaneous()) {
        Count_Label->clear();
        Count_Label->hide();
    }
    QDialog::hideEvent(event);
}

void TProgressDlg::closeEvent(QCloseEvent* event)
{
    // No close box: the user dismisses the window only through OK or Cancel; the
    // program itself (closing its windows on quitting) may still close it. Not
    // through QDialog's closeEvent, which would run reject(): the abort question,
    // or nothing at all, and the window would stay.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void TProgressDlg::reject()
{
    if (CancelBtn->isEnabled())
        CancelBtnClick();
    else if (m_awaitingOk && OKBtn->isEnabled())
        OKBtnClick();
}
