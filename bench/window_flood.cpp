// A local service streams 256 MiB into the window as fast as it can, in the text view or, with
// --hex, in the hex view; with --transcript, in the transcript view (of text, or of hex with
// --hex too). The stream is lines of text or, with --binary, every byte value in turn, which the
// text view shows with an escape for each control character. Measures how late a 10 ms timer fires
// on the window's event loop meanwhile (its p99 says whether the window stays responsive) and how
// far the resident memory grows; and, first, how long the view takes to show what it shows, from
// its bytes to the box drawn: one 64 KiB block, or a transcript holding its whole 1 MiB.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "tests/local_server.h"
#include "tests/resident_memory.h"
#include "ui/hex_dump.h"
#include "ui/line_breaks.h"
#include "ui/main_window.h"
#include "ui/shown_escapes.h"
#include "ui/transcript_text.h"

namespace {

constexpr std::size_t kFloodBytes = 256u * 1024 * 1024;

// Median microseconds from what the view shows to the box drawn with it.
double ShowMicroseconds(MainWindow& window, const std::function<QString()>& shown) {
    std::vector<double> times;
    for (int run = 0; run < 31; ++run) {
        QElapsedTimer took;
        took.start();
        ShowWithEscapes(window.ResultTextBox, shown());
        window.ResultTextBox->viewport()->repaint();
        times.push_back(static_cast<double>(took.nsecsElapsed()) / 1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double ShowBlockMicroseconds(MainWindow& window, const std::string& block, bool hex) {
    return ShowMicroseconds(window, [&] {
        return hex ? HexDumpForTheBox(block) : LineBreaksForTheBox(UTF8_Decode(block));
    });
}

// A transcript as full as the bound lets it be: 16 blocks of 64 KiB.
double ShowTranscriptMicroseconds(MainWindow& window, const std::string& block, bool hex) {
    Transcript transcript;
    while (transcript.DroppedEntries() == 0)
        transcript.Received(block, UTF8_Decode(block));
    return ShowMicroseconds(window, [&] { return TranscriptForTheBox(transcript, hex); });
}

bool HasFlag(int argc, char** argv, const char* flag) {
    return std::find_if(argv + 1, argv + argc,
                        [&](const char* arg) { return std::string(arg) == flag; }) != argv + argc;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool binary = HasFlag(argc, argv, "--binary");
    // Lines of text with CR LF, so that decoding and the CR rule do their full work; or bytes.
    std::string chunk;
    while (chunk.size() < 64 * 1024) {
        if (binary)
            chunk += static_cast<char>(chunk.size() % 256);
        else
            chunk += "The quick brown fox jumps over the lazy dog \xC3\xA9\r\n";
    }
    LocalServer server([&](int client) {
        for (std::size_t sent = 0; sent < kFloodBytes; sent += chunk.size())
            WriteAll(client, chunk);
    });

    const bool hex = HasFlag(argc, argv, "--hex");
    const bool transcript = HasFlag(argc, argv, "--transcript");
    MainWindow window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const double showMicroseconds = transcript ? ShowTranscriptMicroseconds(window, chunk, hex)
                                               : ShowBlockMicroseconds(window, chunk, hex);
    window.ShowAsHexAction->setChecked(hex);
    window.ShowTranscriptAction->setChecked(transcript);
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(server.Port()));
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
    QElapsedTimer took;
    took.start();
    window.ConnectButton->click();
    sinceTick.start();
    tick.start(10);
    // The service closes once it has sent everything, which ends the connection.
    while (window.connection().runState.bConnected)
        window.loop().RunOnce();
    tick.stop();

    std::sort(lateness.begin(), lateness.end());
    const auto percentile = [&](double p) {
        return lateness.empty() ? 0.0
                                : lateness[static_cast<std::size_t>(p * (lateness.size() - 1))];
    };
    std::printf("Flood of 256 MiB%s into the window, %s%s view: %.1f s, %.0f MiB/s\n",
                binary ? " of bytes" : "", transcript ? "transcript " : "", hex ? "hex" : "text",
                took.elapsed() / 1e3, 256.0 / (took.elapsed() / 1e3));
    std::printf("  %s from its bytes to the box drawn: %.0f us (median of 31)\n",
                transcript ? "a full transcript (1 MiB)" : "one 64 KiB block", showMicroseconds);
    std::printf("  10 ms timer lateness: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu ticks)\n",
                percentile(0.5), percentile(0.99), percentile(1.0), lateness.size());
    std::printf("  RSS growth: %.1f MiB (from %.1f to a peak of %.1f MiB)\n",
                (peak - baseline) / 1024.0, baseline / 1024.0, peak / 1024.0);
    return 0;
}
