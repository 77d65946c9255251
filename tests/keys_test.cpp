// The window by keyboard and by ear: keys that do what they say from every control, and what a
// screen reader is told of the blocks received.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/window_fixture.h"
#include "ui/block_announcements.h"
#include "ui/contrast.h"
#include "ui/focus_style.h"
#include "ui/quiet_text_changes.h"
#include "ui/renamed_control.h"
#include "ui/result_box.h"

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
        RunFor(window.conversation().Loop(), 100ms);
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
    RunFor(window.conversation().Loop(), 200ms);
    EXPECT_EQ(window.TransmitTextBox->text(), "GET greet");
    EXPECT_EQ(window.RemotePortTextBox->text(), "4321");
    EXPECT_FALSE(Connected());

    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    Press(window.TransmitTextBox, Qt::Key_C, Qt::AltModifier);
    RunFor(window.conversation().Loop(), 200ms);  // a mnemonic clicks after a moment
    EXPECT_EQ(window.TransmitTextBox->text(), "GET greet");
    EXPECT_TRUE(Connected());
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);  // the caption's own: disconnects
    EXPECT_TRUE(RunUntil([&] { return !Connected(); }));
}

// Up and Down in the text box step through the texts sent, as a shell's history: each with the
// escapes setting it was sent with, never changed by an edit. The text being edited, typed or a
// recalled one changed, is kept aside: Up from it starts at the newest text sent, and Down past
// the newest comes back to it as it was left.
TEST_F(KeysTest, UpAndDownStepThroughTheTextsSent) {
    std::promise<std::string> received;
    LocalServer server([&](int client) { received.set_value(ReadUntilClosed(client)); });
    ConnectTo(server);
    TextToSendBox* const box = window.TransmitTextBox;
    const auto type = [&](const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    const auto sendTyped = [&](const QString& text) {
        type(text);
        const QString sent = Result();
        Press(box, Qt::Key_Return);
        ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent") && Result() != sent; }));
    };
    struct Step {
        Qt::Key key;
        QString shown;
        bool bEscapes;
    };
    const auto walk = [&](const std::vector<Step>& steps) {
        for (const auto& [key, shown, bEscapes] : steps) {
            Press(box, key);
            EXPECT_EQ(box->text(), shown) << QKeySequence(key).toString().toStdString();
            EXPECT_EQ(window.InterpretEscapesAction->isChecked(), bEscapes) << shown.toStdString();
        }
    };
    Press(box, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    sendTyped(QStringLiteral("one\\n"));
    Press(box, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    sendTyped(QStringLiteral("two"));
    sendTyped(QStringLiteral("three"));
    // The box keeps the text just sent: Up goes on from it.
    walk({{Qt::Key_Up, "two", false}, {Qt::Key_Down, "three", false}});
    type(QStringLiteral("draft"));
    walk({
        {Qt::Key_Up, "three", false},
        {Qt::Key_Up, "two", false},
        {Qt::Key_Up, "one\\n", true},
        {Qt::Key_Up, "one\\n", true},  // the oldest
        {Qt::Key_Down, "two", false},
        {Qt::Key_Down, "three", false},
        {Qt::Key_Down, "draft", false},
        {Qt::Key_Down, "draft", false},  // the text being edited
        // A recalled text changed is the text being edited now; the text sent stays as it was.
        {Qt::Key_Up, "three", false},
        {Qt::Key_Up, "two", false},
        {Qt::Key_End, "two", false},
        {Qt::Key_Exclam, "two!", false},
        {Qt::Key_Down, "two!", false},
        {Qt::Key_Up, "three", false},
        {Qt::Key_Up, "two", false},
        {Qt::Key_Down, "three", false},
        {Qt::Key_Down, "two!", false},
    });
    // At either end nothing changes in the box, and that there is no more is said (heard first,
    // with what the steps before it said).
    const auto saidAfter = [&](Qt::Key key) {
        Heard heard(window);
        Press(box, key);
        RunUntil([&] { return !heard.said.empty(); });
        return heard.said.empty() ? std::string() : heard.said.back();
    };
    for (int i = 0; i < 4; ++i)
        Press(box, Qt::Key_Up);
    const auto heardFirst = [](const std::string& said, const std::string& sWords) {
        return said == sWords || said.starts_with(sWords + ". ");
    };
    EXPECT_TRUE(heardFirst(saidAfter(Qt::Key_Up), "No older text sent"));
    for (int i = 0; i < 4; ++i)
        Press(box, Qt::Key_Down);
    EXPECT_TRUE(heardFirst(saidAfter(Qt::Key_Down), "No newer text sent"));
    // A text recalled and sent goes out as it was first sent.
    Press(box, Qt::Key_Up);
    Press(box, Qt::Key_Up);
    Press(box, Qt::Key_Up);
    Press(box, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent 4 bytes"); }));
    Click(window.ConnectButton);
    EXPECT_EQ(received.get_future().get(), "one\ntwothreeone\n");
}

// Text as a screen reader reads a box's line or selection: a run of attributes at a time, from
// the run at each offset to its end. A run that ends where it starts reads nothing.
QString ReadByRuns(QAccessibleTextInterface* text, int iStart, int iEnd) {
    QString sRead;
    for (int iAt = iStart; iAt < iEnd;) {
        int iRunStart = 0;
        int iRunEnd = 0;
        text->attributes(iAt, &iRunStart, &iRunEnd);
        if (iRunStart > iAt || iRunEnd <= iAt) break;
        sRead += text->text(iAt, std::min(iRunEnd, iEnd));
        iAt = iRunEnd;
    }
    return sRead;
}

// A text recalled with Up, and a filled box's text that Tab selects, are heard whole, to the last
// letter (Orca heard "QUI" and "127.0.0. selected").
TEST_F(KeysTest, ScreenReadersHearABoxsTextWhole) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    TextToSendBox* const box = window.TransmitTextBox;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("QUIT"));
    Press(box, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("Sent"); }));
    box->selectAll();
    Press(box, Qt::Key_Backspace);
    Press(box, Qt::Key_Up);
    QAccessibleTextInterface* const recalled =
        QAccessible::queryAccessibleInterface(box)->textInterface();
    int iStart = 0;
    int iEnd = 0;
    recalled->textAtOffset(recalled->cursorPosition(), QAccessible::LineBoundary, &iStart, &iEnd);
    EXPECT_EQ(ReadByRuns(recalled, iStart, iEnd), "QUIT");
    EXPECT_EQ(recalled->selectionCount(), 0);

    window.ConnectButton->setFocus();
    QTest::keyClick(window.ConnectButton, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.RemoteHostIPTextBox);
    QAccessibleTextInterface* const host =
        QAccessible::queryAccessibleInterface(window.RemoteHostIPTextBox)->textInterface();
    ASSERT_EQ(host->selectionCount(), 1);
    host->selection(0, &iStart, &iEnd);
    EXPECT_EQ(ReadByRuns(host, iStart, iEnd), "127.0.0.1");
    Click(window.ConnectButton);
}

