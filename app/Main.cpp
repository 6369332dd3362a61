/*
 * Builds the main window in code: a grid of picture buttons, boxes for the key in use and the
 * author, a panel with Help and Exit, and a menu whose entries share the buttons' handlers. The
 * handlers pass clicks on to m_commands, which is connected after construction; while it is null
 * they do nothing, except that Exit still closes. Closing ends in closeEvent, where confirmExit
 * may refuse. The key box is filled from the stored settings at creation and again whenever a key
 * is chosen.
 */
#include "Main.h"

#include "BatchCommands.h"
#include "ButtonPictures.h"
#include "config/SettingsState.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {
namespace {

// Lower bounds in pixels, the height without the menu bar; the window and its buttons grow beyond
// them when the desktop's font needs more room.
constexpr int kClientWidth = 582;
constexpr int kClientHeight = 211;
constexpr int kPictureButtonWidth = 177;
constexpr int kPictureButtonHeight = 49;

// A label that acts on a click, with the hand cursor.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // QLabel handles the release first, since the callback may open something or take a while.
        QLabel::mouseReleaseEvent(event);
        if (onClick)
            onClick();
    }
};

// The form's own fonts never smaller than the desktop's, which may have grown.
QFont atLeastDesktopSize(QFont font)
{
    // With a desktop font of 11 points, a requested 9 becomes 11; with one of 8 points, the 9
    // stays.
    font.setPointSizeF(std::max(font.pointSizeF(), QApplication::font().pointSizeF()));
    return font;
}

} // namespace

