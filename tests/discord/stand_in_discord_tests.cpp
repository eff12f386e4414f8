/*
 * Sends hand-built frames over a named pipe to a StandInDiscord and compares its replies, its
 * record of what arrived and its closing of the pipe with what is expected. frameBytes packs
 * opcode, length and body into one string, and BareClient writes that string and reads the answer
 * back into a RawFrame. A conversation starts with a handshake, and its reply has to be read
 * before a command's, since replies come down the same pipe in order. Reads block without a time
 * limit, so a test reads only where a reply or a close is due.
 */
#include "stand_in_discord.h"

#include "discord/presence_activity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The stand-in checked with a bare pipe client, so that the client tests can rely on it.
namespace quillcast::testing {
namespace {

// Puts opcode and body length in front of the body as two 32-bit numbers, lowest byte first.
// Opcode 1 with the body "{}" becomes 01 00 00 00, 02 00 00 00 and then the two characters. The
// length counts bytes, not characters, so a two-byte letter adds two.
std::string frameBytes(std::uint32_t opcode, const std::string& body)
{
    std::string bytes;
    // The opcode must come before the length; receiveFrame reads the two in the same order.
    for (std::uint32_t value : {opcode, static_cast<std::uint32_t>(body.size())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    return bytes + body;
}

// One reply as read from the pipe. The length from the header is not kept, because body.size()
// equals it after a successful read.
struct RawFrame {
    std::uint32_t opcode = 0;
    std::string body;
};

// A plain synchronous client of one pipe connection.
class BareClient {
public:
    // WaitNamedPipeA gives a busy pipe up to two seconds to offer a free instance, but returns at
    // once if no pipe of that name exists. In either failure pipe_ stays empty and open() tells
    // so; nothing is thrown, so a test has to ask.
    explicit BareClient(const std::string& name)
    {
        if (WaitNamedPipeA(name.c_str(), 2000))
            pipe_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    }
    [[nodiscard]] bool open() const { return pipe_.valid(); }

    // Hands all bytes to one WriteFile call, so header and body travel together unless the caller
    // cuts the string itself. A write that takes fewer bytes than given counts as a failure.
    bool send(const std::string& bytes)
    {
        DWORD written = 0;
        return WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    // Fills bytes with exactly count bytes or returns false. A count of 0 succeeds without
    // touching the pipe, which is what a frame with an empty body needs.
    bool receive(std::string& bytes, DWORD count)
    {
        bytes.assign(count, '\0');
        DWORD total = 0;
        // A single ReadFile may deliver less than asked for, so the loop continues behind what has
        // already arrived: after 3 of 8 bytes it asks for 5 more at offset 3. Once the other end
        // has closed and nothing is left to read, ReadFile fails, and that is how the tests notice
        // a close.
        while (total < count) {
            DWORD got = 0;
            if (!ReadFile(pipe_.get(), bytes.data() + total, count - total, &got, nullptr))
                return false;
            total += got;
        }
        return true;
    }

    // Reads the 8 header bytes first, since only they tell how long the body is. If the header
    // fails, the frame keeps its earlier contents; if the body fails, the opcode is already the
    // new one. After false, the frame should therefore not be used.
    bool receiveFrame(RawFrame& frame)
    {
        std::string header;
        if (!receive(header, 8))
            return false;
        // Rebuilds a number from its highest byte down: the bytes 2C 01 00 00 give 0x12C, which is
        // 300. The cast to unsigned char matters, because a plain char of 0x80 or more could be
        // negative and would spread its sign over the upper bits.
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
    // Owns the client's end of the connection. The tests mostly end a connection by letting the
    // BareClient go out of scope.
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
    // Parsed rather than compared as text, since only some members of the READY event are checked.
    const auto ready = nlohmann::json::parse(reply.body);
    EXPECT_EQ(ready["evt"], "READY");
    EXPECT_EQ(ready["cmd"], "DISPATCH");
    EXPECT_TRUE(ready["nonce"].is_null());

    const std::string command =
        R"({"args":{"activity":{"state":"ab"},"pid":7},"cmd":"SET_ACTIVITY","nonce":"123456"})";
    ASSERT_TRUE(client.send(frameBytes(1, command)));
    ASSERT_TRUE(client.receiveFrame(reply));
    // Here the text is compared whole, which also fixes that the answer carries the activity alone
    // as data, without the pid, and gives the nonce back unchanged.
    EXPECT_EQ(reply.body, R"({"cmd":"SET_ACTIVITY","data":{"state":"ab"},"evt":null,"nonce":"123456"})");

    // A ping is answered with opcode 4 and its own body, whatever JSON that holds.
    ASSERT_TRUE(client.send(frameBytes(3, R"({"x":1})")));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.opcode, 4u);
    EXPECT_EQ(reply.body, R"({"x":1})");

    // Waits until three frames are on record before copying the list, so that the indexes used
    // below exist.
    ASSERT_TRUE(discord.waitForFrames(3));
    const auto frames = discord.frames();
    EXPECT_EQ(frames[0].opcode, 0u);
    EXPECT_EQ(frames[0].length, handshake.size());
    EXPECT_EQ(frames[0].payload, handshake);
    // One read was enough, because header and body were sent in one write. A header that arrives
    // alone is refused, as a later test shows.
    EXPECT_EQ(frames[0].reads, 1);
    EXPECT_EQ(frames[1].payload, command);
    EXPECT_EQ(discord.handshakeCount(), 1u);
}

TEST(StandInDiscord, ScriptedAndRefusingAnswers)
{
    StandInDiscord discord(5);
    // Scripted replies are used up in order, one for each incoming frame: the error answers the
    // handshake and the raw frame answers the command after it.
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

    // The body names neither a command nor a nonce. The scripted reply goes out all the same, with
    // its opcode and text untouched. That this frame is answered at all also shows that the
    // scripted error left the pipe open.
    ASSERT_TRUE(client.send(frameBytes(1, "{}")));
    ASSERT_TRUE(client.receiveFrame(reply));
    EXPECT_EQ(reply.opcode, 7u);
    EXPECT_EQ(reply.body, "[1]");

    // The script is empty by now, so this switch decides the answer. The refusal still carries the
    // nonce of the command, by which a client can match it to its request.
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
        // Nothing follows the close frame, so this read has to end in a failure instead of
        // waiting.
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
    // The number of open connections is waited for, as a close may be noticed a little after the
    // reply was read. The connection count, by contrast, still includes connections that have
    // ended.
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_EQ(discord.connectionCount(), 2u);
}

// One activity and the answer it should get. The activity is pasted into the command as it stands,
// so it has to be valid JSON.
struct ActivityCase {
    const char* name;
    std::string activity; // JSON text
    std::string refusal;  // Discord's message; empty: accepted
};

// Repeats a whole string, which the count constructor of std::string can't do for a letter of
// several bytes. The two-byte letter 128 times makes 256 bytes but only 128 UTF-16 units.
std::string repeated(const std::string& text, std::size_t times)
{
    std::string result;
    for (std::size_t index = 0; index < times; ++index)
        result += text;
    return result;
}

// Builds an activity that holds nothing but count equal buttons. Label and url go in without
// escaping, so neither may contain a quotation mark or a backslash. The comma is put before each
// entry but the first, so a single button gives a list without one.
std::string buttons(std::size_t count, const std::string& label = "View",
                    const std::string& url = "https://x.org")
{
    std::string list;
    for (std::size_t index = 0; index < count; ++index)
        list += std::string(index == 0 ? "" : ",") + R"({"label":")" + label + R"(","url":")" + url + "\"}";
    return R"({"buttons":[)" + list + "]}";
}

// Discord's limits, in UTF-16 code units: texts 2 to 128, picture keys 1 to 256, picture
// addresses absolute https of at most 256, links absolute http(s) of at most 256, a status
// display type of 0 to 2, at most two buttons, labels 1 to 32, URLs absolute http(s) of at
// most 512. Beyond them the whole activity is refused with an error, and the pipe closes.
TEST(StandInDiscord, RefusesAnActivityOutsideDiscordsLimitsAndClosesThePipe)
{
    // Two letters that tell the ways of counting apart. The first is two bytes in UTF-8 but one
    // UTF-16 unit, too short for a text; the second is four bytes and two units, just long enough.
    const std::string eAcute = "\xC3\xA9";
    const std::string grin = "\xF0\x9F\x98\x80";
    // Both endings start with the quotation mark that closes the member's name, because the
    // literals they are added to stop right after that name.
    const std::string tooShort = "\" length must be at least 2 characters long]]";
    const std::string tooLong = "\" length must be less than or equal to 128 characters long]]";
    // The part before the padding is 20 characters long, so 492 more give exactly 512 and 236 more
    // give exactly 256. Cases past a limit add a single "p".
    const std::string longUrl = "https://example.org/" + std::string(492, 'p');
    const std::string link256 = "https://example.org/" + std::string(236, 'p');
    // Most limits are tried on both sides, at the last accepted value and at the first refused
    // one. A refusal names the path from the outside in: activity, then assets or buttons, then
    // for a button its index as text, then the member. A missing member stops one level earlier,
    // so a second button without URL is reported under child "1" itself.
    const std::vector<ActivityCase> cases = {
        {"null", "null", ""},
        {"two characters", R"({"details":"ab"})", ""},
        {"one character", R"({"details":"a"})",
         R"(child "activity" fails because [child "details" fails because ["details)" + tooShort},
        {"one two-byte character", R"({"state":")" + eAcute + "\"}",
         R"(child "activity" fails because [child "state" fails because ["state)" + tooShort},
        {"a surrogate pair", R"({"state":")" + grin + "\"}", ""},
        {"128 units in 256 bytes", R"({"state":")" + repeated(eAcute, 128) + "\"}", ""},
        {"129 units", R"({"details":")" + std::string(129, 'a') + "\"}",
         R"(child "activity" fails because [child "details" fails because ["details)" + tooLong},
        {"a number for a text", R"({"details":5})",
         R"(child "activity" fails because [child "details" fails because ["details" must be a string]])"},
        {"large text of one", R"({"assets":{"large_text":"x"}})",
         R"(child "activity" fails because [child "assets" fails because [child "large_text" fails because )"
         R"(["large_text" length must be at least 2 characters long]]])"},
        {"small text of 129", R"({"assets":{"small_text":")" + std::string(129, 's') + "\"}}",
         R"(child "activity" fails because [child "assets" fails because [child "small_text" fails because )"
         R"(["small_text" length must be less than or equal to 128 characters long]]])"},
        {"picture keys of 1 and 256",
         R"({"assets":{"large_image":"k","small_image":")" + std::string(256, 'k') + "\"}}", ""},
        {"empty picture key", R"({"assets":{"large_image":""}})",
         R"(child "activity" fails because [child "assets" fails because [child "large_image" fails because )"
         R"(["large_image" length must be at least 1 characters long]]])"},
        {"picture key of 257", R"({"assets":{"small_image":")" + std::string(257, 'k') + "\"}}",
         R"(child "activity" fails because [child "assets" fails because [child "small_image" fails because )"
         R"(["small_image" length must be less than or equal to 256 characters long]]])"},
        {"two buttons", buttons(2), ""},
        {"three buttons", buttons(3),
         R"(child "activity" fails because [child "buttons" fails because )"
         R"(["buttons" must contain less than or equal to 2 items]])"},
        {"label of 32", buttons(1, std::string(32, 'l')), ""},
        {"label of 33", buttons(1, std::string(33, 'l')),
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because )"
         R"([child "label" fails because ["label" length must be less than or equal to 32 characters long]]]])"},
        {"empty label", buttons(1, ""),
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because )"
         R"([child "label" fails because ["label" length must be at least 1 characters long]]]])"},
        {"URL of 512", buttons(1, "View", longUrl), ""},
        {"URL of 513", buttons(1, "View", longUrl + "p"),
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because )"
         R"([child "url" fails because ["url" length must be less than or equal to 512 characters long]]]])"},
        {"URL not http", buttons(1, "View", "ssh://git@x.org/r"),
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because )"
         R"([child "url" fails because ["url" must be a valid uri with a scheme matching the http|https )"
         R"(pattern]]]])"},
        {"URL with a blank", buttons(1, "View", "https://x.org/a b"),
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because )"
         R"([child "url" fails because ["url" must be a valid uri with a scheme matching the http|https )"
         R"(pattern]]]])"},
        {"second button without URL", R"({"buttons":[{"label":"a","url":"https://x.org"},{"label":"b"}]})",
         R"(child "activity" fails because [child "buttons" fails because [child "1" fails because )"
         R"(["url" is required]]])"},
        {"links of 256",
         R"({"details":"ab","details_url":")" + link256 + R"(","state":"cd","state_url":")" + link256 + "\"}",
         ""},
        {"an http link", R"({"state":"ab","state_url":"http://x.org/s"})", ""},
        {"a link of 257", R"({"details":"ab","details_url":")" + link256 + "p\"}",
         R"(child "activity" fails because [child "details_url" fails because )"
         R"(["details_url" length must be less than or equal to 256 characters long]])"},
        {"a link not http", R"({"state":"ab","state_url":"ftp://x.org/s"})",
         R"(child "activity" fails because [child "state_url" fails because )"
         R"(["state_url" must be a valid uri with a scheme matching the http|https pattern]])"},
        {"status display type 0", R"({"state":"ab","status_display_type":0})", ""},
        {"status display type 1", R"({"state":"ab","status_display_type":1})", ""},
        {"status display type 2", R"({"details":"ab","status_display_type":2})", ""},
        {"status display type 3", R"({"state":"ab","status_display_type":3})",
         R"(child "activity" fails because [child "status_display_type" fails because )"
         R"(["status_display_type" must be one of [0, 1, 2]]])"},
        {"status display type -1", R"({"state":"ab","status_display_type":-1})",
         R"(child "activity" fails because [child "status_display_type" fails because )"
         R"(["status_display_type" must be one of [0, 1, 2]]])"},
        {"status display type as text", R"({"state":"ab","status_display_type":"1"})",
         R"(child "activity" fails because [child "status_display_type" fails because )"
         R"(["status_display_type" must be one of [0, 1, 2]]])"},
        {"picture addresses and their links of 256",
         R"({"assets":{"large_image":")" + link256 + R"(","large_url":")" + link256 +
             R"(","small_image":"HTTPS://x.org/s.png","small_url":"http://x.org/s"}})",
         ""},
        {"a picture address over http", R"({"assets":{"large_image":"http://x.org/l.png"}})",
         R"(child "activity" fails because [child "assets" fails because [child "large_image" fails because )"
         R"(["large_image" must be a valid uri with a scheme matching the https pattern]]])"},
        {"a picture address with a blank", R"({"assets":{"small_image":"https://x.org/a b.png"}})",
         R"(child "activity" fails because [child "assets" fails because [child "small_image" fails because )"
         R"(["small_image" must be a valid uri with a scheme matching the https pattern]]])"},
        {"a picture address of 257", R"({"assets":{"large_image":")" + link256 + "p\"}}",
         R"(child "activity" fails because [child "assets" fails because [child "large_image" fails because )"
         R"(["large_image" length must be less than or equal to 256 characters long]]])"},
        {"a picture link of 257", R"({"assets":{"small_image":"s","small_url":")" + link256 + "p\"}}",
         R"(child "activity" fails because [child "assets" fails because [child "small_url" fails because )"
         R"(["small_url" length must be less than or equal to 256 characters long]]])"},
        {"a picture link not http", R"({"assets":{"large_image":"l","large_url":"mailto:me@x.org"}})",
         R"(child "activity" fails because [child "assets" fails because [child "large_url" fails because )"
         R"(["large_url" must be a valid uri with a scheme matching the http|https pattern]]])"},
    };
    StandInDiscord discord(5);
    for (const ActivityCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BareClient client(discord.pipeName());
        RawFrame reply;
        ASSERT_TRUE(client.send(frameBytes(0, handshake)));
        ASSERT_TRUE(client.receiveFrame(reply));
        ASSERT_TRUE(client.send(frameBytes(1, R"({"args":{"activity":)" + testCase.activity +
                                                  R"(,"pid":7},"cmd":"SET_ACTIVITY","nonce":"123456"})")));
        ASSERT_TRUE(client.receiveFrame(reply));
        // Accepted or refused, the answer to a command has opcode 1. Only evt tells the two apart.
        EXPECT_EQ(reply.opcode, 1u);
        const auto answer = nlohmann::json::parse(reply.body);
        EXPECT_EQ(answer["nonce"], "123456");
        if (testCase.refusal.empty()) {
            EXPECT_TRUE(answer["evt"].is_null());
            // Both sides are compared as parsed JSON, so the order of members and the spacing
            // don't matter.
            EXPECT_EQ(answer["data"], nlohmann::json::parse(testCase.activity));
            // A ping that gets its answer proves that an accepted activity left the pipe open.
            ASSERT_TRUE(client.send(frameBytes(3, "{}")));
            EXPECT_TRUE(client.receiveFrame(reply));
        } else if (answer["evt"] != "ERROR") {
            // Accepted: the pipe stays open, so reading on would wait for ever.
            ADD_FAILURE() << "accepted: " << reply.body;
        } else {
            EXPECT_EQ(answer["data"]["code"], 4000);
            EXPECT_EQ(answer["data"]["message"], testCase.refusal);
            // The error is the last frame; the failing read shows that the pipe was closed after
            // it.
            EXPECT_FALSE(client.receiveFrame(reply));
        }
    }
}