// When a focused control's name changes (the connect button's caption), it is a new object to
// screen readers, named by the new name, which Orca presents as focus coming to it: Qt's own
// name change does not reach Orca's braille display. A control without the focus, or no screen
// reader listening, changes nothing. (The window does this on each change of the caption; Qt
// passes on no focus event without a screen reader, so the test sees the new object alone.)
TEST_F(KeysTest, ANewNameUnderTheFocusReachesScreenReaders) {
    QPushButton* const button = window.ConnectButton;
    const auto object = [&] {
        QAccessibleInterface* const told = QAccessible::queryAccessibleInterface(button);
        return std::make_pair(QAccessible::uniqueId(told), told->text(QAccessible::Name));
    };
    button->setFocus();
    const auto before = object();
    button->setText(QStringLiteral("&Disconnect"));
    TellScreenReadersOfTheNewName(button, true);
    const auto renamed = object();
    EXPECT_NE(renamed.first, before.first);
    EXPECT_EQ(renamed.second, "Disconnect");

    TellScreenReadersOfTheNewName(button, false);
    EXPECT_EQ(object().first, renamed.first);
    window.TransmitTextBox->setFocus();
    TellScreenReadersOfTheNewName(button, true);
    EXPECT_EQ(object().first, renamed.first);
}

