#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string_view>

// What screen readers are told of the blocks received, and how often. A block is told by its
// first line that has text, how many empty lines come before it and how many lines follow, or as
// an empty block of so many bytes. The
// first block after a Send or Connect click is told at once; after that at most one every
// kQuietPeriod, and when a quiet period ends with blocks held back, the latest of them, so that
// the end of a burst is heard. A chatty service thus cannot flood the reader.
class BlockAnnouncements {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kQuietPeriod{2000};

    // say tells a screen reader; now is the clock, which tests set.
    explicit BlockAnnouncements(std::function<void(const QString&)> say,
                                Clock now = std::chrono::steady_clock::now);

    // A Send or Connect click: the next block is told at once.
    void Restart();
    void Block(std::u16string_view sText, std::size_t iBytes);
    // The quiet period has passed: the latest block held back, if any, is told. The timer calls
    // it; tests call it themselves.
    void QuietPeriodOver();

    static QString Words(std::u16string_view sText, std::size_t iBytes);

  private:
    void Tell(const QString& sWords);

    std::function<void(const QString&)> say_;
    Clock now_;
    bool bToldSinceRestart_ = false;
    std::chrono::steady_clock::time_point lastTold_;
    QString heldBack_;
    QTimer quiet_;
};