TForm1::TForm1(const SettingsState& settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , m_settings(settings)
{
    // A fixed-size window: system menu and minimize box, no maximize box.
    setObjectName("Form1");

    // Widgets made here with plain new belong to their Qt parents, which delete them with the
    // window, so the members that point to them own nothing.
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    auto* actions = new QGroupBox(QStringLiteral("Actions"), client);
    actions->setObjectName("GroupBox2");
    auto* grid = new QGridLayout(actions);
    // Kept in a member, unlike most of the buttons, because encryptButton() hands it out as the
    // owner of the missing-key error.
    m_encButt = addPictureButton(actions, "Enc_Butt", "&Encrypt File",
                                 buttonPicture("document-encrypt", QColor(0, 110, 60), "E"),
                                 &TForm1::Enc_ButtClick);
    grid->addWidget(m_encButt, 0, 0);
    grid->addWidget(addPictureButton(actions, "Dec_Butt", "&Decrypt File",
                                     buttonPicture("document-decrypt", QColor(0, 80, 160), "D"),
                                     &TForm1::Dec_ButtClick),
                    0, 1);
    grid->addWidget(addPictureButton(actions, "ViewFile_Butt", "&View File",
                                     buttonPicture("document-preview", QColor(90, 60, 140), "V"),
                                     &TForm1::ViewFile_ButtClick),
                    1, 0);
    grid->addWidget(addPictureButton(actions, "WipeButt", "&Wipe File",
                                     buttonPicture("edit-delete-shred", QColor(170, 30, 30), "W"),
                                     &TForm1::WipeButtClick),
                    1, 1);
    grid->addWidget(addPictureButton(actions, "Keys_Butt", "Choose &Key",
                                     buttonPicture("dialog-password", QColor(190, 130, 0), "K"),
                                     &TForm1::Keys_ButtClick),
                    2, 0);
    // Kept as well: optionsButton() hands it out as the owner of the settings save error.
    m_optButt = addPictureButton(actions, "Opt_Butt", "O&ptions",
                                 buttonPicture("configure", QColor(90, 90, 90), "O"),
                                 &TForm1::Opt_ButtClick);
    grid->addWidget(m_optButt, 2, 1);

    auto* keyBox = new QGroupBox(QStringLiteral("Key Informations "), client);
    keyBox->setObjectName("GroupBox1");
    m_infoLabel = new QLabel(keyBox);
    m_infoLabel->setObjectName("Info_Label");
    (new QVBoxLayout(keyBox))->addWidget(m_infoLabel);

    auto* authorBox = new QGroupBox(QStringLiteral("Author"), client);
    authorBox->setObjectName("GroupBox3");
    auto* author = new ClickLabel(QString::fromUtf8(kAuthorText), authorBox);
    author->setObjectName("Label1");
    author->setWordWrap(true);
    author->setCursor(Qt::PointingHandCursor);
    // Capturing this is sound because the label is a descendant of the window and can't outlive
    // it.
    author->onClick = [this] { Label1Click(); };
    (new QVBoxLayout(authorBox))->addWidget(author);

    auto* panel = new QFrame(client);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QFont small = atLeastDesktopSize(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    auto* help = new QPushButton(QStringLiteral("He&lp"), panel);
    help->setObjectName("Help_Butt");
    help->setFont(small);
    help->setMinimumSize(help->sizeHint().expandedTo(QSize(83, 30)));
    connect(help, &QPushButton::clicked, this, &TForm1::Help_ButtClick);
    auto* exitButton = new QPushButton(QStringLiteral("E&xit"), panel);
    exitButton->setObjectName("Exit_Butt");
    exitButton->setFont(small);
    exitButton->setMinimumSize(exitButton->sizeHint().expandedTo(QSize(83, 30)));
    connect(exitButton, &QPushButton::clicked, this, &TForm1::Exit_ButtClick);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(help);
    panelLayout->addWidget(exitButton);

    // Created without a parent; addLayout below passes it to columns, which then owns it.
    auto* side = new QVBoxLayout;
    side->addWidget(keyBox);
    side->addWidget(authorBox);
    // Takes up the spare height, which keeps the Help and Exit panel at the bottom of the column.
    side->addStretch(1);
    side->addWidget(panel);
    auto* columns = new QHBoxLayout(client);
    columns->setContentsMargins(6, 4, 6, 6);
    // The stretch factor of 1 gives spare width to the actions, while the side column keeps the
    // width it asks for.
    columns->addWidget(actions, 1);
    columns->addLayout(side);

    // Only set up here, with one tick a second, and not started. AppWindows hands it to the
    // progress window through attachProgressTimer.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setObjectName("ProgressTimer");
    m_progressTimer->setInterval(1000);

    // Both calls must come before the size is fixed: the menu bar's height and the key text set by
    // FormCreate go into the measurements below. FormCreate in turn needs m_infoLabel to exist.
    buildMenu();
    FormCreate();
    // Fixed size, that of the form or more: as much as the desktop's font needs.
    const QSize form(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // expandedTo takes the larger value in each direction. With a menu bar 22 high the form is 582
    // x 233, so a size hint of 600 x 220 gives a window of 600 x 233.
    setFixedSize(sizeHint().expandedTo(form));
}

TForm1::~TForm1() = default;

QPushButton* TForm1::addPictureButton(QWidget* parent, const char* name, const QString& caption,
                                      const QIcon& picture, void (TForm1::*handler)())
{
    auto* button = new QPushButton(picture, caption, parent);
    button->setObjectName(name);
    // Matches one of the sizes that buttonPicture paints, so a picture of our own is shown
    // unscaled on an ordinary display.
    button->setIconSize(QSize(32, 32));
    QFont font(QStringLiteral("Arial Black"), 14);
    font.setWeight(QFont::Black);
    button->setFont(atLeastDesktopSize(font));
    // The form's size, or what the caption needs at the desktop's font.
    button->setMinimumSize(
        button->sizeHint().expandedTo(QSize(kPictureButtonWidth, kPictureButtonHeight)));
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void TForm1::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName("File1");
    // Connects an entry to the same member function as its button, so that both routes behave
    // alike. The object name is set for lookup and is not shown.
    auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                      void (TForm1::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        // Entries without a shortcut, such as About, pass {} and arrive here as an empty sequence.
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(file, "Encrypt1", "&Encrypt", QKeySequence(Qt::CTRL | Qt::Key_E), &TForm1::Enc_ButtClick);
    add(file, "Decrypt1", "&Decrypt", QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::Dec_ButtClick);
    add(file, "Wipe1", "&Wipe", QKeySequence(Qt::CTRL | Qt::Key_W), &TForm1::WipeButtClick);
    add(file, "View1", "&View", QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::ViewFile_ButtClick);
    file->addSeparator();
    add(file, "ChooseKey1", "Choose &Key", QKeySequence(Qt::CTRL | Qt::Key_K), &TForm1::Keys_ButtClick);
    file->addSeparator();
    add(file, "Exit1", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_X), &TForm1::Exit_ButtClick);

    // An action placed straight on the bar, with no menu beneath it, so a single click opens the
    // options.
    QAction* options = bar->addAction(QStringLiteral("&Options"));
    options->setObjectName("Options1");
    connect(options, &QAction::triggered, this, &TForm1::Opt_ButtClick);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName("Help1");
    add(help, "Onlinehelp1", "&On Line Help", {}, &TForm1::Help_ButtClick);
    add(help, "About1", "&About", {}, &TForm1::About1Click);
}

QWidget* TForm1::optionsButton() const { return m_optButt; }
QWidget* TForm1::encryptButton() const { return m_encButt; }

QString TForm1::keyInformationText(bool haveKey, std::uint32_t id, std::uint32_t algorithm)
{
    // Without a key the id and algorithm are ignored, so callers may pass whatever the settings
    // hold.
    if (!haveKey)
        return QStringLiteral("Key ID:  None selected.\nAlgorithm: None selected.");
    // The four texts go in with a single arg() call, which replaces all the markers in one pass;
    // chained calls would also search the text already inserted for markers.
    return QStringLiteral("%1 %2 \n%3 %4")
        .arg(QStringLiteral("Key ID:  "), QString::fromStdString(formatKeyId(id)),
             QStringLiteral("Algorithm: "), QString::fromLatin1(algorithmName(algorithm)));
}

void TForm1::showKeyInformation(bool haveKey, std::uint32_t id, std::uint32_t algorithm)
{
    m_infoLabel->setText(keyInformationText(haveKey, id, algorithm));
}

void TForm1::FormCreate()
{
    setWindowTitle(QStringLiteral("%1 ver. %2").arg(QString::fromLatin1(kAppTitle), "1.0"));
    // At creation the values come from the stored Config, whereas Keys_ButtClick reads them from
    // CurrentKey.
    showKeyInformation(m_settings.CurrentKeyValid, m_settings.Config.CurrentKeyId,
                       static_cast<std::uint32_t>(m_settings.Config.CurrentAlgorithm));
}

void TForm1::Enc_ButtClick() { if (m_commands) m_commands->encrypt(); }
void TForm1::Dec_ButtClick() { if (m_commands) m_commands->decrypt(); }
void TForm1::WipeButtClick() { if (m_commands) m_commands->wipe(); }
void TForm1::ViewFile_ButtClick() { if (m_commands) m_commands->view(); }
void TForm1::Opt_ButtClick() { if (m_commands) m_commands->options(); }
void TForm1::Help_ButtClick() { if (m_commands) m_commands->help(); }
void TForm1::About1Click() { if (m_commands) m_commands->about(); }
void TForm1::Label1Click() { if (m_commands) m_commands->openAuthorMail(); }
// Goes through closeEvent, so Exit asks the same questions as the title bar's close box.
void TForm1::Exit_ButtClick() { close(); }

void TForm1::Keys_ButtClick()
{
    // The label changes only after a key was really chosen; a cancelled dialog leaves the old
    // text. The new values can be read here because m_settings refers to the session that
    // chooseKey has just updated.
    if (m_commands && m_commands->chooseKey())
        showKeyInformation(true, m_settings.CurrentKey.KeyId, m_settings.CurrentKey.Algorithm);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // ignore() keeps the window open. When confirmExit returns true it has already saved the
    // settings and cleared the key, so no further check that could refuse may follow it. Without
    // commands the window closes unasked.
    if (m_commands && !m_commands->confirmExit()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace velk