// While a connection is being made or is open, the host and port say where it goes: they can be
// read and selected but not typed into, and screen readers are told so.
TEST_F(KeysTest, TheAddressIsReadOnlyWhileConnected) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    for (QLineEdit* box : {window.RemoteHostIPTextBox, window.RemotePortTextBox}) {
        const QString before = box->text();
        Press(box, Qt::Key_End);
        Press(box, Qt::Key_2);
        EXPECT_EQ(box->text(), before);
        QAccessibleInterface* const read = QAccessible::queryAccessibleInterface(box);
        EXPECT_TRUE(read->state().readOnly);
        EXPECT_TRUE(read->state().focusable);
        const QString sTls =
            box == window.RemoteHostIPTextBox ? "TLS in this box's menu, Shift+F10. " : "";
        EXPECT_EQ(read->text(QAccessible::Description),
                  sTls + "Read-only while connected to " + where);
    }
    Press(window.RemotePortTextBox, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }));
    Press(window.RemotePortTextBox, Qt::Key_2);
    EXPECT_EQ(window.RemotePortTextBox->text(), QString::number(server.Port()) + "2");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(window.RemotePortTextBox)->state().readOnly);
}

// Shift+F10 opens the focused box's menu, as the Menu key does, on its first entry, so that a
// screen reader says the menu and the entry.
TEST_F(KeysTest, ShiftF10OpensTheFocusedBoxsMenuOnItsFirstEntry) {
    for (QWidget* box : std::vector<QWidget*>{window.ResultTextBox, window.TransmitTextBox,
                                              window.RemoteHostIPTextBox}) {
        QString sActive;
        QTimer::singleShot(100ms, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                if (menu->activeAction() != nullptr) sActive = menu->activeAction()->text();
                menu->close();
            }
        });
        Press(box, Qt::Key_F10, Qt::ShiftModifier);
        QTest::qWait(200);
        EXPECT_FALSE(sActive.isEmpty()) << box->objectName().toStdString();
    }
}

// Every box is one key away: the text box and the result box by their labels' letters, the host
// and port boxes, whose captions share one label, by Alt+H and Alt+P, which screen readers say as
// their shortcuts; no key types its letter, and none is taken by anything else of the window. (A
// menu's own letters work only while it is open, and the standard edit menu's Redo keeps its R.)
TEST_F(KeysTest, EveryBoxIsOneKeyAway) {
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QStringLiteral("7"));
    for (const auto& [key, target] :
         std::vector<std::pair<Qt::Key, QWidget*>>{{Qt::Key_X, window.TransmitTextBox},
                                                   {Qt::Key_R, window.ResultTextBox},
                                                   {Qt::Key_H, window.RemoteHostIPTextBox},
                                                   {Qt::Key_P, window.RemotePortTextBox}}) {
        for (QWidget* from :
             std::vector<QWidget*>{window.ConnectButton, window.RemotePortTextBox,
                                   window.RemoteHostIPTextBox, window.SendCrLFCheckBox}) {
            if (from == target) continue;
            Press(from, key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), target) << from->objectName().toStdString();
        }
    }
    EXPECT_EQ(window.RemoteHostIPTextBox->text(), "127.0.0.1");
    EXPECT_EQ(window.RemotePortTextBox->text(), "7");
    for (const auto& [box, sKey] : std::vector<std::pair<QWidget*, QString>>{
             {window.RemoteHostIPTextBox, QStringLiteral("Alt+H")},
             {window.RemotePortTextBox, QStringLiteral("Alt+P")}}) {
        QAccessibleActionInterface* const actions =
            QAccessible::queryAccessibleInterface(box)->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::setFocusAction()),
                  QStringList{sKey});
    }
    QStringList captions = {window.ConnectButton->text(), QStringLiteral("&Disconnect"),
                            window.SendToRemoteButton->text(), window.SendCrLFCheckBox->text()};
    for (QLabel* label : window.findChildren<QLabel*>())
        captions << label->text();
    QList<QKeySequence> keys;
    for (const QString& caption : captions) {
        if (!QKeySequence::mnemonic(caption).isEmpty()) keys << QKeySequence::mnemonic(caption);
    }
    EXPECT_EQ(keys.count(QKeySequence(Qt::ALT | Qt::Key_X)), 1) << captions.join(' ').toStdString();
    EXPECT_EQ(keys.count(QKeySequence(Qt::ALT | Qt::Key_R)), 1) << captions.join(' ').toStdString();
    for (const Qt::Key key : {Qt::Key_H, Qt::Key_P}) {
        EXPECT_EQ(keys.count(QKeySequence(Qt::ALT | key)), 0) << captions.join(' ').toStdString();
    }
}

