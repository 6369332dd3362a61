#pragma once

#include "okcancl1.h"
#include "keystore/KeyRecord.h"

#include <QElapsedTimer>
#include <QPoint>

#include <cstdint>
#include <optional>

class MaskedKeyField;
class QLabel;
class QProgressBar;
class QTimer;

/// Step 2 of a new key: gathers the 24 bytes of key material into the pending key
/// from twelve samples and 24 typed characters. A sample is a cursor position
/// (read through velk::cursorPositionSource()) that differs from the last one or,
/// while the pointer stands still, the timing of a key press: so a keyboard alone
/// fills both bars. "OK" is enabled only once both sides are complete.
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
    /// becomes the next two key bytes (low bytes of x and y); without movement, a
    /// key press since the last sample does (the two low bytes of the microseconds
    /// since the key press before it).
    void Timer1Timer();
    /// A key pressed in the dialog at `nanoseconds` on a steady clock; the next
    /// tick without movement samples its timing.
    void keyPressedAt(std::int64_t nanoseconds);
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    velk::KeyRecord& m_pendingKey;
    int m_sampleCount = 0;
    QPoint m_lastPosition;
    bool m_firstTick = true;
    QElapsedTimer m_clock;
    std::int64_t m_lastKeyPressNs = 0;
    std::optional<std::uint32_t> m_keyIntervalUs; ///< not yet sampled

    QLabel* m_instruction = nullptr;
    QLabel* Mouse_Status = nullptr;
    QProgressBar* Mouse_ProgressBar = nullptr;
    QLabel* Keyb_Status = nullptr;
    QProgressBar* Keyb_ProgressBar = nullptr;
    MaskedKeyField* Keyb_Field = nullptr;
    QTimer* Timer1 = nullptr;
};
