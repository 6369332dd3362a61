// Every window at the desktop's font and at one half again as large: nothing
// overlaps, nothing is cut, nothing reaches past its frame; and the help pages
// take their colours from the palette.
#include "FormsCatalog.h"

#include "app/Main.h"
#include "progress/Progress_Dlg.h"
#include "tests/support/TestSession.h"
#include "tests/support/LayoutChecks.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velk::test {
namespace {

/// The application's font scaled for one test, as a desktop set to large text would.
class ScopedFontScale {
public:
    // The old font is copied before anything changes. The scale works on the point size, so the
    // application font has to be one given in points: 10 points at 1.5 become 15.
    explicit ScopedFontScale(double scale) : m_old(QApplication::font())
    {
        QFont font = m_old;
        font.setPointSizeF(m_old.pointSizeF() * scale);
        QApplication::setFont(font);
    }
    ~ScopedFontScale() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

// Each entry starts with a line break and an indent, so the list begins below the window's name;
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

class LayoutAtFontScale : public ::testing::TestWithParam<double> {};

TEST_P(LayoutAtFontScale, NothingOverlapsIsCutOrRunsPastItsFrame)
{
    // Set before any window is built, so each one is laid out with the scaled font from the start.
    // Being declared first, it puts the old font back after the windows are gone.
    const ScopedFontScale scale(GetParam());
    TestSession session;
    std::vector<std::pair<std::string, std::unique_ptr<QWidget>>> windows;
    KeyRecord pending{};
    for (const std::string& name : windowNames())
        windows.emplace_back(name, makeWindow(name, pending, session));
    windows.emplace_back("main", std::make_unique<TForm1>(session));
    for (const auto variant : {TProgressDlg::Variant::MainProgram, TProgressDlg::Variant::ShellExtension}) {
        auto progress = std::make_unique<TProgressDlg>(variant, session);
        progress->showFileCount(3, 12);
        // The path has 85 characters, 14 + 60 + 11, with one unbroken stretch of 60, to see that a
        // long name does not run past the frame.
        progress->startFile("/home/someone/" + std::string(60, 'f') + "/report.txt", false);
        progress->showCompleted(true);
        progress->showFinished();
        windows.emplace_back("progress", std::move(progress));
    }
    for (auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        window->show();
        // Layout requests are posted events; measuring before they are handled could read
        // positions from before the layout.
        QApplication::processEvents();
        const std::vector<std::string> problems = layoutProblems(*window);
        EXPECT_TRUE(problems.empty()) << name << ":" << joined(problems);
        window->hide();
    }
}

// The names must differ for each value, so a third scale would need a name of its own. 1.0 has an
// exact binary form, which makes the comparison reliable.
INSTANTIATE_TEST_SUITE_P(Fonts, LayoutAtFontScale, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param == 1.0 ? "DesktopFont" : "HalfAgainAsLarge"; });

TEST(HelpPagesTest, TakeTheirTextAndBackgroundColoursFromThePalette)
{
    for (const char* page : {"index.htm", "choose.htm"}) {
        SCOPED_TRACE(page);
        QFile file(QStringLiteral(VELK_APP_BUILD_DIR "/help/") + QLatin1String(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        int headings = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // A plain paragraph has heading level 0. The count shows that real content was parsed,
            // since an empty document would pass the colour checks below.
            headings += block.blockFormat().headingLevel() > 0;
            // A property that is set means the page chose the colour itself; one that is not set
            // leaves it to the palette.
            EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
                << block.text().toStdString();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor())
                    continue; // links take the palette's link colour
                EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush))
                    << it.fragment().text().toStdString();
                EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush))
                    << it.fragment().text().toStdString();
            }
        }
        EXPECT_GT(headings, 0) << "the page was read";
        // A background given to the body ends up on the root frame, where the checks of blocks and
        // fragments would not see it.
        EXPECT_FALSE(document.rootFrame()->frameFormat().hasProperty(QTextFormat::BackgroundBrush));
    }
}

} // namespace
} // namespace velk::test
