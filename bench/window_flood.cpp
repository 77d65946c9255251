// The window while a local service streams into it, in the view the flags choose: the text view,
// --hex, --transcript (of text, or of hex with --hex too). What is streamed: 256 MiB of lines of
// text; with --binary, of every byte value in turn, which the text view shows with an escape for
// each control character; with --one-line, of one line that never ends; with --drip SECONDS, one
// byte every 0.1 ms, which makes a transcript entry of each; with --echo, the 400,000 bytes of
// one line that the window sends, sent back by an echo service; with --tls, the 256 MiB of lines
// over TLS, the window's Use TLS on. Measures how late a 10 ms timer
// fires on the window's loop meanwhile (its p99 says whether the window stays responsive) and how
// far the resident memory grows; and, first, how long the view takes to show what it shows, from
// its bytes to the box drawn: one 64 KiB block, or a transcript holding its whole 1 MiB.
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/utf8.h"
#include "tests/support/local_server.h"
#if KELVARO_BENCH_TLS
#include "tests/support/tls_fixture.h"
#endif
#include "tests/support/resident_memory.h"
#include "ui/hex_dump.h"
#include "ui/main_window.h"
#include "ui/transcript_view.h"

namespace {

constexpr std::size_t kFloodBytes = 256u * 1024 * 1024;
constexpr std::size_t kEchoBytes = 400'000;

struct Options {
    bool bHex = false;
    bool bTranscript = false;
    bool bBinary = false;
    bool bOneLine = false;
    int iDripSeconds = 0;
    bool bEcho = false;
    bool bTls = false;
};

Options Read(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hex") options.bHex = true;
        if (arg == "--transcript") options.bTranscript = true;
        if (arg == "--binary") options.bBinary = true;
        if (arg == "--one-line") options.bOneLine = true;
        if (arg == "--echo") options.bEcho = true;
        if (arg == "--tls") options.bTls = true;
        if (arg == "--drip" && i + 1 < argc) options.iDripSeconds = std::atoi(argv[++i]);
    }
    return options;
}

std::string Chunk(const Options& options) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) {
        if (options.bBinary) {
            chunk += static_cast<char>(chunk.size() % 256);
        } else if (options.bOneLine) {
            chunk += static_cast<char>('a' + chunk.size() % 26);
        } else {
            // Lines of text with CR LF, so that decoding and the line ends do their full work.
            chunk += "The quick brown fox jumps over the lazy dog \xC3\xA9\r\n";
        }
    }
    return chunk;
}

