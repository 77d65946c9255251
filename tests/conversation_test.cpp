// The conversation without a window: what each click and each report of the connection puts in
// the result box, in the transcript and in a screen reader's ear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "tests/support/local_server.h"
#include "tests/support/run_until.h"
#include "ui/conversation.h"

namespace {

// What reaches the result box and the ear, in order.
struct Heard : ResultView {
    std::vector<std::string> told;

    void Clear() override { told.push_back("clear"); }
    void ShowNotice(const QString& sWords, Showing showing) override {
        if (showing != Showing::kNot) told.push_back("show " + sWords.toStdString());
    }
    void ShowBlock(std::string_view, std::u16string_view sText) override {
        told.push_back("block " + UTF8_Encode(sText));
    }
    void EndLatestText(std::u16string_view) override {}
    void ConnectionEnded() override {}
    void TranscriptChanged() override {}
};

std::vector<std::string> Lines(const Transcript& transcript) {
    std::vector<std::string> lines;
    for (std::size_t i = transcript.FirstNumber(); i < transcript.EndNumber(); ++i) {
        const Transcript::Entry& entry = transcript.At(i);
        const char* kinds[] = {"connecting ", "sent ", "not sent ", "received ", ""};
        lines.push_back(kinds[entry.kind] +
                        (entry.kind == Transcript::kSent ? entry.bytes : UTF8_Encode(entry.sText)));
    }
    return lines;
}

// Each notice is shown, recorded and spoken as the table of notices says: a notice of how far a
// send has got is shown alone, a Disconnect is recorded and spoken but not shown.
// A conversation without a window, and what it shows, records and says.
struct ConversationTest : testing::Test {
    Heard result;
    Transcript transcript;
    std::vector<std::string> spoken;
    Conversation conversation{
        result, transcript,
        [this](const QString& sWords, Lasting) { spoken.push_back(sWords.toStdString()); },
        [](Conversation::Phase) {}};
};

TEST_F(ConversationTest, ShowsRecordsAndSpeaksEachNoticeAsItsKindSays) {
    std::promise<void> sentSeen;
    LocalServer server([&](int client) {
        ReadAtLeast(client, 2);
        sentSeen.get_future().wait();
        WriteAll(client, "ok");
        ReadUntilClosed(client);
    });
    const std::string where = "127.0.0.1:" + std::to_string(server.Port());
    conversation.Send(QStringLiteral("early"), false, false, QStringLiteral("the host box"));
    conversation.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    conversation.Connect(QStringLiteral(" 127.0.0.1 "), QString::number(server.Port()));
    ASSERT_TRUE(RunUntil(conversation.Loop(), [&] {
        return conversation.CurrentPhase() == Conversation::Phase::kConnected;
    }));
    conversation.Send(QStringLiteral("hi"), false, false, {});
    const bool bSent =
        RunUntil(conversation.Loop(), [&] { return result.told.back().starts_with("show Sent"); });
    sentSeen.set_value();
    ASSERT_TRUE(bSent);
    ASSERT_TRUE(RunUntil(conversation.Loop(), [&] { return result.told.back() == "block ok"; }));
    conversation.Disconnect();

    EXPECT_EQ(result.told, (std::vector<std::string>{
                               "clear", "show No connected to the host box", "clear",
                               "show \"0\" is not a port number.\nEnter a whole number from 1 to "
                               "65535.",
                               "clear", "show Connecting to " + where + "\u2026",
                               "show Connected to " + where, "clear", "show Sending 2 bytes\u2026",
                               "show Sent 2 bytes to " + where, "block ok"}));
    EXPECT_EQ(spoken, (std::vector<std::string>{
                          "No connected to the host box",
                          "\"0\" is not a port number.\nEnter a whole number from 1 to 65535.",
                          "Connecting to " + where + "\u2026", "Connected to " + where,
                          "Disconnected from " + where}));
    EXPECT_EQ(Lines(transcript),
              (std::vector<std::string>{
                  "No connected to the host box",
                  "\"0\" is not a port number. Enter a whole number from 1 to 65535.",
                  "connecting " + where, "Connected to " + where, "sent hi", "received ok",
                  "Disconnected from " + where}));
}

// A service that answers at once: the send is told to be over before the answer to it is shown,
// however often the loop finds the two in one turn, and "Sent" is never spoken after its answer.
TEST_F(ConversationTest, SaysTheSendBeforeTheReplyToIt) {
    LocalServer echo([](int client) {
        for (std::string bytes; !(bytes = ReadAtLeast(client, 2)).empty();)
            WriteAll(client, bytes);
    });
    conversation.Connect(QStringLiteral("127.0.0.1"), QString::number(echo.Port()));
    ASSERT_TRUE(RunUntil(conversation.Loop(), [&] {
        return conversation.CurrentPhase() == Conversation::Phase::kConnected;
    }));
    const std::string sent = "show Sent 2 bytes to 127.0.0.1:" + std::to_string(echo.Port());
    for (int round = 0; round < 300; ++round) {
        result.told.clear();
        conversation.Send(QStringLiteral("hi"), false, false, {});
        ASSERT_TRUE(RunUntil(conversation.Loop(), [&] {
            return std::ranges::count(result.told, sent) == 1 &&
                   std::ranges::count(result.told, "block hi") == 1;
        })) << round;
        EXPECT_LT(std::ranges::find(result.told, sent), std::ranges::find(result.told, "block hi"))
            << round;
    }
    RunFor(conversation.Loop(), std::chrono::milliseconds(Conversation::kUnansweredAfterMs * 2));
    EXPECT_EQ(
        std::ranges::count_if(spoken, [](const std::string& s) { return s.starts_with("Sent"); }),
        0);
    conversation.Disconnect();
}

}  // namespace