// The two measure Discord's limits each their own way; what the builder makes of texts,
// links and buttons just past them must still be an activity the stand-in takes.
TEST(StandInDiscord, TakesWhatTheBuilderMakesOfACardPastEveryLimit)
{
    // 260 characters before the blank, so it exceeds the 256 allowed for a link however the blank
    // is treated.
    const std::string tooLong = "https://example.org/" + std::string(240, 'p') + " ";
    PresenceActivity card;
    card.details = " de ";
    // 253 characters before the blank. Dropping the blank leaves 253 and writing it as %20 makes
    // 256, so the link fits either way and is expected to survive.
    card.detailsUrl = "https://example.org/" + std::string(233, 'p') + " ";
    card.state = std::string(129, 's');
    card.stateUrl = "https://example.org/s";
    card.statusDisplay = StatusDisplay::state;
    card.largeImage = "http://example.org/l.png";
    card.largeUrl = "https://example.org/l";
    card.largeText = "C++";
    card.smallImage = "HTTPS://example.org/caf\xC3\xA9 s.png";
    card.smallUrl = tooLong;
    // 129 units with the trailing blank and 128 without it, so it fits only once trimmed.
    card.smallText = std::string(128, 't') + " ";
    // The repository button and the four below compete for two places. Among them are a label of
    // 33, one over the limit, and a label of 32 with a tab behind it.
    card.repositoryUrl = "https://example.org/r|x";
    card.showRepositoryButton = true;
    card.buttons = {{std::string(33, 'l'), "https://example.org/b"},
                    {"  Docs  ", "https://example.org/" + std::string(491, 'p') + " "},
                    {std::string(32, 'l') + "\t", "http://example.org/c"},
                    {"Chat", "https://chat.example.org"}};
    const nlohmann::json built = buildActivityJson(card);
    // These checks come before the pipe is used. Without them, a builder that dropped nearly
    // everything would pass too, since a nearly empty activity is easily accepted.
    ASSERT_FALSE(built.contains("status_display_type")) << built.dump();
    ASSERT_TRUE(built.contains("details_url")) << built.dump();
    ASSERT_EQ(built.at("buttons").size(), 2u);

    StandInDiscord discord(5);
    BareClient client(discord.pipeName());
    RawFrame reply;
    ASSERT_TRUE(client.send(frameBytes(0, handshake)));
    ASSERT_TRUE(client.receiveFrame(reply));
    ASSERT_TRUE(client.send(frameBytes(1, R"({"args":{"activity":)" + built.dump() +
                                              R"(,"pid":7},"cmd":"SET_ACTIVITY","nonce":"1"})")));
    ASSERT_TRUE(client.receiveFrame(reply));
    const auto answer = nlohmann::json::parse(reply.body);
    EXPECT_TRUE(answer["evt"].is_null()) << reply.body;
    EXPECT_EQ(answer["data"], built);
}

