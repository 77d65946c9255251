// Connect, send, reply, disconnect, over and over in one window (offscreen), in the latest-block
// view or, with --transcript, in the transcript view: counts failures and reports open
// descriptors and resident memory at the start, after 1,000 cycles and at the end, so that a leak
// of either shows as growth.
#include <dirent.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/local_server.h"
#include "tests/support/resident_memory.h"
#include "tests/support/run_until.h"
#include "ui/main_window.h"

namespace {

int OpenDescriptors() {
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(folder);
    return count - 1;  // the folder's own
}

void Report(const char* when, int cycles) {
    std::printf("  %-22s %6d cycles  %3d descriptors  RSS %7.2f MiB\n", when, cycles,
                OpenDescriptors(), static_cast<double>(ResidentKiB()) / 1024.0);
}

// One connect, send, reply and disconnect; false if any step did not happen in time.
bool Cycle(MainWindow& window, int index) {
    Conversation& conversation = window.conversation();
    const QString text = QStringLiteral("cycle %1").arg(index);
    window.ConnectButton->click();
    if (!RunUntil(conversation.Loop(),
                  [&] { return conversation.CurrentPhase() == Conversation::Phase::kConnected; })) {
        return false;
    }
    window.TransmitTextBox->setText(text);
    window.SendToRemoteButton->click();
    // The latest block alone, or the transcript's last entry.
    const bool replied = RunUntil(conversation.Loop(), [&] {
        const QString shown = window.ResultTextBox->toPlainText();
        return shown == text + QLatin1Char('\n') || shown.endsWith(text + QLatin1Char('\n'));
    });
    window.ConnectButton->click();
    return replied && conversation.CurrentPhase() == Conversation::Phase::kIdle;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int cycles = 10000;
    bool transcript = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--transcript") {
            transcript = true;
        } else {
            cycles = std::atoi(argv[i]);
        }
    }
    QApplication app(argc, argv);
    LocalServer echo([](int client) {
        char buffer[4096];
        for (ssize_t got; (got = read(client, buffer, sizeof buffer)) > 0;)
            WriteAll(client, std::string_view(buffer, static_cast<std::size_t>(got)));
    });
    MainWindow window;
    window.ShowTranscriptAction->setChecked(transcript);
    window.show();
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(echo.Port()));

    std::printf("Window soak: %d connect, send, reply, disconnect cycles in one process%s\n",
                cycles, transcript ? ", transcript view" : "");
    Report("start", 0);
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= cycles; ++i) {
        if (!Cycle(window, i)) ++failures;
        // What the window's own loop does between a user's clicks: objects retired during the
        // cycle are deleted once no handler is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (i == 1000) Report("after 1,000", i);
    }
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    Report("end", cycles);
    std::printf("  %.0f cycles per second, %d failures\n", cycles / seconds, failures);
    return failures == 0 ? 0 : 1;
}
