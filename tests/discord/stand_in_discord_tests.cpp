#include "stand_in_discord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdint>
#include <string>

// The stand-in checked with a bare pipe client, so that the client tests can rely on it.
namespace quillcast::testing {
namespace {

std::string frameBytes(std::uint32_t opcode, const std::string& body)
{
    std::string bytes;
    for (std::uint32_t value : {opcode, static_cast<std::uint32_t>(body.size())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    return bytes + body;
}

struct RawFrame {
    std::uint32_t opcode = 0;
    std::string body;
};

// A plain synchronous client of one pipe connection.
class BareClient {
public:
    explicit BareClient(const std::string& name)
    {
        if (WaitNamedPipeA(name.c_str(), 2000))
            pipe_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    }
    [[nodiscard]] bool open() const { return pipe_.valid(); }

    bool send(const std::string& bytes)
    {
        DWORD written = 0;
        return WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    bool receive(std::string& bytes, DWORD count)
    {
        bytes.assign(count, '\0');
        DWORD total = 0;
        while (total < count) {
            DWORD got = 0;
            if (!ReadFile(pipe_.get(), bytes.data() + total, count - total, &got, nullptr))
                return false;
            total += got;
        }
        return true;
    }

    bool receiveFrame(RawFrame& frame)
    {
        std::string header;
        if (!receive(header, 8))
            return false;
        auto word = [&](int offset) {
            std::uint32_t value = 0;
            for (int index = 3; index >= 0; --index)
                value = (value << 8) | static_cast<unsigned char>(header[offset + index]);
            return value;
        };
        frame.opcode = word(0);
        return receive(frame.body, word(4));
    }

    void close() { pipe_.reset(); }

private:
    FileHandle pipe_;
};

const std::string handshake = R"({"v":1,"client_id":"42"})";

TEST(StandInDiscord, AnswersHandshakeCommandAndPingAsDiscordDoes)
{
    StandInDiscord discord(5);
    BareClient client(discord.pipeName());
    ASSERT_TRUE(client.open());

    RawFrame reply;
    ASSERT_TRUE(client.send(frameBytes(0, handshake)));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.opcode, 1u);
    const auto ready = nlohmann::json::parse(reply.body);
    EXPECT_EQ(ready["evt"], "READY");
    EXPECT_EQ(ready["cmd"], "DISPATCH");
    EXPECT_TRUE(ready["nonce"].is_null());

    const std::string command =
        R"({"args":{"activity":{"state":"ab"},"pid":7},"cmd":"SET_ACTIVITY","nonce":"123456"})";
    ASSERT_TRUE(client.send(frameBytes(1, command)));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.body, R"({"cmd":"SET_ACTIVITY","data":{"state":"ab"},"evt":null,"nonce":"123456"})");

    ASSERT_TRUE(client.send(frameBytes(3, R"({"x":1})")));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.opcode, 4u);
    EXPECT_EQ(reply.body, R"({"x":1})");

    ASSERT_TRUE(discord.waitForFrames(3));
    const auto frames = discord.frames();
    EXPECT_EQ(frames[0].opcode, 0u);
    EXPECT_EQ(frames[0].length, handshake.size());
    EXPECT_EQ(frames[0].payload, handshake);
    EXPECT_EQ(frames[0].reads, 1);
    EXPECT_EQ(frames[1].payload, command);
    EXPECT_EQ(discord.handshakeCount(), 1u);
}

TEST(StandInDiscord, ScriptedAndRefusingAnswers)
{
    StandInDiscord discord(5);
    discord.script({Reply::error(4001, "Bad"), Reply::raw(7, "[1]")});
    BareClient client(discord.pipeName());
    ASSERT_TRUE(client.open());

    RawFrame reply;
    ASSERT_TRUE(client.send(frameBytes(0, handshake)));
    ASSERT_TRUE(client.receiveFrame(reply));
    const auto error = nlohmann::json::parse(reply.body);
    EXPECT_EQ(error["evt"], "ERROR");
    EXPECT_EQ(error["data"]["code"], 4001);
    EXPECT_EQ(error["data"]["message"], "Bad");

    ASSERT_TRUE(client.send(frameBytes(1, "{}")));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.opcode, 7u);
    EXPECT_EQ(reply.body, "[1]");

    discord.refuseEveryCommand(true);
    ASSERT_TRUE(client.send(frameBytes(1, R"({"cmd":"SET_ACTIVITY","nonce":"5"})")));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(nlohmann::json::parse(reply.body)["evt"], "ERROR");
    EXPECT_EQ(nlohmann::json::parse(reply.body)["nonce"], "5");
}

TEST(StandInDiscord, ClosesOnARefusedHandshakeAndOnAFrameInPieces)
{
    StandInDiscord discord(5);
    RawFrame reply;
    {
        BareClient client(discord.pipeName());
        ASSERT_TRUE(client.send(frameBytes(0, R"({"v":1})")));
        ASSERT_TRUE(client.receiveFrame(reply));
        EXPECT_EQ(reply.opcode, 2u);
        EXPECT_EQ(reply.body, R"({"code":4000,"message":"Invalid Client ID"})");
        EXPECT_FALSE(client.receiveFrame(reply));
    }
    {
        BareClient client(discord.pipeName());
        const std::string bytes = frameBytes(0, handshake);
        ASSERT_TRUE(client.send(bytes.substr(0, 8)));
        ASSERT_TRUE(client.receiveFrame(reply));
        EXPECT_EQ(reply.opcode, 2u);
        EXPECT_EQ(reply.body, R"({"code":1003,"message":"failed reading data"})");
    }
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_EQ(discord.connectionCount(), 2u);
}

TEST(StandInDiscord, AcceptsReconnectionsAndServesAgainAfterARestart)
{
    StandInDiscord discord(5);
    RawFrame reply;
    for (int round = 0; round < 3; ++round) {
        BareClient client(discord.pipeName());
        ASSERT_TRUE(client.open());
        ASSERT_TRUE(client.send(frameBytes(0, handshake)));
        ASSERT_TRUE(client.receiveFrame(reply));
    }
    EXPECT_TRUE(discord.waitForHandshakes(3));

    BareClient held(discord.pipeName());
    ASSERT_TRUE(held.open());
    ASSERT_TRUE(discord.waitForOpenConnections(1));
    discord.stop();
    EXPECT_FALSE(held.send(frameBytes(0, handshake)) && held.receiveFrame(reply));
    EXPECT_FALSE(BareClient(discord.pipeName()).open());

    discord.start();
    BareClient again(discord.pipeName());
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(again.send(frameBytes(0, handshake)));
    ASSERT_TRUE(again.receiveFrame(reply));
    EXPECT_EQ(discord.handshakeCount(), 4u);
    EXPECT_EQ(discord.frames().back().connection, 5);
}

} // namespace
} // namespace quillcast::testing
