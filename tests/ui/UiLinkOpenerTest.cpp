/*
 * Runs LinkOpener against small shell scripts in place of the desktop's opener, and checks the
 * failure box and the shortening of links on their own. A script's exit status, crash or missing
 * execute permission decides whether the report callback is called. The end of a script arrives
 * through the event loop, so the tests spin it with WaitUntilDone before they look at the reports.
 * Scripts and report variables are declared before the opener that uses them, so they outlive it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "ui/LinkOpener.h"

namespace tarvik::ui {
namespace {

// A stand-in for the desktop's opener: a shell script with `body`, in a private folder.
class StandIn {
public:
    // The local QFile closes when the constructor returns, which flushes the script and leaves it
    // ready to run; a file still open for writing cannot be executed on Linux. Without the execute
    // bit the script exists but cannot be started.
    explicit StandIn(const QByteArray& body, bool executable = true) {
        QFile script(Path());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n" + body + "\n");
        script.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         : QFile::ReadOwner | QFile::WriteOwner);
    }
    QString Path() const { return folder_.filePath(QStringLiteral("opener")); }
    QString Marker() const { return folder_.filePath(QStringLiteral("marker")); }

private:
    QTemporaryDir folder_;
};

// Gives up after ten seconds without failing the test, so callers have to check Running() or the
// reports themselves.
void WaitUntilDone(const LinkOpener& opener) {
    QDeadlineTimer deadline(10000);
    while (opener.Running() > 0 && !deadline.hasExpired()) {
        QTest::qWait(10);
    }
    QTest::qWait(20);  // the end's report comes through the event loop too
}

struct EndCase {
    const char* name;
    QByteArray body;
    bool executable;
    bool reported;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class UiLinkOpenerEnds : public testing::TestWithParam<EndCase> {};

// Whatever keeps the link from opening reaches the report, once, with the link; a success is
// silent.
TEST_P(UiLinkOpenerEnds, FailuresAreReportedWithTheLink) {
    const EndCase& c = GetParam();
    const StandIn standIn(c.body, c.executable);
    QStringList reports;
    LinkOpener opener([&](const QString& link) { reports << link; }, standIn.Path());
    opener.Open(QStringLiteral("http://example.org/a b"), QDir::tempPath());
    WaitUntilDone(opener);
    EXPECT_EQ(opener.Running(), 0);
    if (c.reported) {
        // Comparing the whole list checks the count as well: a second report for the same link
        // would fail here.
        EXPECT_EQ(reports, QStringList{QStringLiteral("http://example.org/a b")});
    } else {
        EXPECT_TRUE(reports.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, UiLinkOpenerEnds,
                         testing::Values(EndCase{"Success", "exit 0", true, false},
                                         EndCase{"NoHandlerStatus3", "exit 3", true, true},
                                         EndCase{"ActionFailedStatus4", "exit 4", true, true},
                                         EndCase{"Crash", "kill -SEGV $$", true, true},
                                         EndCase{"CannotBeStarted", "exit 0", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiLinkOpener, AMissingOpenerIsReported) {
    QStringList reports;
    LinkOpener opener([&](const QString& link) { reports << link; },
                      QStringLiteral("/nonexistent/xdg-open"));
    opener.Open(QStringLiteral("mailto:a@b"), QDir::tempPath());
    WaitUntilDone(opener);
    EXPECT_EQ(reports, QStringList{QStringLiteral("mailto:a@b")});
}

// The window does not wait for the opener: Open returns while it still runs, and an opener
// still young when the program ends is let finish handing the link on, not killed.
TEST(UiLinkOpener, OpensWithoutWaitingAndLetsAYoungOpenerFinishAtTheEnd) {
    // The script finds its own folder from $0, so the file it creates after half a second is the
    // one Marker() names.
    const StandIn standIn("sleep 0.5; : > \"$(dirname \"$0\")/marker\"");
    bool reported = false;
    auto opener =
        std::make_unique<LinkOpener>([&](const QString&) { reported = true; }, standIn.Path());
    opener->Open(QStringLiteral("x"), QDir::tempPath());
    EXPECT_EQ(opener->Running(), 1);
    EXPECT_FALSE(QFile::exists(standIn.Marker()));
    // The destructor has to wait for the script: the marker is looked for right after it, with no
    // further waiting in the test.
    opener.reset();
    EXPECT_TRUE(QFile::exists(standIn.Marker()));
    EXPECT_FALSE(reported);
}

TEST(UiLinkOpener, TheBoxShowsTheMessageAndTheLinkShortenedAsPlainText) {
    // Up to 160 characters are shown unchanged. The 1200 characters of the last case become 80
    // from the head, one ellipsis and 79 from the tail, again 160 in all.
    const struct {
        const char* name;
        QString link;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {"at the limit", QString(160, u'a'), QString(160, u'a')},
        {"long: head and tail kept", QString(100, u'h') + QString(1000, u'm') + QString(100, u't'),
         QString(80, u'h') + QChar(0x2026) + QString(79, u't')},
    };
    for (const auto& c : cases) {
        test::SeenBox seen;
        // Starts as a value other than the expected one, so the check below passes only if the box
        // itself was set to plain text. Otherwise "<b>x</b>" could be taken for markup and lose
        // its tags.
        Qt::TextFormat format = Qt::AutoText;
        test::AnswerNext<QMessageBox>([&](QMessageBox& box) {
            format = box.textFormat();
            seen.shown = true;
            seen.title = box.windowTitle();
            seen.text = box.text();
            seen.icon = box.icon();
            box.done(QMessageBox::Ok);
        });
        ShowLinkFailure(nullptr, c.link);
        ASSERT_TRUE(seen.shown) << c.name;
        EXPECT_EQ(seen.title, QStringLiteral("Tarvik"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(seen.text, QStringLiteral("Не удалось открыть ссылку\n") + c.shown) << c.name;
    }
}

TEST(UiLinkOpener, ShorteningNeverSplitsACharacter) {
    // U+1F600 takes two UTF-16 units; put one across each cut.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // With shift 0 the head's cut after 80 units falls inside the first smile (units 79 and 80),
    // and the last 79 units begin inside the second. With shift 1 both cuts fall just beside a
    // whole smile. A lone half would make the string invalid UTF-16.
    for (int shift = 0; shift < 2; ++shift) {
        const QString link = QString(79 + shift, u'a') + smile + QString(500, u'b') + smile +
                             QString(78 - shift, u'c');
        const QString shown = ShownLink(link);
        EXPECT_LE(shown.size(), 161);
        EXPECT_FALSE(shown.toUtf8().contains("\xEF\xBF\xBD")) << shift;  // no broken halves
        EXPECT_TRUE(shown.isValidUtf16()) << shift;
    }
}

}  // namespace
}  // namespace tarvik::ui
