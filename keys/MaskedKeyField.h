#pragma once

#include "platform/secure/SecureObject.h"

#include <QWidget>

#include <array>

/// The field the second new-key step takes random characters in. It shows one "*"
/// per character and keeps the characters in locked memory, never in a QString
/// that an undo history or a text event could copy. Accessibility tools learn how
/// many characters there are ("12 of 24") and never which: their bus is open to
/// every process of the user, so a text-inserted event would hand out key material.
///
/// Characters are added at the end (typed or from an input method) and Backspace
/// takes the last one away; nothing can be pasted, copied, dragged or undone.
class MaskedKeyField : public QWidget {
    Q_OBJECT
public:
    /// Most characters any field holds.
    static constexpr int kCapacity = 64;

    /// A field for at most `limit` characters (at most kCapacity).
    explicit MaskedKeyField(int limit, QWidget* parent = nullptr);
    ~MaskedKeyField() override;

    int length() const { return m_length; }
    int limit() const { return m_limit; }
    /// Code point of character `index` (0 <= index < length()).
    char32_t characterAt(int index) const;
    /// What the field tells accessibility tools: "12 of 24".
    QString countText() const;

    /// Wipes the characters; emits lengthChanged when there were any.
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    /// After every character added or taken away.
    void lengthChanged(int length);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// Appends what fits of `text`; true when anything was added.
    bool append(const QString& text);
    void announceLength();

    int m_limit;
    int m_length = 0;
    velk::SecureObject<std::array<char32_t, kCapacity>> m_characters;
};