// What a screen reader is told of an entry of the menu Shift+F10 opens on box.
struct EntryHeard {
    QString sName;
    bool bChecked = false;
    // Among the entries of the menu that shows it, which a screen reader needs to find it and to
    // hear it: -1 when the entry says it is in no menu, or in another.
    int iIndex = -1;
    QString sShortcut;  // the last part of its key binding, which screen readers say after it
};
EntryHeard HeardInMenu(QWidget* box, QAction* action) {
    EntryHeard heard;
    QTimer::singleShot(100ms, [&] {
        QWidget* const popup = QApplication::activePopupWidget();
        if (popup == nullptr) return;
        QAccessibleInterface* const menu = QAccessible::queryAccessibleInterface(popup);
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface* const entry = menu->child(i);
            if (entry->object() != action) continue;
            QAccessibleInterface* const shownIn = entry->parent();
            const QAccessibleActionInterface* const acts = entry->actionInterface();
            const QStringList binding = acts != nullptr
                                            ? acts->keyBindingsForAction(acts->pressAction())
                                                  .join(QLatin1Char(';'))
                                                  .split(QLatin1Char(';'))
                                            : QStringList();
            heard = {entry->text(QAccessible::Name), entry->state().checked != 0,
                     shownIn != nullptr && shownIn->object() == popup ? shownIn->indexOfChild(entry)
                                                                      : -1,
                     binding.size() == 3 ? binding.last() : QString()};
        }
        popup->close();
    });
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(200);
    return heard;
}

// The menus' entries that can be ticked say "not checked" as well as "checked": the name says
// it while the entry is not ticked, the checked state when it is.
TEST_F(KeysTest, TheMenusTickedEntriesSayTheirState) {
    for (const auto& [box, action, sCaption] : std::vector<std::tuple<QWidget*, QAction*, QString>>{
             {window.ResultTextBox, window.ShowAsHexAction, "Show as Hex"},
             {window.ResultTextBox, window.ShowTranscriptAction, "Show Transcript"},
             {window.TransmitTextBox, window.InterpretEscapesAction, "Interpret Escapes"},
             {window.RemoteHostIPTextBox, window.TlsEntries->UseTlsAction, "Use TLS"},
             {window.RemoteHostIPTextBox, window.TlsEntries->SkipCertificateCheckAction,
              "Skip Certificate Check"},
             {window.RemoteHostIPTextBox, window.TlsEntries->WithoutStrictRulesAction,
              "Check Without Strict Rules"}}) {
        const EntryHeard unticked = HeardInMenu(box, action);
        EXPECT_EQ(unticked.sName, sCaption + ", not checked");
        EXPECT_FALSE(unticked.bChecked);
        EXPECT_GE(unticked.iIndex, 0) << sCaption.toStdString();
        action->trigger();
        const EntryHeard ticked = HeardInMenu(box, action);
        EXPECT_EQ(ticked.sName, sCaption);
        EXPECT_TRUE(ticked.bChecked) << sCaption.toStdString();
        action->trigger();
    }
}