TEST(StandInDiscord, AcceptsReconnectionsAndServesAgainAfterARestart)
{
    StandInDiscord discord(5);
    RawFrame reply;
    // Each round ends with the client's destructor, so the next round has to be served as a new
    // connection to the same pipe name.
    for (int round = 0; round < 3; ++round) {
        BareClient client(discord.pipeName());
        ASSERT_TRUE(client.open());
        ASSERT_TRUE(client.send(frameBytes(0, handshake)));
        ASSERT_TRUE(client.receiveFrame(reply));
    }
    EXPECT_TRUE(discord.waitForHandshakes(3));

    BareClient held(discord.pipeName());
    ASSERT_TRUE(held.open());
    // Waits for exactly one open connection: the three earlier ones must be gone and the held one
    // must be taken before the stop, or the stop would not be tested on a live connection.
    ASSERT_TRUE(discord.waitForOpenConnections(1));
    discord.stop();
    // Either half may fail. The write can be turned down at once, or be taken and never answered;
    // both count as a cut connection.
    EXPECT_FALSE(held.send(frameBytes(0, handshake)) && held.receiveFrame(reply));
    // With no pipe of that name left, the constructor returns without waiting out its two seconds.
    EXPECT_FALSE(BareClient(discord.pipeName()).open());

    discord.start();
    BareClient again(discord.pipeName());
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(again.send(frameBytes(0, handshake)));
    ASSERT_TRUE(again.receiveFrame(reply));
    // Three rounds and the client after the restart make four; the held client got no handshake
    // through. The count is kept across stop and start.
    EXPECT_EQ(discord.handshakeCount(), 4u);
    // Connections are numbered from 1, and the held one used up number 4 although it has no
    // handshake on record. The failed attempt while stopped took no number.
    EXPECT_EQ(discord.frames().back().connection, 5);
}

} // namespace
} // namespace quillcast::testing
