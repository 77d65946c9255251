// The window by keyboard and by ear: keys that do what they say from every control, and what a
// screen reader is told of the blocks received.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/window_fixture.h"
#include "ui/block_announcements.h"

namespace {

using namespace std::chrono_literals;

struct KeysTest : WindowFixture {
    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        control->setFocus();
        QTest::keyClick(control, key, modifiers);
    }
};

// Enter on a focused button clicks it, as Space does; in the host or port box it connects.
TEST_F(KeysTest, EnterClicksTheFocusedButtonAndConnectsFromTheAddressBoxes) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(server.Port()));
    for (QWidget* control : std::vector<QWidget*>{window.ConnectButton, window.RemoteHostIPTextBox,
                                                  window.RemotePortTextBox}) {
        Press(control, Qt::Key_Return);
        ASSERT_TRUE(RunUntil([&] { return Connected(); })) << control->objectName().toStdString();
        // Enter in an address box while connected does nothing.
        Press(window.RemotePortTextBox, Qt::Key_Enter);
        RunFor(window.loop(), 100ms);
        EXPECT_TRUE(Connected());
        Click(window.ConnectButton);
    }
}

// Enter on the focused Send button or the check box sends; Space still toggles the check box.
TEST_F(KeysTest, EnterOnSendOrTheCheckBoxSends) {
    std::promise<std::string> received;
    LocalServer server([&](int client) { received.set_value(ReadUntilClosed(client)); });
    ConnectTo(server);
    window.TransmitTextBox->setText(QStringLiteral("x"));
    Press(window.SendToRemoteButton, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent 1 byte"); }));
    Press(window.SendCrLFCheckBox, Qt::Key_Space);
    EXPECT_TRUE(window.SendCrLFCheckBox->isChecked());
    Press(window.SendCrLFCheckBox, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(window.SendCrLFCheckBox->isChecked());
    // Enter clicks Send as a mnemonic does, after a moment.
    EXPECT_TRUE(RunUntil([&] { return Result().startsWith("Sent 3 bytes"); }))
        << Result().toStdString();
    Click(window.ConnectButton);
    EXPECT_EQ(received.get_future().get(), "xx\r\n");
}

// Alt+C while connected and Alt+D while not do nothing, and never type their letter.
TEST_F(KeysTest, TheConnectMnemonicsNeverTypeTheirLetter) {
    window.TransmitTextBox->setText(QStringLiteral("GET greet"));
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);
    Press(window.RemotePortTextBox, Qt::Key_D, Qt::AltModifier);
    RunFor(window.loop(), 200ms);
    EXPECT_EQ(window.TransmitTextBox->text(), "GET greet");
    EXPECT_EQ(window.RemotePortTextBox->text(), "4321");
    EXPECT_FALSE(Connected());

    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    Press(window.TransmitTextBox, Qt::Key_C, Qt::AltModifier);
    RunFor(window.loop(), 200ms);  // a mnemonic clicks after a moment
    EXPECT_EQ(window.TransmitTextBox->text(), "GET greet");
    EXPECT_TRUE(Connected());
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);  // the caption's own: disconnects
    EXPECT_TRUE(RunUntil([&] { return !Connected(); }));
}

// Shift+F10 opens the focused box's menu, as the Menu key does.
TEST_F(KeysTest, ShiftF10OpensTheFocusedBoxsMenu) {
    for (QWidget* box : std::vector<QWidget*>{window.ResultTextBox, window.TransmitTextBox}) {
        bool bOpened = false;
        QTimer::singleShot(100ms, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                bOpened = qobject_cast<QMenu*>(popup) != nullptr;
                popup->close();
            }
        });
        Press(box, Qt::Key_F10, Qt::ShiftModifier);
        QTest::qWait(200);
        EXPECT_TRUE(bOpened) << box->objectName().toStdString();
    }
}

// A block is told by its first line that has text and how many lines follow; one with no text
// says so. Control characters are told as the box shows them.
TEST(BlockAnnouncements, SayTheFirstLineWithTextAndHowManyFollow) {
    const std::vector<std::pair<std::u16string, QString>> cases = {
        {u"+PONG\r\n", "+PONG"},
        {u"$582\r\n# Server\r\nredis_version:7.0.15\r\n", "$582, and 2 more lines"},
        {u"a\nb", "a, and 1 more line"},
        {u"\r\n\r\nHTTP/1.0 200 OK\r\n\r\nbody", "HTTP/1.0 200 OK, and 2 more lines"},
        {u"\r\n", "An empty block of 2 bytes"},
        {u"  \t\r\n", "An empty block of 5 bytes"},
        {std::u16string(1, u'\n'), "An empty block of 1 byte"},
        // As the box shows them, so that a NUL does not end what is said.
        {std::u16string(u"\0OK\x1B\r\n", 6), "\\0OK\\x1B"},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(BlockAnnouncements::Words(text, text.size()), words);
}

// The first block after a click is told at once; then at most one every 2 s, and the latest held
// back when the 2 s end.
TEST(BlockAnnouncements, AChattyServiceIsToldAtMostEveryTwoSeconds) {
    std::vector<QString> told;
    auto now = std::chrono::steady_clock::time_point(1h);
    BlockAnnouncements blocks([&](const QString& words) { told.push_back(words); },
                              [&] { return now; });
    blocks.Restart();
    blocks.Block(u"one", 3);
    now += 20ms;
    blocks.Block(u"two", 3);
    now += 20ms;
    blocks.Block(u"three", 5);
    EXPECT_EQ(told, std::vector<QString>{"one"});
    now += 2s;
    blocks.QuietPeriodOver();
    EXPECT_EQ(told, (std::vector<QString>{"one", "three"}));
    now += 2s;
    blocks.QuietPeriodOver();  // nothing held back: nothing more
    blocks.Block(u"four", 4);  // the quiet period is over: told at once
    blocks.Restart();
    blocks.Block(u"five", 4);  // the first since a click
    EXPECT_EQ(told, (std::vector<QString>{"one", "three", "four", "five"}));
}

}  // namespace
