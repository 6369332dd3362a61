#include "progress/Progress_Dlg.h"

#include "platform/progress/ProgressState.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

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

} // namespace

TProgressDlg::TProgressDlg(Variant variant, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName("ProgressDlg");
    setWindowTitle(kCaption);
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);
    setMouseTracking(true);
    // The main window's closing ends the program even while this window still
    // shows a completed file awaiting OK.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls(variant);
    if (variant == Variant::ShellExtension) {
        auto* timer = new QTimer(this);
        timer->setObjectName("ProgressTimer");
        timer->setInterval(1000);
        attachProgressTimer(timer);
    }
}

void TProgressDlg::buildControls(Variant variant)
{
    Label1 = new QLabel(QStringLiteral("PROCESSING  FILE"), this);
    Label1->setObjectName("Label1");
    QFont heading(QStringLiteral("Arial"), 10);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(16, 12, 281, 20);

    File = new QLabel(this);
    File->setObjectName("File");
    File->setAlignment(Qt::AlignCenter);
    File->setGeometry(16, 44, 281, 17);

    ETA_Label = new QLabel(this);
    ETA_Label->setObjectName("ETA_Label");
    ETA_Label->setAlignment(Qt::AlignCenter);
    ETA_Label->setGeometry(16, 72, 281, 17);

    Percent_Label = new QLabel(percentText(0), this);
    Percent_Label->setObjectName("Percent_Label");
    QFont bold = Percent_Label->font();
    bold.setBold(true);
    Percent_Label->setFont(bold);
    Percent_Label->setAlignment(Qt::AlignCenter);
    Percent_Label->setGeometry(16, 100, 281, 17);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setAccessibleName(QStringLiteral("Progress of the file"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(16, 124, 281, 17);

    const int shift = variant == Variant::ShellExtension ? kShellButtonShift : 0;
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    OKBtn->setEnabled(false);
    OKBtn->setGeometry(63 + shift, 164, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &TProgressDlg::OKBtnClick);

    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setEnabled(false);
    CancelBtn->setGeometry(143 + shift, 164, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &TProgressDlg::CancelBtnClick);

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
    if (velk::showMessage(CancelBtn, kAbortQuestion, "VELK",
                          velk::MB_ICONQUESTION | velk::MB_YESNO) != velk::IDYES)
        return;
    velk::AbortRequested = true;
    QDialog::hide();
}

void TProgressDlg::ProgressTimerTimer()
{
    velk::countElapsedSecond();
    ETA_Label->setText(QString::fromStdString(velk::remainingTimeText(velk::RemainingSeconds)));
}

void TProgressDlg::FormMouseMove()
{
    if (velk::ProgressBusy)
        velk::setBusyCursor();
}

void TProgressDlg::ProgressBarMouseMove() { FormMouseMove(); }
void TProgressDlg::Percent_LabelMouseMove() { FormMouseMove(); }
void TProgressDlg::Label1MouseMove() { FormMouseMove(); }
void TProgressDlg::OKBtnMouseMove() { FormMouseMove(); }

void TProgressDlg::FileMouseMove()
{
    if (velk::ProgressBusy)
        velk::setNormalCursor();
}

void TProgressDlg::CancelBtnMouseMove()
{
    velk::setNormalCursor();
}

void TProgressDlg::startFile(const std::string& path, bool keepOkButton)
{
    if (!keepOkButton)
        OKBtn->setEnabled(false);
    CancelBtn->setEnabled(true);
    show();
    const QString shown = QString::fromStdString(path);
    File->setText(shown);
    // The label may be too narrow for a long path: the tooltip shows it whole.
    File->setToolTip(shown);
    Percent_Label->setText(percentText(0));
    ProgressBar->setValue(0);
    CancelBtn->setEnabled(false);
    setWindowTitle(kCaption);
    ETA_Label->setText(velk::kRemainingUndefinedText);
}

void TProgressDlg::beginProcessing(bool cancellable)
{
    if (cancellable)
        CancelBtn->setEnabled(true);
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
}

void TProgressDlg::showCompleted(bool okEnabled)
{
    ProgressBar->setValue(100);
    Percent_Label->setText(percentText(100));
    CancelBtn->setEnabled(false);
    OKBtn->setEnabled(okEnabled);
    setWindowTitle(kCompletedCaption);
}

void TProgressDlg::hideDisplay()
{
    QDialog::hide();
}

bool TProgressDlg::eventFilter(QObject* watched, QEvent* event)
{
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
    if (!parentWidget())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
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
}