// Median microseconds from what the view shows to the box drawn with it.
double ShowMicroseconds(MainWindow& window, const std::function<void()>& show) {
    std::vector<double> times;
    for (int run = 0; run < 31; ++run) {
        QElapsedTimer took;
        took.start();
        show();
        window.ResultTextBox->viewport()->repaint();
        times.push_back(static_cast<double>(took.nsecsElapsed()) / 1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double ShowBlockMicroseconds(MainWindow& window, const std::string& block, bool bHex) {
    return ShowMicroseconds(window, [&] {
        BoxText shown(bHex ? BoxText::kLinesPerParagraph : 1);
        if (bHex) {
            shown.AddLines(HexDump(block));
        } else {
            shown.AddReceived(UTF8_Decode(block));
        }
        window.ResultTextBox->Show(shown);
    });
}

// A transcript as full as the bound lets it be: 16 blocks of 64 KiB.
double ShowTranscriptMicroseconds(MainWindow& window, const std::string& block, bool bHex) {
    Transcript transcript;
    while (transcript.DroppedEntries() == 0)
        transcript.Received(block, UTF8_Decode(block));
    TranscriptView view(window.ResultTextBox, transcript);
    return ShowMicroseconds(window, [&] { view.Show(bHex); });
}

// What the service does with its one client.
LocalServer::Handler Service(const Options& options, const std::string& chunk) {
    if (options.bEcho) {
        return [](int client) {
            char buffer[65536];
            for (ssize_t got; (got = read(client, buffer, sizeof buffer)) > 0;)
                WriteAll(client, std::string_view(buffer, static_cast<std::size_t>(got)));
        };
    }
    if (options.iDripSeconds > 0) {
        return [seconds = options.iDripSeconds](int client) {
            const int one = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            for (char c = 'a'; std::chrono::steady_clock::now() < end; c = c == 'z' ? 'a' : c + 1) {
                WriteAll(client, std::string_view(&c, 1));
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        };
    }
    return [&chunk](int client) {
        for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size())
            WriteAll(client, chunk);
    };
}

// The service on a port of its own, plain or with TLS, until it goes out of scope.
struct Flooding {
    std::unique_ptr<LocalServer> plain;
#if KELVARO_BENCH_TLS
    Identity identity =
        Issue({.sCommonName = "localhost", .sAlternativeNames = "IP:127.0.0.1"}, nullptr);
    std::unique_ptr<TlsServer> secured;
#endif
    int Port() const {
#if KELVARO_BENCH_TLS
        if (secured) return secured->Port();
#endif
        return plain->Port();
    }
};

void StartService(Flooding& flooding, const Options& options, const std::string& chunk) {
    if (!options.bTls) {
        flooding.plain = std::make_unique<LocalServer>(Service(options, chunk));
        return;
    }
#if KELVARO_BENCH_TLS
    flooding.secured = std::make_unique<TlsServer>(
        TlsServer::Options{.identity = &flooding.identity}, [&chunk](SSL* ssl, int) {
            for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size())
                TlsWriteAll(ssl, chunk);
            TlsCloseNotify(ssl);
        });
#else
    std::fputs("window_flood: this build has no TLS\n", stderr);
    std::exit(2);
#endif
}

const char* What(const Options& options) {
    if (options.bEcho) return "a 400,000-byte line echoed";
    if (options.bTls) return "256 MiB of lines over TLS";
    if (options.iDripSeconds > 0) return "one byte every 0.1 ms";
    if (options.bBinary) return "256 MiB of bytes";
    if (options.bOneLine) return "256 MiB of one line";
    return "256 MiB of lines";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Options options = Read(argc, argv);
    const std::string chunk = Chunk(options);
    Flooding server;
    StartService(server, options, chunk);

    MainWindow window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const double showMicroseconds = options.bTranscript
                                        ? ShowTranscriptMicroseconds(window, chunk, options.bHex)
                                        : ShowBlockMicroseconds(window, chunk, options.bHex);
    window.ShowAsHexAction->setChecked(options.bHex);
    window.ShowTranscriptAction->setChecked(options.bTranscript);
    // Unchecked: the service's certificate is one of its own.
    window.TlsEntries->UseTlsAction->setChecked(options.bTls);
    window.TlsEntries->SkipCertificateCheckAction->setChecked(options.bTls);
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(server.Port()));
    Conversation& conversation = window.conversation();
    const long baseline = ResidentKiB();
    long peak = baseline;
    std::vector<double> lateness;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        lateness.push_back(std::max(0.0, sinceTick.nsecsElapsed() / 1e6 - 10.0));
        sinceTick.restart();
        peak = std::max(peak, ResidentKiB());
    });
    // The line to echo is in the text box before the clock starts, as a paste would be.
    if (options.bEcho) window.TransmitTextBox->setText(QString(kEchoBytes - 1, 'x') + "E");
    window.ConnectButton->click();
    while (conversation.CurrentPhase() != Conversation::Phase::kConnected)
        conversation.Loop().RunOnce();
    QElapsedTimer took;
    took.start();
    sinceTick.start();
    tick.start(10);
    if (options.bEcho) {
        // The line's end is marked: the echo has been shown once the box shows the mark, and in
        // the transcript, where the send shows too, once it shows it twice.
        window.SendToRemoteButton->click();
        const qsizetype iMarks = options.bTranscript ? 2 : 1;
        while (window.ResultTextBox->toPlainText().count(QLatin1Char('E')) < iMarks)
            conversation.Loop().RunOnce();
        window.ConnectButton->click();
    } else {
        // The service closes once it is done, which ends the connection.
        while (conversation.CurrentPhase() != Conversation::Phase::kIdle)
            conversation.Loop().RunOnce();
    }
    tick.stop();

    std::sort(lateness.begin(), lateness.end());
    const auto percentile = [&](double p) {
        return lateness.empty() ? 0.0
                                : lateness[static_cast<std::size_t>(p * (lateness.size() - 1))];
    };
    const double seconds = took.elapsed() / 1e3;
    std::printf("%s into the window, %s%s view: %.2f s", What(options),
                options.bTranscript ? "transcript " : "", options.bHex ? "hex" : "text", seconds);
    if (!options.bEcho && options.iDripSeconds == 0) std::printf(", %.0f MiB/s", 256.0 / seconds);
    std::printf("\n  %s from its bytes to the box drawn: %.0f us (median of 31)\n",
                options.bTranscript ? "a full transcript (1 MiB)" : "one 64 KiB block",
                showMicroseconds);
    std::printf("  10 ms timer lateness: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu ticks)\n",
                percentile(0.5), percentile(0.99), percentile(1.0), lateness.size());
    // How the stream ended, so that a run cut short by a failure is not taken for a fast one.
    const QString sShown = window.ResultTextBox->toPlainText().trimmed();
    std::printf(
        "  ended with: %s\n",
        sShown.mid(sShown.lastIndexOf(QLatin1Char('\n')) + 1).right(60).toStdString().c_str());
    std::printf("  RSS growth: %.1f MiB (from %.1f to a peak of %.1f MiB)\n",
                (peak - baseline) / 1024.0, baseline / 1024.0, peak / 1024.0);
    return 0;
}
