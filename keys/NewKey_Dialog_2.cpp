#include "NewKey_Dialog_2.h"

#include "CursorPositionSource.h"
#include "MaskedKeyField.h"
#include "keystore/KeyRandomSource.h"
#include "platform/secure/SecureObject.h"

#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdint>

namespace {

// An empty bar without its figure looks just like the typing field below it.
void showPercentage(QProgressBar* bar)
{
    bar->setTextVisible(true);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setAlignment(Qt::AlignCenter);
}

// Where the pointer can be followed, the instruction says so: a Wayland
// compositor (and XWayland) shows a program the pointer only over its own windows.
QString instructionText(bool wholeScreen)
{
    return QStringLiteral("To generate random numbers used during the key creation process, move "
                          "your mouse %1 for about 5-6 seconds and type random characters in the "
                          "field below. No mouse? Keep typing: the timing of your key presses "
                          "fills the first bar as well.")
        .arg(wholeScreen ? QStringLiteral("across the screen") : QStringLiteral("over this window"));
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
           || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

} // namespace

TNewKeyDlg2::TNewKeyDlg2(velk::KeyRecord& pendingKey, QWidget* parent)
    : TOKBottomDlg(parent)
    , m_pendingKey(pendingKey)
{
    setObjectName(QStringLiteral("NewKeyDlg2"));
    setWindowTitle(QStringLiteral("Add New Key   (STEP 2 of 2)"));

    // Set now as well, so that the dialog's first size makes room for the whole text.
    m_instruction = new QLabel(instructionText(true), Bevel1);
    m_instruction->setObjectName(QStringLiteral("Label1"));
    m_instruction->setWordWrap(true);

    Mouse_Status = new QLabel(QStringLiteral("Mouse Status:"), Bevel1);
    Mouse_Status->setObjectName(QStringLiteral("Mouse_Status"));
    Mouse_ProgressBar = new QProgressBar(Bevel1);
    Mouse_ProgressBar->setObjectName(QStringLiteral("Mouse_ProgressBar"));
    Mouse_ProgressBar->setRange(0, kMaterialLength);
    Mouse_ProgressBar->setValue(0);
    showPercentage(Mouse_ProgressBar);
    Mouse_Status->setBuddy(Mouse_ProgressBar);

    Keyb_Status = new QLabel(QStringLiteral("Keyboard Status:"), Bevel1);
    Keyb_Status->setObjectName(QStringLiteral("Keyb_Status"));
    Keyb_ProgressBar = new QProgressBar(Bevel1);
    Keyb_ProgressBar->setObjectName(QStringLiteral("Keyb_ProgressBar"));
    Keyb_ProgressBar->setRange(0, kMaterialLength);
    Keyb_ProgressBar->setValue(0);
    showPercentage(Keyb_ProgressBar);
    Keyb_Status->setBuddy(Keyb_ProgressBar);

    Keyb_Field = new MaskedKeyField(kMaterialLength, Bevel1);
    Keyb_Field->setObjectName(QStringLiteral("Keyb_Field"));
    Keyb_Field->setToolTip(QStringLiteral("Type random characters"));
    Keyb_Field->setAccessibleName(QStringLiteral("Random characters"));
    Keyb_Field->setAccessibleDescription(QStringLiteral("Type random characters"));

    auto* panelLayout = new QVBoxLayout(Bevel1);
    panelLayout->addWidget(m_instruction);
    panelLayout->addWidget(Mouse_Status);
    panelLayout->addWidget(Mouse_ProgressBar);
    panelLayout->addWidget(Keyb_Status);
    panelLayout->addWidget(Keyb_ProgressBar);
    panelLayout->addWidget(Keyb_Field);

    OKBtn->setEnabled(false);
    setMinimumWidth(420);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Keyb_Field, &MaskedKeyField::lengthChanged, this, [this] { Keyb_FieldChange(); });

    // Key presses anywhere in the dialog are timed, also once the field is full.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TNewKeyDlg2::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        FormShow();
        // The dialog was sized for the instruction before it was reworded for this
        // desktop: at a larger font the new words may need another line.
        if (QLayout* l = layout(); l && l->hasHeightForWidth())
            if (const int need = l->totalHeightForWidth(width()); need > height())
                resize(width(), need);
    }
    TOKBottomDlg::showEvent(event);
}

