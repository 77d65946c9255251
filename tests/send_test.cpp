// What Send does in the window: escapes read and written, and what the result box says of a send.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <future>
#include <string>

#include "tests/hex.h"
#include "tests/window_fixture.h"
#include "ui/contrast.h"
#include "ui/result_box.h"

namespace {

using namespace std::chrono_literals;
using SendTest = WindowFixture;

// A service that keeps what it was sent, for the test to read once it has closed.
struct KeepingService {
    std::promise<std::string> promise;
    std::future<std::string> sent = promise.get_future();
    LocalServer server{[this](int client) { promise.set_value(ReadUntilClosed(client)); }};
};

TEST_F(SendTest, WithEscapesOnSendsTheBytesTheyStandFor) {
    KeepingService service;
    ConnectTo(service.server);
    window.InterpretEscapesAction->trigger();
    Send(QStringLiteral("a\\x00b\\r\\n"));
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent"); }));
    Click(window.ConnectButton);
    EXPECT_EQ(Hex(service.sent.get()), "61 00 62 0D 0A");
    EXPECT_EQ(Result(), "");
}

// A refused escape is named; the cursor goes to it and nothing goes out.
TEST_F(SendTest, ARefusedEscapeIsNamedAndNothingIsSent) {
    KeepingService service;
    ConnectTo(service.server);
    window.InterpretEscapesAction->trigger();
    window.SendCrLFCheckBox->setChecked(true);
    Send(QStringLiteral("GET\\q"));
    EXPECT_EQ(Result(),
              "\\q at 4: not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH\n"
              "Nothing was sent.");
    EXPECT_EQ(window.focusWidget(), window.TransmitTextBox);
    EXPECT_EQ(window.TransmitTextBox->cursorPosition(), 3);
    RunFor(window.conversation().Loop(), 50ms);
    Click(window.ConnectButton);
    EXPECT_EQ(service.sent.get(), "");
}

// Pastes go in written as escapes, by the keyboard and by the menu; turning escapes on writes
// what the box holds, turning them off leaves it; the box says so for screen readers.
TEST_F(SendTest, PastesGoInWrittenAsEscapes) {
    TextToSendBox* const box = window.TransmitTextBox;
    box->setText(QStringLiteral("tab\there"));
    window.InterpretEscapesAction->trigger();
    EXPECT_EQ(box->text(), "tab\\there");
    EXPECT_FALSE(box->accessibleDescription().isEmpty());
    box->clear();
    box->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("GET / HTTP/1.0\r\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("C:\\temp"));
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(box->text(), "GET / HTTP/1.0\\r\\nC:\\\\temp");

    window.InterpretEscapesAction->trigger();
    EXPECT_EQ(box->text(), "GET / HTTP/1.0\\r\\nC:\\\\temp");
    EXPECT_TRUE(box->accessibleDescription().isEmpty());
    box->clear();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "C:\\temp");
}

// A paste with line breaks, escapes off: a one-line box would show them as spaces, so escapes are
// turned on (and said to be) and the breaks show as escapes; what goes out is what was pasted.
// A paste without one leaves escapes off.
TEST_F(SendTest, APasteWithLineBreaksShowsThem) {
    KeepingService service;
    ConnectTo(service.server);
    TextToSendBox* const box = window.TransmitTextBox;
    box->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("a b"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(window.InterpretEscapesAction->isChecked());
    box->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("line1\nline2\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "line1\\nline2\\n");
    EXPECT_TRUE(window.InterpretEscapesAction->isChecked());
    Click(window.SendToRemoteButton);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent 12 bytes"); }))
        << Result().toStdString();
    Click(window.ConnectButton);
    EXPECT_EQ(service.sent.get(), "line1\nline2\n");
}

// The menu's Paste and a drop go in written as escapes too.
TEST_F(SendTest, EveryWayOfPastingWritesEscapes) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TextToSendBox* const box = window.TransmitTextBox;
    window.InterpretEscapesAction->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\n"));
    QTimer::singleShot(50ms, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) action->trigger();
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, box->rect().center(),
                                box->mapToGlobal(box->rect().center()));
    QApplication::sendEvent(box, &menuEvent);
    EXPECT_EQ(box->text(), "a\\r\\n");

    box->clear();
    QMimeData dropped;
    dropped.setText(QStringLiteral("C:\\temp\t"));
    QDragEnterEvent enter(box->rect().center(), Qt::CopyAction, &dropped, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(box->rect().center()), Qt::CopyAction, &dropped, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    EXPECT_EQ(box->text(), "C:\\\\temp\\t");
}

TEST_F(SendTest, AMiddleClickPastesTheSelectionWrittenAsEscapes) {
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        GTEST_SKIP() << "this platform has no selection to paste with a middle click";
    }
    TextToSendBox* const box = window.TransmitTextBox;
    window.InterpretEscapesAction->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty"), QClipboard::Selection);
    QTest::mouseClick(box, Qt::MiddleButton);
    EXPECT_EQ(box->text(), "x\\ty");
}

// The names screen readers find inside the text box.
QStringList NamesInside(QWidget* box) {
    QStringList names;
    QAccessibleInterface* const read = QAccessible::queryAccessibleInterface(box);
    for (int i = 0; i < read->childCount(); ++i)
        names << read->child(i)->text(QAccessible::Name);
    return names;
}

// Ctrl+Shift+E switches escapes from any control; the box's mark that they are on is there for
// screen readers only while they are.
TEST_F(SendTest, CtrlShiftETurnsEscapesOnFromAnywhere) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(NamesInside(window.TransmitTextBox), QStringList());
    for (const bool bOn : {true, false}) {
        window.ResultTextBox->setFocus();
        QTest::keyClick(window.ResultTextBox, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window.InterpretEscapesAction->isChecked(), bOn);
        EXPECT_EQ(window.TransmitTextBox->Escapes(), bOn);
        EXPECT_EQ(NamesInside(window.TransmitTextBox),
                  bOn ? QStringList{"Escapes are on"} : QStringList());
    }
}