// Every entry of the program's own is heard in every menu that shows it, not only the first, and
// says its shortcut as Qt's own entries do (Undo, Ctrl+Z).
TEST_F(KeysTest, TheMenusEntriesAreHeardEveryTimeWithTheirShortcuts) {
    for (const auto& [box, action, sShortcut] :
         std::vector<std::tuple<QWidget*, QAction*, QString>>{
             {window.ResultTextBox, window.ShowAsHexAction, "Ctrl+Shift+H"},
             {window.ResultTextBox, window.ClearTranscriptAction, ""},
             {window.ResultTextBox, window.SaveTranscriptAction, "Ctrl+S"},
             {window.TransmitTextBox, window.InterpretEscapesAction, "Ctrl+Shift+E"},
             {window.RemoteHostIPTextBox, window.TlsEntries->UseTlsAction, "Ctrl+Shift+L"},
             {window.RemoteHostIPTextBox, window.TlsEntries->TrustCertificateFileAction, ""},
             {window.RemoteHostIPTextBox, window.TlsEntries->ClientCertificateAction, ""},
             {window.RemoteHostIPTextBox, window.TlsEntries->StartTlsNowAction, ""}}) {
        for (int iOpening = 1; iOpening <= 3; ++iOpening) {
            const EntryHeard heard = HeardInMenu(box, action);
            EXPECT_GE(heard.iIndex, 0) << heard.sName.toStdString() << ", opening " << iOpening;
            EXPECT_EQ(heard.sShortcut, sShortcut) << heard.sName.toStdString();
        }
    }
}

// Whether a pixel is part of a focus mark: changed by the focus 3 to 1 at least from what it was
// without it, and standing 3 to 1 against the window's colour and against a text box's and a
// button's, on which the marks stand.
bool IsMark(const QColor& focused, const QColor& unfocused, const QPalette& palette) {
    return Contrast(focused, unfocused) >= 3 &&
           std::ranges::all_of(
               std::vector<QPalette::ColorRole>{QPalette::Window, QPalette::Base, QPalette::Button},
               [&](QPalette::ColorRole role) {
                   return Contrast(focused, palette.color(role)) >= 3;
               });
}

// The share of places along the four sides of a ring (window coordinates) where two pixels in a
// row, among the four inside the side, are a focus mark.
double ShareMarked(const QImage& focused, const QImage& unfocused, const QRect& ring,
                   const QPalette& palette) {
    const auto marked = [&](int x, int y) {
        return IsMark(focused.pixelColor(x, y), unfocused.pixelColor(x, y), palette);
    };
    int iPlaces = 0;
    int iMarked = 0;
    const auto place = [&](auto pixel) {
        ++iPlaces;
        bool bMarked = false;
        for (int i = 0; i + 2 <= 4 && !bMarked; ++i)
            bMarked = pixel(i) && pixel(i + 1);
        iMarked += bMarked ? 1 : 0;
    };
    for (int x = ring.left() + 3; x <= ring.right() - 3; ++x) {
        place([&](int i) { return marked(x, ring.top() + i); });
        place([&](int i) { return marked(x, ring.bottom() - i); });
    }
    for (int y = ring.top() + 3; y <= ring.bottom() - 3; ++y) {
        place([&](int i) { return marked(ring.left() + i, y); });
        place([&](int i) { return marked(ring.right() - i, y); });
    }
    return static_cast<double>(iMarked) / iPlaces;
}

