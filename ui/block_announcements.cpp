/*
 * Puts each block into a short spoken sentence and limits how often one reaches say_. Block either
 * passes the words to Tell or leaves them in heldBack_, where a later block overwrites them, until
 * the single-shot timer brings them out through QuietPeriodOver. Tell stamps lastTold_, from which
 * the next wait is measured.
 */
#include "ui/block_announcements.h"

#include <cstddef>

#include "ui/line_breaks.h"
#include "ui/shown_escapes.h"
#include "ui/window_words.h"

namespace {

// At most this much of a line is spoken.
constexpr std::size_t kLongest = 200;

}  // namespace

BlockAnnouncements::BlockAnnouncements(std::function<void(const QString&)> say, Clock now)
    : say_(std::move(say)), now_(std::move(now)) {
    quiet_.setSingleShot(true);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { QuietPeriodOver(); });
}

// A line of only spaces and tabs counts as empty before the first line with text; after it every
// line counts, blank or not. Two blank lines, "hello" and "world" give "2 empty lines, then hello,
// and 1 more line".
QString BlockAnnouncements::Words(std::u16string_view sText, std::size_t iBytes) {
    std::u16string_view first;
    bool bFound = false;
    std::size_t iBefore = 0;
    std::size_t iAfter = 0;
    ForEachLine(sText, [&](std::u16string_view line, bool) {
        if (bFound) {
            ++iAfter;
        } else if (line.find_first_not_of(u" \t") != std::u16string_view::npos) {
            first = line;
            bFound = true;
        } else {
            ++iBefore;
        }
    });
    if (!bFound) {
        return iBytes == 1 ? WindowWords::tr("An empty block of 1 byte")
                           : WindowWords::tr("An empty block of %1 bytes").arg(iBytes);
    }
    // Each filled in one call: a line that holds "%2" stays as it came.
    QString sLine =
        WithEscapes(QString::fromStdU16String(std::u16string(first.substr(0, kLongest)))).sText;
    if (iAfter == 1) sLine = WindowWords::tr("%1, and 1 more line").arg(sLine);
    if (iAfter > 1) {
        sLine = WindowWords::tr("%1, and %2 more lines").arg(sLine, QString::number(iAfter));
    }
    if (iBefore == 1) return WindowWords::tr("An empty line, then %1").arg(sLine);
    if (iBefore > 1) {
        return WindowWords::tr("%1 empty lines, then %2").arg(QString::number(iBefore), sLine);
    }
    return sLine;
}

void BlockAnnouncements::Restart() {
    bToldSinceRestart_ = false;
    heldBack_.clear();
    quiet_.stop();
}

void BlockAnnouncements::Block(std::u16string_view sText, std::size_t iBytes) {
    const QString sWords = Words(sText, iBytes);
    const auto since = now_() - lastTold_;
    // While the timer runs, even a block past the quiet period is held, so that it replaces the
    // older one waiting.
    if (!bToldSinceRestart_ || (since >= kQuietPeriod && !quiet_.isActive())) {
        Tell(sWords);
        return;
    }
    heldBack_ = sWords;
    if (!quiet_.isActive()) {
        // The wait runs from the last telling: a block 500 ms after it starts a timer of 1500 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(kQuietPeriod - since);
        quiet_.start(static_cast<int>(std::max<long long>(0, left.count())));
    }
}

void BlockAnnouncements::QuietPeriodOver() {
    // When called directly, the timer may still be running, and would keep the next block held
    // back.
    quiet_.stop();
    if (heldBack_.isEmpty()) return;
    Tell(std::exchange(heldBack_, QString()));
}

void BlockAnnouncements::Tell(const QString& sWords) {
    bToldSinceRestart_ = true;
    lastTold_ = now_();
    say_(sWords);
}
