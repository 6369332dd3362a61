#pragma once

#include "okcancl1.h"
#include "keystore/KeyRecord.h"

#include <QPoint>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

/// Step 2 of a new key: gathers the 24 bytes of key material into the pending key
/// from twelve distinct cursor positions (read through velk::cursorPositionSource())
/// and 24 typed characters. "OK" is enabled only once both sides are complete.
class TNewKeyDlg2 : public TOKBottomDlg {
    Q_OBJECT
public:
    /// Characters the field takes; also the number of key bytes sampled.
    static constexpr int kMaterialLength = 24;
    /// The first sample comes this long after the dialog opens ...
    static constexpr int kFirstTickMs = 2000;
    /// ... and the next ones no more often than this.
    static constexpr int kTickMs = 300;

    TNewKeyDlg2(velk::KeyRecord& pendingKey, QWidget* parent = nullptr);

    /// Resets both sides, remembers the cursor position and starts the sampler.
    void FormShow();
    /// One sampler tick: a cursor position that differs from the last in x or y
    /// becomes the next two key bytes (low bytes of x and y).
    void Timer1Timer();
    /// Follows the typed text with the keyboard bar; at 24 characters the field locks.
    void Keyb_FieldChange();
    /// Adds the typed characters to the key bytes: byte i += code point of
    /// character i, modulo 256; then XORs in 24 bytes of velk::keyRandomSource()
    /// (the system's generator). Closes with OK.
    void OKBtnClick() override;
    /// Stops the sampler; closes as cancelled. The pending key keeps what was sampled.
    void CancelBtnClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    velk::KeyRecord& m_pendingKey;
    int m_sampleCount = 0;
    QPoint m_lastPosition;
    bool m_firstTick = true;

    QLabel* Mouse_Status = nullptr;
    QProgressBar* Mouse_ProgressBar = nullptr;
    QLabel* Keyb_Status = nullptr;
    QProgressBar* Keyb_ProgressBar = nullptr;
    QLineEdit* Keyb_Field = nullptr;
    QTimer* Timer1 = nullptr;
};
