/*
 * Builds the about box: a raised panel with picture, titles, notice and two link labels above an
 * OK button. The constructor creates and lays out the widgets, then calls FormCreate() for the
 * title and version texts before it measures the box. Clicks on the links reach eventFilter(),
 * which the constructor installs on both labels and which hands a click to CommentsClick() or
 * Label1Click(); these open a URI through the launcher passed in.
 */
#include "about.h"

#include "platform/launch/Launcher.h"
#include "platform/ui/ApplicationIcon.h"
#include "platform/ui/CentreOnOwner.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIconSize = 80;

QLabel* makeLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPixmap programPicture(const QWidget* shownOn)
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = velk::applicationIcon();
    // The size is in logical pixels and the ratio of the widget's screen scales it: at ratio 2, up
    // to 160 by 160 device pixels are asked for, so the picture stays sharp.
    return icon.pixmap(QSize(kIconSize, kIconSize), shownOn->devicePixelRatioF());
}

// The form's fonts never smaller than the desktop's own, which may have grown.
QFont atLeastDesktopSize(QFont font)
{
    // The larger point size wins: a desktop font of 12 raises a 10 point title to 12, one of 8
    // leaves it at 10. A desktop font set in pixels reports -1 and so changes nothing.
    font.setPointSizeF(std::max(font.pointSizeF(), QApplication::font().pointSizeF()));
    return font;
}

} // namespace

TAboutBox::TAboutBox(velk::LaunchService& launcher, QWidget* parent)
    : QDialog(parent), m_launcher(launcher)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);

    ProgramIcon = makeLabel("ProgramIcon", panel);
    ProgramIcon->setFixedSize(kIconSize, kIconSize);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(programPicture(this));
    ProgramIcon->setAccessibleName(QStringLiteral("VELK program icon"));

    ProductName = makeLabel("ProductName", panel);
    ProductName->setFont(atLeastDesktopSize(QFont(QStringLiteral("Arial"), 10, QFont::Bold)));
    ProductName->setAlignment(Qt::AlignCenter);
    Version = makeLabel("Version", panel);
    QFont italic(QStringLiteral("Arial"), 9);
    italic.setItalic(true);
    Version->setFont(atLeastDesktopSize(italic));
    Version->setAlignment(Qt::AlignCenter);
    Copyright = makeLabel("Copyright", panel);
    Copyright->setText(QString::fromLatin1(velk::about::kNotice));
    Copyright->setWordWrap(true);

    Comments = makeLabel("Comments", panel);
    Comments->setText(QString::fromLatin1(velk::about::kProductWebPage));
    Label1 = makeLabel("Label1", panel);
    Label1->setText(QStringLiteral("e-mail : ") + QString::fromLatin1(velk::about::kContactMail));
    for (QLabel* link : {Comments, Label1}) {
        link->setWordWrap(true);
        link->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the labels' events are routed through this box's
        // eventFilter().
        link->installEventFilter(this);
    }

    auto* titles = new QVBoxLayout;
    titles->addWidget(ProductName);
    titles->addWidget(Version);
    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    top->addLayout(titles, 1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(top);
    panelLayout->addWidget(Copyright);
    panelLayout->addWidget(Comments);
    panelLayout->addWidget(Label1);

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Fills the two title labels first, because the size hint below depends on their texts.
    FormCreate();
    // The form's size is what the box opens at, at least; at a larger font the
    // layout makes it grow rather than cut a line or run text over the picture.
    resize(sizeHint().expandedTo(QSize(298, 213)));
}

void TAboutBox::FormCreate()
{
    Version->setText(QStringLiteral("version ") + QStringLiteral("1.0"));
    ProductName->setText(QString::fromLatin1(velk::kAppTitle));
}

void TAboutBox::CommentsClick() { m_launcher.openUri(velk::about::kProductWebPage); }

void TAboutBox::Label1Click()
{
    m_launcher.openUri(std::string("mailto:") + velk::about::kContactMail);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; centring then would move a box the user has placed elsewhere.
    if (!event->spontaneous())
        velk::centreOnOwner(*this, parentWidget());
    QDialog::showEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since other events are no QMouseEvent.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Comments)
            CommentsClick();
        else if (watched == Label1)
            Label1Click();
    }
    // A click on a link goes on to the base class like other events; opening the link does not by
    // itself swallow it.
    return QDialog::eventFilter(watched, event);
}