// The mark that escapes are on is at least a character's size and stands 3 to 1 against the box.
TEST_F(SendTest, TheEscapesMarkIsLargeAndStandsOut) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.InterpretEscapesAction->trigger();
    QApplication::processEvents();
    TextToSendBox* const box = window.TransmitTextBox;
    const QImage shot = box->grab().toImage();
    const QColor base = box->palette().color(QPalette::Base);
    QRect mark;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = shot.width() / 2; x < shot.width(); ++x) {
            if (Contrast(shot.pixelColor(x, y), base) >= 3) mark |= QRect(x, y, 1, 1);
        }
    }
    const QFontMetrics metrics(box->font());
    EXPECT_GE(mark.height(), metrics.height()) << mark.height();
    EXPECT_GE(mark.width(), metrics.averageCharWidth() * 2) << mark.width();
}

// Escapes in the result box are text to read: 4.5 to 1 against the box, whatever the palette's
// link colour.
TEST(ResultBox, EscapesAreReadableInAnyPalette) {
    for (const auto& [base, link] : std::vector<std::pair<const char*, const char*>>{
             {"#ffffff", "#0000ff"},     // the default
             {"#3d3d3d", "#0986d3"},     // a dark theme, 2.77 to 1
             {"#000000", "#0000ff"},     // high contrast, black
             {"#ffffff", "#ffff00"}}) {  // a light base with a pale link
        ResultBox box(nullptr);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Base, QColor(base));
        palette.setColor(QPalette::Link, QColor(link));
        palette.setColor(QPalette::Text, IsDark(QColor(base)) ? Qt::white : Qt::black);
        box.setPalette(palette);
        BoxText shown;
        shown.AddReceived(u"a\x01b");
        box.Show(shown);
        const QList<QTextLayout::FormatRange> formats = box.document()->begin().layout()->formats();
        ASSERT_EQ(formats.size(), 1) << base;
        EXPECT_GE(Contrast(formats[0].format.foreground().color(), QColor(base)), 4.5)
            << base << " " << link;
    }
}

// The box says how far a send has got until the reply replaces it; a loss says how much went.
TEST_F(SendTest, TheBoxSaysWhatWentOut) {
    std::promise<void> seen;
    LocalServer server([&](int client) {
        ReadAtLeast(client, 5);
        seen.get_future().wait();  // the reply comes once the test has seen the send go out
        WriteAll(client, "reply");
        ReadUntilClosed(client);
    });
    ConnectTo(server);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    Send(QStringLiteral("hello"));
    EXPECT_EQ(Result(), "Sending 5 bytes\u2026");
    EXPECT_EQ(ResultOnceShown("Sent 5 bytes to " + where), "Sent 5 bytes to " + where);
    seen.set_value();
    EXPECT_EQ(ResultOnceShown("reply\n"), "reply\n");
    Click(window.ConnectButton);

    // A service that takes a little and resets with the rest still queued: more than the
    // system's buffers can hold, so that some is left.
    LocalServer resetting(
        [](int client) {
            ReadAtLeast(client, 1000);
            ResetOnClose(client);
        },
        4096);
    ConnectTo(resetting);
    const QString big(8 * 1024 * 1024, QLatin1Char('x'));
    Send(big);
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }));
    const QString shown = Result();
    const QRegularExpression partial(QStringLiteral("\n(\\d+) of 8388608 bytes sent$"));
    const auto match = partial.match(shown);
    ASSERT_TRUE(match.hasMatch()) << shown.toStdString();
    EXPECT_LT(match.captured(1).toLongLong(), 8388608);
}

}  // namespace
