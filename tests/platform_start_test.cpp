/*
 * Checks two sides of PlatformStart: the text CauseOfFailure picks out of held-back Qt output, and
 * the message handler in force once a start is over. The first is a table of plain strings and
 * starts no platform; the second installs a handler of its own and sees whether a warning reaches
 * it.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "ui/platform_start.h"

namespace {

// The cause is the first line that the last platform tried wrote.
TEST(PlatformStart, NamesTheCauseFromTheLastPlatformTried) {
    const std::string waylandGivenUp =
        "qt.qpa.plugin: Could not load the Qt platform plugin \"wayland\" in \"\" even though it "
        "was found.\n";
    const std::string xcbGivenUp =
        "qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was "
        "found.\n";
    // In the second case the wl_display line belongs to wayland, whose closing line follows it, so
    // the cause comes from after that line, past the blank one. A "qt.qpa.xcb: " or
    // "qt.qpa.plugin: " prefix is not part of the cause.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Authorization required, but no authorization protocol specified\n"
         "qt.qpa.xcb: could not connect to display :97\n" +
             xcbGivenUp,
         "Authorization required, but no authorization protocol specified"},
        {"Failed to create wl_display (No such file or directory)\n" + waylandGivenUp +
             "\nAuthorization required, but no authorization protocol specified\n" + xcbGivenUp,
         "Authorization required, but no authorization protocol specified"},
        {"qt.qpa.xcb: could not connect to display :55\n" + xcbGivenUp,
         "could not connect to display :55"},
        {"qt.qpa.plugin: Could not find the Qt platform plugin \"nothing\" in \"\"\n",
         "Could not find the Qt platform plugin \"nothing\" in \"\""},
        {"", "no window system could be reached"},
    };
    for (const auto& [heldBack, cause] : cases)
        EXPECT_EQ(PlatformStart::CauseOfFailure(heldBack), cause) << heldBack;
}

// Global because a Qt message handler is a plain function pointer and can carry no state.
QString lastMessage;

void Keep(QtMsgType, const QMessageLogContext&, const QString& message) {
    lastMessage = message;
}

// Qt gets its message handler back when the start ends, also after a second start in one process.
TEST(PlatformStart, GivesQtItsMessageHandlerBack) {
    const QtMessageHandler before = qInstallMessageHandler(Keep);
    for (int start = 1; start <= 2; ++start) {
        {
            // The inner scope destroys the object before the warning is sent.
            PlatformStart platform("cannot start", 1, true);
            platform.Done();
        }
        qWarning("after start %d", start);
        // The number differs per round, so a message left from start 1 cannot pass for start 2.
        EXPECT_EQ(lastMessage, QStringLiteral("after start %1").arg(start));
    }
    qInstallMessageHandler(before);
}

}  // namespace
