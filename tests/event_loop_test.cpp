#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/interval_timer.h"
#include "net/poll_loop.h"
#include "net/unique_fd.h"
#include "tests/support/run_until.h"

namespace {

using namespace std::chrono_literals;

struct SocketPair {
    UniqueFd a, b;
    SocketPair() {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds);
        a = UniqueFd(fds[0]);
        b = UniqueFd(fds[1]);
    }
};

TEST(PollLoop, DeliversTimersInOrderAndNotAfterCancel) {
    PollLoop loop;
    std::string fired;
    loop.AddTimer(30ms, [&] { fired += "late "; });
    loop.AddTimer(10ms, [&] { fired += "early "; });
    const auto cancelled = loop.AddTimer(20ms, [&] { fired += "cancelled "; });
    loop.CancelTimer(cancelled);
    loop.AddTimer(0ms, [&] { fired += "posted "; });
    RunFor(loop, 60ms);
    EXPECT_EQ(fired, "posted early late ");
}

// When the loop was busy past several due times, the timers fire in the order they fell due,
// and those due at the same moment in the order they were added.
TEST(PollLoop, TimersDueInOneDeliveryFireByDueTime) {
    PollLoop loop;
    std::string fired;
    loop.AddTimer(20ms, [&] { fired += "20 "; });
    loop.AddTimer(5ms, [&] { fired += "5a "; });
    loop.AddTimer(10ms, [&] { fired += "10 "; });
    loop.AddTimer(5ms, [&] { fired += "5b "; });
    std::this_thread::sleep_for(30ms);  // all four are due before the loop looks
    loop.RunOnce();
    EXPECT_EQ(fired, "5a 5b 10 20 ");
}

// Every wait is `while (!condition) loop.RunOnce();`: with nothing to wait for that would spin.
TEST(PollLoopDeathTest, WaitingWithNothingToWaitForStopsLoudly) {
    PollLoop loop;
    EXPECT_DEATH(loop.RunOnce(), "waiting with nothing to wait for");
}

// A loop that wakes after a stall finds a descriptor ready and a time-out that has passed too:
// the readiness is what happened first, and its callback may still call the time-out off.
TEST(PollLoop, AfterAStallReadinessComesBeforeTimers) {
    PollLoop loop;
    SocketPair pair;
    bool timedOut = false;
    const auto timeOut = loop.AddTimer(5ms, [&] { timedOut = true; });
    bool ready = false;
    loop.Watch(pair.a.Get(), EventLoop::kReadable, [&](unsigned) {
        ready = true;
        loop.CancelTimer(timeOut);
        loop.Unwatch(pair.a.Get());
    });
    ASSERT_EQ(write(pair.b.Get(), "x", 1), 1);
    std::this_thread::sleep_for(20ms);  // the stall
    loop.RunOnce();
    EXPECT_TRUE(ready);
    EXPECT_FALSE(timedOut);
}

// poll reports a closed descriptor at once, every time: the wait would spin without end.
TEST(PollLoopDeathTest, AWatchedDescriptorClosedWithoutUnwatchStopsLoudly) {
    PollLoop loop;
    auto pair = std::make_unique<SocketPair>();
    loop.Watch(pair->a.Get(), EventLoop::kReadable, [](unsigned) {});
    pair.reset();
    EXPECT_DEATH(loop.RunOnce(), "a watched descriptor was closed");
}

// Callbacks may take back what the same delivery would still call.
TEST(PollLoop, CallbacksMayCancelOrUnwatchWhatIsAlsoDue) {
    PollLoop loop;
    int calls = 0;
    EventLoop::TimerId second = 0;
    loop.AddTimer(0ms, [&] {
        ++calls;
        loop.CancelTimer(second);
    });
    second = loop.AddTimer(0ms, [&] { ++calls; });

    SocketPair first, other;
    ASSERT_EQ(write(first.b.Get(), "x", 1), 1);
    ASSERT_EQ(write(other.b.Get(), "x", 1), 1);
    int fdCalls = 0;
    // Whichever is delivered first unwatches both itself and the other.
    const auto unwatchBoth = [&](unsigned) {
        ++fdCalls;
        loop.Unwatch(first.a.Get());
        loop.Unwatch(other.a.Get());
    };
    loop.Watch(first.a.Get(), EventLoop::kReadable, unwatchBoth);
    loop.Watch(other.a.Get(), EventLoop::kReadable, unwatchBoth);
    RunFor(loop, 20ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fdCalls, 1);
}

// A closed fd whose number is reused within one delivery must not receive the old readiness.
TEST(PollLoop, StaleReadinessDoesNotReachANewWatchOnAReusedFd) {
    PollLoop loop;
    SocketPair trigger;  // created first, so its lower fd is delivered first
    auto closing = std::make_unique<SocketPair>();
    ASSERT_EQ(write(trigger.b.Get(), "x", 1), 1);
    ASSERT_EQ(write(closing->b.Get(), "x", 1), 1);
    const int reused = closing->a.Get();
    int oldCalls = 0;
    int newCalls = 0;
    UniqueFd successor;
    loop.Watch(reused, EventLoop::kReadable, [&](unsigned) { ++oldCalls; });
    loop.Watch(trigger.a.Get(), EventLoop::kReadable, [&](unsigned) {
        loop.Unwatch(trigger.a.Get());
        loop.Unwatch(reused);
        closing.reset();
        successor = UniqueFd(dup(trigger.a.Get()));  // takes the lowest free number
        ASSERT_EQ(successor.Get(), reused);
        loop.Watch(successor.Get(), EventLoop::kReadable, [&](unsigned) { ++newCalls; });
    });
    loop.RunOnce();
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 0);
    loop.Unwatch(successor.Get());
}

TEST(IntervalTimer, TicksEveryIntervalWhileEnabled) {
    PollLoop loop;
    int ticks = 0;
    IntervalTimer timer(loop, 10ms, [&] {
        if (++ticks == 3) timer.SetEnabled(false);
    });
    EXPECT_FALSE(timer.Enabled());
    timer.SetEnabled(true);
    RunFor(loop, 80ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Enabled());
}

}  // namespace