// Where the style marks a focused control: round its caption for a check box, round the whole
// control otherwise.
QRect FocusRing(QWidget* control) {
    auto* const checkBox = qobject_cast<QCheckBox*>(control);
    if (checkBox == nullptr) return control->geometry();
    QStyleOptionButton option;
    option.initFrom(checkBox);
    option.text = checkBox->text();
    return checkBox->style()
        ->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, checkBox)
        .translated(checkBox->pos());
}

QPalette Palette(const char* window, const char* base, const char* button, const char* text,
                 const char* highlight) {
    QPalette palette{QColor(button), QColor(window)};
    palette.setColor(QPalette::Base, QColor(base));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(text));
    palette.setColor(QPalette::Highlight, QColor(highlight));
    return palette;
}

// A look of the window: a style, and the palette it is used with.
struct Look {
    const char* name;
    QString sStyle;
    std::function<QPalette()> palette;
};

// Where the keyboard is shows round every control, two pixels wide at least, in a colour that
// stands 3 to 1 against the window's, the text boxes' and the buttons' colours, under a light, a
// dark and a high-contrast palette, and under a high-contrast style where one is installed
// (whose own mark of a focused text box is a shade of grey on grey, 1.26 to 1).
TEST(FocusStyle, EveryControlShowsAFocusMarkThatStandsOutInEveryPalette) {
    const QString sFusion = QStringLiteral("Fusion");
    const std::vector<Look> looks = {
        {"light", sFusion, [] { return QApplication::style()->standardPalette(); }},
        // As a desktop's dark scheme colours it (qt6ct's "darker").
        {"dark", sFusion,
         [] { return Palette("#222020", "#3d3d3d", "#424245", "#ffffff", "#12608a"); }},
        {"high contrast", sFusion,
         [] { return Palette("#000000", "#000000", "#000000", "#ffffff", "#1a5fb4"); }},
        {"Adwaita-HighContrastInverse", QStringLiteral("Adwaita-HighContrastInverse"),
         [] { return QApplication::style()->standardPalette(); }},
    };
    const QString sStyleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    for (const Look& look : looks) {
        if (!QStyleFactory::keys().contains(look.sStyle)) {
            std::cout << look.name << ": not installed, skipped\n";
            continue;
        }
        QApplication::setStyle(QStyleFactory::create(look.sStyle));
        QApplication::setPalette(look.palette());
        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (QWidget* control : std::vector<QWidget*>{
                 window.ConnectButton, window.RemoteHostIPTextBox, window.RemotePortTextBox,
                 window.TransmitTextBox, window.SendCrLFCheckBox, window.SendToRemoteButton,
                 window.ResultTextBox}) {
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            const QImage focused = window.grab().toImage();
            control->clearFocus();
            QApplication::processEvents();
            const QImage unfocused = window.grab().toImage();
            EXPECT_GE(ShareMarked(focused, unfocused, FocusRing(control), window.palette()), 0.9)
                << look.name << ": " << control->objectName().toStdString();
        }
    }
    QApplication::setPalette(paletteBefore);
    QApplication::setStyle(QStyleFactory::create(sStyleBefore));
}

// The mark's colour stands out on light and dark windows alike, whatever the highlight.
TEST(FocusStyle, TheMarkStandsThreeToOneAgainstWindowBoxAndButton) {
    // The measure itself, against known values, so that it cannot agree with itself wrongly.
    EXPECT_DOUBLE_EQ(Contrast(Qt::black, Qt::white), 21.0);
    EXPECT_NEAR(Contrast(QColor("#767676"), Qt::white), 4.54, 0.005);
    EXPECT_DOUBLE_EQ(Contrast(Qt::white, Qt::white), 1.0);
    struct Colours {
        const char *window, *base, *button, *highlight;
    };
    for (const auto& [window, base, button, highlight] :
         std::vector<Colours>{{"#efefef", "#ffffff", "#efefef", "#308cc6"},
                              {"#efefef", "#ffffff", "#e0e0e0", "#cde8ff"},
                              {"#353535", "#2a2a2a", "#353535", "#2a82da"},
                              {"#202020", "#000000", "#424245", "#0b2942"}}) {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(window));
        palette.setColor(QPalette::Base, QColor(base));
        palette.setColor(QPalette::Button, QColor(button));
        palette.setColor(QPalette::Highlight, QColor(highlight));
        const QColor mark = FocusStyle::FocusColour(palette);
        for (const char* background : {window, base, button})
            EXPECT_GE(Contrast(mark, QColor(background)), 3) << highlight << " on " << background;
    }
}