void TNewKeyDlg2::FormShow()
{
    m_instruction->setText(instructionText(velk::cursorPositionSource().followsWholeScreen()));
    Mouse_Status->setText(QStringLiteral("Mouse Status: MOVE MOUSE or keep typing!"));
    Keyb_Status->setText(QStringLiteral("Keyboard Status: TYPE!"));
    Mouse_ProgressBar->setValue(0);
    Keyb_ProgressBar->setValue(0);
    OKBtn->setEnabled(false);
    Keyb_Field->setEnabled(true);
    Keyb_Field->clear();
    Keyb_Field->setFocus();

    m_lastPosition = velk::cursorPositionSource().position();
    m_firstTick = true;
    m_clock.start();
    m_lastKeyPressNs = 0;
    m_keyIntervalUs.reset();
    Timer1->setInterval(kFirstTickMs);
    Timer1->start();
}

void TNewKeyDlg2::Timer1Timer()
{
    if (m_firstTick) {
        Timer1->setInterval(kTickMs);
        m_sampleCount = 0;
        m_firstTick = false;
    }
    const QPoint position = velk::cursorPositionSource().position();
    if (m_sampleCount < kMaterialLength) {
        if (position != m_lastPosition) {
            m_pendingKey.KeyBytes[m_sampleCount] = static_cast<std::uint8_t>(position.x());
            m_pendingKey.KeyBytes[m_sampleCount + 1] = static_cast<std::uint8_t>(position.y());
            m_sampleCount += 2;
            m_lastPosition = position;
        } else if (m_keyIntervalUs) {
            m_pendingKey.KeyBytes[m_sampleCount] = static_cast<std::uint8_t>(*m_keyIntervalUs);
            m_pendingKey.KeyBytes[m_sampleCount + 1] =
                static_cast<std::uint8_t>(*m_keyIntervalUs >> 8);
            m_sampleCount += 2;
            m_keyIntervalUs.reset();
        }
        Mouse_ProgressBar->setValue(m_sampleCount);
    }
    if (m_sampleCount >= kMaterialLength) {
        Mouse_Status->setText(QStringLiteral("Mouse Status: Completed."));
        if (Keyb_ProgressBar->value() == Keyb_ProgressBar->maximum())
            OKBtn->setEnabled(true);
        Timer1->stop();
    }
}

void TNewKeyDlg2::keyPressedAt(std::int64_t nanoseconds)
{
    m_keyIntervalUs = static_cast<std::uint32_t>((nanoseconds - m_lastKeyPressNs) / 1000);
    m_lastKeyPressNs = nanoseconds;
}

bool TNewKeyDlg2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats at the desktop's fixed rate: its timing tells nothing.
        // Each press reaches the filter once, on the widget that has the focus.
        if (!key->isAutoRepeat() && !isModifierKey(key->key()) && watched == (focusWidget() ? focusWidget() : this)
            && Timer1->isActive())
            keyPressedAt(m_clock.nsecsElapsed());
    }
    return TOKBottomDlg::eventFilter(watched, event);
}

void TNewKeyDlg2::Keyb_FieldChange()
{
    const int length = Keyb_Field->length();
    Keyb_ProgressBar->setValue(length);
    if (length == kMaterialLength) {
        Keyb_Status->setText(QStringLiteral("Keyboard Status: Completed."));
        // Disabling the focused field would pass the focus on to "Cancel", where a
        // space typed on at random would end the dialog. The dialog itself takes
        // it: further keys do nothing, Enter still reaches the default button.
        if (Keyb_Field->hasFocus() || focusWidget() == Keyb_Field)
            setFocus();
        Keyb_Field->setEnabled(false);
        if (Mouse_ProgressBar->value() == Mouse_ProgressBar->maximum())
            OKBtn->setEnabled(true);
    }
}

void TNewKeyDlg2::OKBtnClick()
{
    // The field keeps its characters in locked memory; they are read one by one.
    for (int i = 0; i < kMaterialLength && i < Keyb_Field->length(); ++i)
        m_pendingKey.KeyBytes[i] =
            static_cast<std::uint8_t>(m_pendingKey.KeyBytes[i] + Keyb_Field->characterAt(i));
    // Twelve cursor positions and what a person types are far from 192 bits nobody
    // can guess: the system's generator decides the key, the user's material is
    // mixed in on top (a XOR keeps the key uniform whatever that material is).
    velk::SecureObject<std::array<std::uint8_t, kMaterialLength>> random;
    velk::keyRandomSource().fill(random->data(), random->size());
    for (int i = 0; i < kMaterialLength; ++i)
        m_pendingKey.KeyBytes[i] ^= (*random)[static_cast<std::size_t>(i)];
    {
        // The typed characters are key material: they leave the field once used.
        const QSignalBlocker quiet(Keyb_Field);
        Keyb_Field->clear();
    }
    TOKBottomDlg::OKBtnClick();
}

void TNewKeyDlg2::CancelBtnClick()
{
    Timer1->stop();
    TOKBottomDlg::CancelBtnClick();
}
