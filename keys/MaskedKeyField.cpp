/*
 * Implements a typing field that shows one "*" per character, with the code points kept in a fixed
 * array whose first m_length entries are in use. Typed keys and input method commits both go
 * through append(), which stops at the limit, while Backspace and clear() zero what they take
 * away. Each change in length ends in announceLength(), which repaints, tells accessibility tools
 * the count and emits lengthChanged, so m_length must be up to date before it is called. The
 * accessible interface in the unnamed namespace reads the same count and limit, never the
 * characters.
 */
#include "MaskedKeyField.h"

#include "platform/secure/SecureZero.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// QLineEdit's own margins around its text, so that the field looks like one.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// What a screen reader is told: a protected field, its name and description, and
// how far it is filled, as text and as a value. There is no text interface: any
// text it gave out could only be the characters themselves.
class MaskedKeyFieldAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit MaskedKeyFieldAccessible(MaskedKeyField* field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        // Follows the enabled state because the owning dialog disables the field once it is full.
        state.editable = field()->isEnabled();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->countText();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a bare void*, so the cast has to pick the value base explicitly: with
        // two base classes, its address need not be that of the object.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return field()->length(); }
    void setCurrentValue(const QVariant&) override {} // only typing fills the field
    QVariant maximumValue() const override { return field()->limit(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    MaskedKeyField* field() const { return static_cast<MaskedKeyField*>(widget()); }
};

// Factory that Qt calls with a class name and an object. It answers only for this field and
// returns null for everything else, which leaves other widgets to Qt's other factories.
QAccessibleInterface* maskedFieldInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(MaskedKeyField::staticMetaObject.className()))
        if (auto* field = qobject_cast<MaskedKeyField*>(object))
            return new MaskedKeyFieldAccessible(field);
    return nullptr;
}

void installAccessibility()
{
    // A function-local static runs its initializer once, so the factory is registered a single
    // time however many fields are built.
    static const bool installed = [] {
        QAccessible::installFactory(maskedFieldInterface);
        return true;
    }();
    (void)installed;
}

// Shift is left out on purpose: capitals and shifted symbols count as ordinary typing.
bool isModifierHeld(const QKeyEvent& event)
{
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

// The limit is forced into 0..kCapacity, so append() can't run past the array: a limit of 100
// trips the assertion in a debug build and becomes 64 in a release build.
MaskedKeyField::MaskedKeyField(int limit, QWidget* parent)
    : QWidget(parent)
    , m_limit(std::clamp(limit, 0, kCapacity))
{
    Q_ASSERT_X(limit <= kCapacity, "MaskedKeyField", "limit above the field's capacity");
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Keeps fast key presses as separate events instead of letting them be merged into one with a
    // longer text.
    setAttribute(Qt::WA_KeyCompression, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
}

MaskedKeyField::~MaskedKeyField() = default; // the locked page is wiped as it goes

char32_t MaskedKeyField::characterAt(int index) const
{
    Q_ASSERT_X(index >= 0 && index < m_length, "MaskedKeyField::characterAt", "index out of range");
    return (*m_characters)[static_cast<std::size_t>(index)];
}

QString MaskedKeyField::countText() const
{
    return QStringLiteral("%1 of %2").arg(m_length).arg(m_limit);
}

void MaskedKeyField::clear()
{
    // Remembered before the reset, so that clearing an empty field emits nothing.
    const bool hadAny = m_length != 0;
    // Wipes the full array of 64 code points (256 bytes), not just the part in use.
    velk::secureZero(m_characters->data(), sizeof(*m_characters));
    m_length = 0;
    if (hadAny)
        announceLength();
}

// Stores one entry per code point, not per UTF-16 unit: the pair D83D DE00 becomes the single
// entry 1F600 and raises the length by 1. A surrogate without its partner is stored as it is. Text
// beyond the limit is dropped; with 23 of 24 filled, "abc" adds just "a". The caller announces the
// change, once for the whole text.
bool MaskedKeyField::append(const QString& text)
{
    bool added = false;
    for (qsizetype at = 0; at < text.size() && m_length < m_limit; ++at) {
        const QChar c = text.at(at);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++at));
        (*m_characters)[static_cast<std::size_t>(m_length++)] = code;
        added = true;
    }
    return added;
}

void MaskedKeyField::announceLength()
{
    update();
    // The count, never a character: see the class comment.
    QAccessibleValueChangeEvent changed(this, m_length);
    // Sent before the signal, whose receiver may change the field's state: the second new-key step
    // disables it when the last character arrives.
    QAccessible::updateAccessibility(&changed);
    emit lengthChanged(m_length);
}

void MaskedKeyField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace && !isModifierHeld(*event)) {
        if (m_length > 0) {
            // Lowered first, so that m_length is the index of the last character when that entry
            // is zeroed: from 5 characters, entry 4 is cleared.
            --m_length;
            (*m_characters)[static_cast<std::size_t>(m_length)] = 0;
            announceLength();
        }
        // Accepted even when the field is empty, so that Backspace doesn't travel on to the
        // parent.
        event->accept();
        return;
    }
    const QString text = event->text();
    // Surrogates are let through by name because isPrint() is false for each half of a pair, which
    // would refuse characters outside the basic plane.
    const bool printable =
        !text.isEmpty() && !isModifierHeld(*event)
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
    if (!printable) {
        // Enter, Escape, Alt+letter and the like belong to the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    if (append(text))
        announceLength();
    // Printable keys are used up here even when the field is full and nothing was added.
    event->accept();
}

void MaskedKeyField::inputMethodEvent(QInputMethodEvent* event)
{
    // Only what the input method commits counts; its preedit is never shown.
    if (append(event->commitString()))
        announceLength();
    event->accept();
}

// Tells an input method to treat the field as hidden and sensitive, without prediction or
// automatic capitals. The surrounding text is reported as empty, and cursor and anchor as 0 to
// agree with that empty text.
QVariant MaskedKeyField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                | Qt::ImhNoAutoUppercase);
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void MaskedKeyField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    // The style's text area, narrowed by the margins; both the asterisks and the caret are placed
    // in it.
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, this)
                               .adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                                         -kVerticalMargin);
    const QString masks(m_length, QLatin1Char('*'));
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(contents, Qt::AlignLeft | Qt::AlignVCenter, masks);
    // The caret stands behind the last asterisk and disappears once the field is full, since no
    // further character would be taken.
    if (hasFocus() && isEnabled() && m_length < m_limit) {
        const int x = contents.left() + fontMetrics().horizontalAdvance(masks);
        const int height = fontMetrics().height();
        const int top = contents.center().y() - height / 2;
        painter.drawLine(x, top, x, top + height - 1);
    }
}

// The caret depends on the focus, so gaining or losing it needs a repaint.
void MaskedKeyField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void MaskedKeyField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Room for 17 letters "x" plus margins, before the style adds its frame: with an "x" 7 pixels wide
// and a font 16 high, the contents are 7 * 17 + 4 = 123 by 16 + 2 = 18 pixels.
QSize MaskedKeyField::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    const int height = std::max(metrics.height(), 14) + 2 * kVerticalMargin;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
    return style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(width, height), this);
}

// As narrow as one character of the font's greatest width, at the same height as sizeHint().
QSize MaskedKeyField::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {fontMetrics().maxWidth() + 2 * kHorizontalMargin, hint.height()};
}
