#include "NewKey_Dialog_2.h"

#include "CursorPositionSource.h"
#include "keystore/KeyRandomSource.h"
#include "platform/secure/SecureObject.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <array>
#include <cstdint>

namespace {

int codePointCount(const QString& text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()))
            ++count;
    }
    return count;
}

// The field's limit counts characters, not UTF-16 units, so that every character
// typed is one byte of key material.
class CharacterLimit final : public QValidator {
public:
    CharacterLimit(int limit, QObject* parent)
        : QValidator(parent)
        , m_limit(limit)
    {
    }
    State validate(QString& input, int&) const override
    {
        return codePointCount(input) <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_limit;
};

// An empty bar without its figure looks just like the typing field below it.
void showPercentage(QProgressBar* bar)
{
    bar->setTextVisible(true);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setAlignment(Qt::AlignCenter);
}

} // namespace

TNewKeyDlg2::TNewKeyDlg2(velk::KeyRecord& pendingKey, QWidget* parent)
    : TOKBottomDlg(parent)
    , m_pendingKey(pendingKey)
{
    setObjectName(QStringLiteral("NewKeyDlg2"));
    setWindowTitle(QStringLiteral("Add New Key   (STEP 2 of 2)"));

    auto* instruction = new QLabel(
        QStringLiteral("To generate random numbers used during the key creation process, move your "
                       "mouse across the screen for about 5-6 seconds and type random characters "
                       "in the field below. "),
        Bevel1);
    instruction->setObjectName(QStringLiteral("Label1"));
    instruction->setWordWrap(true);

    Mouse_Status = new QLabel(QStringLiteral("Mouse Status:"), Bevel1);
    Mouse_Status->setObjectName(QStringLiteral("Mouse_Status"));
    Mouse_ProgressBar = new QProgressBar(Bevel1);
    Mouse_ProgressBar->setObjectName(QStringLiteral("Mouse_ProgressBar"));
    Mouse_ProgressBar->setRange(0, kMaterialLength);
    Mouse_ProgressBar->setValue(0);
    showPercentage(Mouse_ProgressBar);

    Keyb_Status = new QLabel(QStringLiteral("Keyboard Status:"), Bevel1);
    Keyb_Status->setObjectName(QStringLiteral("Keyb_Status"));
    Keyb_ProgressBar = new QProgressBar(Bevel1);
    Keyb_ProgressBar->setObjectName(QStringLiteral("Keyb_ProgressBar"));
    Keyb_ProgressBar->setRange(0, kMaterialLength);
    Keyb_ProgressBar->setValue(0);
    showPercentage(Keyb_ProgressBar);

    Keyb_Field = new QLineEdit(Bevel1);
    Keyb_Field->setObjectName(QStringLiteral("Keyb_Field"));
    Keyb_Field->setEchoMode(QLineEdit::Password);
    Keyb_Field->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    Keyb_Field->setValidator(new CharacterLimit(kMaterialLength, Keyb_Field));
    Keyb_Field->setToolTip(QStringLiteral("Type random characters"));

    auto* panelLayout = new QVBoxLayout(Bevel1);
    panelLayout->addWidget(instruction);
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
    connect(Keyb_Field, &QLineEdit::textChanged, this, [this] { Keyb_FieldChange(); });
}

void TNewKeyDlg2::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    TOKBottomDlg::showEvent(event);
}

void TNewKeyDlg2::FormShow()
{
    Mouse_Status->setText(QStringLiteral("Mouse Status: MOVE MOUSE!"));
    Keyb_Status->setText(QStringLiteral("Keyboard Status: TYPE!"));
    Mouse_ProgressBar->setValue(0);
    Keyb_ProgressBar->setValue(0);
    OKBtn->setEnabled(false);
    Keyb_Field->setEnabled(true);
    Keyb_Field->clear();
    Keyb_Field->setFocus();

    m_lastPosition = velk::cursorPositionSource().position();
    m_firstTick = true;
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
    if (position != m_lastPosition && m_sampleCount < kMaterialLength) {
        m_pendingKey.KeyBytes[m_sampleCount] = static_cast<std::uint8_t>(position.x());
        m_pendingKey.KeyBytes[m_sampleCount + 1] = static_cast<std::uint8_t>(position.y());
        m_sampleCount += 2;
        m_lastPosition = position;
        Mouse_ProgressBar->setValue(m_sampleCount);
    }
    if (m_sampleCount >= kMaterialLength) {
        Mouse_Status->setText(QStringLiteral("Mouse Status: Completed."));
        if (Keyb_ProgressBar->value() == Keyb_ProgressBar->maximum())
            OKBtn->setEnabled(true);
        Timer1->stop();
    }
}

void TNewKeyDlg2::Keyb_FieldChange()
{
    const int length = codePointCount(Keyb_Field->text());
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
    // The characters go straight from the field's own text (shared, not copied) into
    // locked memory that is wiped when this ends.
    const QString typed = Keyb_Field->text();
    velk::SecureObject<std::array<char32_t, kMaterialLength>> codes;
    std::size_t count = 0;
    for (qsizetype at = 0; at < typed.size() && count < codes->size(); ++at) {
        const QChar c = typed.at(at);
        if (c.isHighSurrogate() && at + 1 < typed.size() && typed.at(at + 1).isLowSurrogate())
            (*codes)[count++] = QChar::surrogateToUcs4(c, typed.at(++at));
        else
            (*codes)[count++] = c.unicode();
    }
    for (int i = 0; i < kMaterialLength; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_pendingKey.KeyBytes[i] = static_cast<std::uint8_t>(m_pendingKey.KeyBytes[i] + (*codes)[at]);
    }
    // Twelve cursor positions and what a person types are far from 192 bits nobody
    // can guess: the system's generator decides the key, the user's material is
    // mixed in on top (a XOR keeps the key uniform whatever that material is).
    velk::SecureObject<std::array<std::uint8_t, kMaterialLength>> random;
    velk::keyRandomSource().fill(random->data(), random->size());
    for (int i = 0; i < kMaterialLength; ++i)
        m_pendingKey.KeyBytes[i] ^= (*random)[static_cast<std::size_t>(i)];
    {
        // The typed text is key material: it leaves the widget once it is used.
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