// A block is told by its first line that has text, with how many empty lines come before it and
// how many lines follow; one with no text says so. Control characters are told as the box shows
// them.
TEST(BlockAnnouncements, SayTheFirstLineWithTextAndHowManyFollow) {
    const std::vector<std::pair<std::u16string, QString>> cases = {
        {u"+PONG\r\n", "+PONG"},
        {u"$582\r\n# Server\r\nredis_version:7.0.15\r\n", "$582, and 2 more lines"},
        {u"a\nb", "a, and 1 more line"},
        {u"\r\n\r\nHTTP/1.0 200 OK\r\n\r\nbody",
         "2 empty lines, then HTTP/1.0 200 OK, and 2 more lines"},
        {u"\r\nafter an empty line\r\nthird line\r\n",
         "An empty line, then after an empty line, and 1 more line"},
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

namespace {

// What the platform's bridge would be told of a box's text.
std::vector<std::pair<QAccessible::Event, QString>> reported;
void Report(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextUpdated) {
        reported.emplace_back(event->type(),
                              static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
    } else if (event->type() == QAccessible::TextInserted ||
               event->type() == QAccessible::TextRemoved) {
        reported.emplace_back(event->type(), QString());
    }
}

// A box that a flood refreshes many times a second is reported to screen readers at most once a
// period while it goes on, and once more with its latest text when it stops. (Without a screen
// reader Qt makes no such events, so the test makes them as the box would.) Each burst of changes
// is made without running the loop, so that the period cannot end inside one however the machine
// is loaded; the test waits for the period's end on the period's timer itself.
TEST(QuietTextChanges, AFloodIsReportedOnceAPeriodAndItsEndWithTheLatestText) {
    constexpr int kLimit = 60000;  // only a fault waits this long
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(Report);
    {
        ResultBox box(nullptr);
        QuietTextChanges quiet(&box, 300ms);
        const QTimer* const period = quiet.findChild<QTimer*>();
        ASSERT_NE(period, nullptr);
        QString sLatest;
        const auto burst = [&](int iFirst) {
            for (int block = iFirst; block < iFirst + 15; ++block) {
                BoxText shown;
                sLatest = QStringLiteral("block %1").arg(block);
                shown.AddReceived(sLatest.toStdU16String());
                box.Show(shown);
                QAccessibleTextUpdateEvent changed(&box, 0, QString(), box.toPlainText());
                QuietTextChanges::Handle(&changed);
            }
        };
        const auto latest = [&] {
            return std::make_pair(QAccessible::TextUpdated, sLatest + "\n");
        };
        burst(0);
        EXPECT_EQ(reported.size(), 1u);  // the first change, at once
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported.size() == 2; }, kLimit));
        EXPECT_EQ(reported.back(), latest());
        // The flood goes on within the next period: held until its end again.
        burst(15);
        EXPECT_EQ(reported.size(), 2u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported.size() == 3; }, kLimit));
        EXPECT_EQ(reported.back(), latest());
        // Once the flood is over, a change is reported at once again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !period->isActive(); }, kLimit));
        reported.clear();
        QAccessibleTextUpdateEvent typed(&box, 0, QString(), QStringLiteral("x"));
        QuietTextChanges::Handle(&typed);
        EXPECT_EQ(reported.size(), 1u);
    }
    QAccessible::installUpdateHandler(before);
}

}  // namespace
