/*
 * Checks the text ErrorReportText builds from an exception and the message box Guarded puts up
 * when a handler throws. The first tests call ErrorReportText directly with plain and conversion
 * errors; the later ones run handlers through Guarded. The box is modal and holds up its caller
 * until it is answered, so AnswerNextMessageBox has to be armed before Guarded is called; it
 * leaves what it saw in a SeenBox, which is checked once Guarded has returned.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <ostream>

#include <stdexcept>
#include <string>

#include "core/NotesFile.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "ui/ErrorGuard.h"

namespace tarvik::ui {
namespace {

using tarvik::test::AnswerNextMessageBox;
using tarvik::test::SeenBox;

struct TextCase {
    const char* name;
    std::string message;
    QString expected;
};

// Listings and failures name the row rather than dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class UiErrorReportText : public testing::TestWithParam<TextCase> {};

TEST_P(UiErrorReportText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    const TextCase& c = GetParam();
    EXPECT_EQ(ErrorReportText(std::runtime_error(c.message)), c.expected);
}

// The last character is compared with "." (0x2E): "/" is 0x2F and gains a full stop, while "-"
// (0x2D) and the blank (0x20) lie below it and gain none. An empty message has no last character
// and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, UiErrorReportText,
    testing::Values(TextCase{"Letter", "Cannot open clipboard", "Cannot open clipboard."},
                    TextCase{"Digit", "I/O error 5", "I/O error 5."},
                    TextCase{"Slash", "a/", "a/."}, TextCase{"FullStop", "Done.", "Done."},
                    TextCase{"Blank", "Ends in a blank ", "Ends in a blank "},
                    TextCase{"Hyphen", "a-", "a-"},
                    TextCase{"Cyrillic", "Ошибка", QStringLiteral("Ошибка.")},
                    TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UiErrorReportText, DecodesTheNotesFileFieldOfAConversionError) {
    // "Пр" in Windows-1251.
    const ConversionError error(std::string("\xCF\xF0"));
    EXPECT_EQ(ErrorReportText(error), QStringLiteral("'Пр' is not a valid integer value."));
}

TEST(UiErrorReportText, QuotesALongFieldByItsFirst200Characters) {
    // Built in place: gcc 12 takes the chain of + over these sizes for a write out of bounds.
    std::string field(199, 'a');
    // This byte is the 200th character, so the quote has to end in the decoded "П", and the five
    // million bytes after it shrink to one ellipsis.
    field += '\xCF';
    field.append(5'000'000, 'b');
    EXPECT_EQ(ErrorReportText(ConversionError(field)),
              u'\'' + QString(199, u'a') + QStringLiteral("П…' is not a valid integer value."));
    // Exactly 200 characters still fit, so the quote is whole and has no ellipsis.
    const std::string exact(200, 'c');
    EXPECT_EQ(ErrorReportText(ConversionError(exact)),
              QStringLiteral("'%1' is not a valid integer value.").arg(QString(200, u'c')));
}

TEST(UiGuarded, ReportsWhatAHandlerThrowsAndGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> handler;
        QString text;
    };
    const Case cases[] = {
        {"StandardError", [] { throw std::runtime_error("List index out of bounds (3)"); },
         "List index out of bounds (3)"},  // ")" sorts below "."
        {"AnythingElse", [] { throw 42; }, "Unknown error."},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        AnswerNextMessageBox(seen, QMessageBox::Ok);
        Guarded(c.handler);
        // Without a box there is nothing in seen to compare, so the test stops here.
        ASSERT_TRUE(seen.shown) << c.name;
        EXPECT_EQ(seen.title, QStringLiteral("Tarvik")) << c.name;
        EXPECT_EQ(seen.text, c.text) << c.name;
        EXPECT_EQ(seen.icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.name;
        EXPECT_EQ(seen.modality, Qt::ApplicationModal) << c.name;
    }
}

TEST(UiGuarded, ShowsNothingWhenTheHandlerSucceeds) {
    bool ran = false;
    Guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace tarvik::ui
