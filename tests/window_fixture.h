#pragma once

#include <gtest/gtest.h>
#include <netdb.h>

#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/local_server.h"
#include "tests/support/run_until.h"
#include "tests/support/time_limits.h"
#include "ui/announcer.h"
#include "ui/main_window.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What a screen reader is told through the notification that shows for each announcement. (The
// offscreen platform has no accessibility bridge to watch, so the showing itself is watched.)
struct Heard : QObject {
    // Watches the window's notification from now on.
    explicit Heard(QWidget& window) {
        window.findChild<QWidget*>(QStringLiteral("Announcer"))->installEventFilter(this);
    }

    std::vector<std::string> said;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            said.push_back(dynamic_cast<Announcer*>(watched)->Message().toStdString());
        }
        return false;
    }
};

// Acts on a widget once it shows: a menu or dialog runs a loop of its own until it is done. The
// flag returned says whether it has.
inline std::shared_ptr<bool> OnceShown(std::function<QWidget*()> find,
                                       std::function<void(QWidget*)> act) {
    auto bActed = std::make_shared<bool>(false);
    auto* const poll = new QTimer;
    const auto giveUp = std::chrono::steady_clock::now() + Ample(std::chrono::seconds(30));
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (QWidget* shown = find()) {
            poll->deleteLater();
            *bActed = true;
            // From a posted event rather than from this timer: a dialog that the act opens runs
            // a loop of its own, in which the timers that drive it must still fire.
            QMetaObject::invokeMethod(
                shown, [act, shown] { act(shown); }, Qt::QueuedConnection);
        } else if (std::chrono::steady_clock::now() > giveUp) {
            poll->deleteLater();
        }
    });
    poll->start(20);
    return bActed;
}

// Types a file's name into the next file dialog that shows, and Enter, as a user would.
inline std::shared_ptr<bool> OnceAFileDialogShows(const std::string& sPath) {
    return OnceShown([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                     [sPath](QWidget*) {
                         QWidget* const nameBox = QApplication::focusWidget();
                         QTest::keyClicks(nameBox, QString::fromStdString(sPath));
                         QTest::keyClick(nameBox, Qt::Key_Return);
                     });
}

// A window of its own for each test, driven as a user would: clicks, keys and what the result
// box shows.
struct WindowFixture : testing::Test {
    // Host names are answered by the test, never by a query that leaves the machine: unknown,
    // unless a test answers otherwise. Called on a lookup thread, which may outlive the test: it
    // holds the answers it was handed, never the fixture.
    struct NameAnswers {
        std::mutex mutex;
        HostResolver::LookupFunction answer = [](const std::string&, int) {
            return HostResolver::Result{{}, EAI_NONAME};
        };
    };
    const std::shared_ptr<NameAnswers> nameAnswers = std::make_shared<NameAnswers>();
    // Set before connecting.
    void AnswerNames(HostResolver::LookupFunction answer) {
        const std::lock_guard lock(nameAnswers->mutex);
        nameAnswers->answer = std::move(answer);
    }
    MainWindow window{[answers = nameAnswers](const std::string& sHost, int iPort) {
        HostResolver::LookupFunction answer;
        {
            const std::lock_guard lock(answers->mutex);
            answer = answers->answer;
        }
        return answer(sHost, iPort);
    }};

    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return ::RunUntil(window.conversation().Loop(), done, limit);
    }
    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A caption as shown, without the mark of its Alt key.
    static QString Caption(const QAbstractButton* button) {
        return QString(button->text()).remove(QLatin1Char('&'));
    }
    QString Result() const { return window.ResultTextBox->toPlainText(); }
    bool Connected() { return window.conversation().CurrentPhase() != Conversation::Phase::kIdle; }
    // Received text and notices reach the box on its next refresh.
    QString ResultOnceShown(const QString& expected) {
        RunUntil([&] { return Result() == expected; });
        return Result();
    }

    // Clicks Connect for the server without waiting: what the server does may come at once.
    void ClickConnect(const LocalServer& server) {
        window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
        window.RemotePortTextBox->setText(QString::number(server.Port()));
        Click(window.ConnectButton);
    }
    void ConnectTo(const LocalServer& server) {
        ClickConnect(server);
        ASSERT_TRUE(RunUntil([&] {
            return window.conversation().CurrentPhase() == Conversation::Phase::kConnected;
        }));
    }
    void Send(const QString& text) {
        window.TransmitTextBox->setText(text);
        Click(window.SendToRemoteButton);
    }
};
