#include "workspace/repository_url.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::utf8;

struct UrlCase {
    const char* remote;
    const char* shown;
};

TEST(ToHttpsUrl, ConvertsRemoteFormsForTheBrowser)
{
    const UrlCase cases[] = {
        {"git@github.com:owner/repo.git", "https://github.com/owner/repo.git"},
        {"git@host:22/owner/repo", "https://host/22/owner/repo"},
        {"git@host", "git@host"},
        {"http://host/owner/repo", "https://host/owner/repo"},
        {"https://host/owner/repo.git", "https://host/owner/repo.git"},
        {"git://host/owner/repo.git", "git://host/owner/repo.git"},
        {"file:///srv/git/repo.git", "file:///srv/git/repo.git"},
        {"C:\\repos\\app", "C:\\repos\\app"},
        {"/srv/git/repo.git", "/srv/git/repo.git"},
        {"", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

// The user information often carries a password or an access token; whoever views the
// profile sees the URL, so none of it may survive, while the rest of the address stays.
TEST(ToHttpsUrl, NeverLetsUserInformationThrough)
{
    const UrlCase cases[] = {
        {"https://user:token@github.com/owner/repo.git", "https://github.com/owner/repo.git"},
        {"https://ghp_abc123@github.com/owner/repo", "https://github.com/owner/repo"},
        {"https://user:token@host:8443/owner/repo", "https://host:8443/owner/repo"},
        {"https://user:token@host", "https://host"},
        {"https://user:token@host?ref=main", "https://host?ref=main"},
        {"https://user:token@host#readme", "https://host#readme"},
        {"https://user:token@host/repo?ref=a@b#c@d", "https://host/repo?ref=a@b#c@d"},
        {"https://user:p@ss@host/repo", "https://host/repo"},
        {"https://user%40corp:p%3Ass@host/repo", "https://host/repo"},
        {"http://user:token@host/owner/repo", "https://host/owner/repo"},
        {"http://user:token@host:8080/repo", "https://host:8080/repo"},
        {"ssh://git@host/owner/repo.git", "ssh://host/owner/repo.git"},
        {"ssh://user:secret@host:2222/owner/repo.git", "ssh://host:2222/owner/repo.git"},
        {"git://anon@host/repo", "git://host/repo"},
        {"ftp://user:pw@host/pub", "ftp://host/pub"},
        {"git+ssh://user@host/repo", "git+ssh://host/repo"},
        {" https://user:token@host/repo", " https://host/repo"},
        {"\"https://user:token@host/repo\"", "\"https://host/repo\""},
        {"https://user:token@host/repo # mirror", "https://host/repo # mirror"},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

TEST(ToHttpsUrl, KeepsAnAtSignOutsideTheAuthority)
{
    const UrlCase cases[] = {
        {"https://host/owner/@scope/pkg", "https://host/owner/@scope/pkg"},
        {"https://host:8443/@team/repo", "https://host:8443/@team/repo"},
        {"https://host?mail=a@b", "https://host?mail=a@b"},
        {"https://host#a@b", "https://host#a@b"},
        {"https://user@host/owner/@scope", "https://host/owner/@scope"},
        {"git@host:owner/@scope/repo", "https://host/owner/@scope/repo"},
        {"/srv/users@host/repo", "/srv/users@host/repo"},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

class ReadOriginUrl : public ::testing::Test {
protected:
    std::string read(std::string_view config)
    {
        std::string url;
        readOriginUrl(utf8(scratch.writeFile(".git/config", config)), url);
        return url;
    }

    ScratchDirectory scratch;
};

struct ConfigCase {
    const char* what;
    std::string config;
    std::string url;
};

TEST_F(ReadOriginUrl, FollowsTheLineRules)
{
    const ConfigCase cases[] = {
        {"plain", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = git@host:me/app.git\n",
         "https://host/me/app.git"},
        {"CRLF line ends",
         "[core]\r\n\tbare = false\r\n[remote \"origin\"]\r\n\turl = git@host:me/app.git\r\n",
         "https://host/me/app.git"},
        {"another remote first",
         "[remote \"upstream\"]\n\turl = https://host/them/app\n[remote \"origin\"]\n\turl = "
         "https://host/me/app\n",
         "https://host/me/app"},
        {"section ended by another header",
         "[remote \"origin\"]\n\tfetch = x\n[branch \"main\"]\n\turl = https://host/not/this\n", ""},
        {"pushurl before url",
         "[remote \"origin\"]\n\tpushurl = https://host/push\n\turl = https://host/fetch\n",
         "https://host/push"},
        {"no blanks around the equals sign", "[remote \"origin\"]\n\turl=https://host/me/app\n", ""},
        {"indented header is no header",
         "[remote \"origin\"]\n  [remote \"upstream\"]\n\turl = https://host/me/app\n",
         "https://host/me/app"},
        {"last line without a line end", "[remote \"origin\"]\n\turl = https://host/me/app",
         "https://host/me/app"},
        {"blanks and comment stay", "[remote \"origin\"]\n\turl = https://host/me/app  ; note\n",
         "https://host/me/app  ; note"},
        {"no origin", "[remote \"upstream\"]\n\turl = https://host/them/app\n", ""},
        {"credential in the file", "[remote \"origin\"]\n\turl = https://me:ghp_secret@host/me/app.git\r\n",
         "https://host/me/app.git"},
        {"non-ASCII path", "[remote \"origin\"]\n\turl = https://host/me/caf\xC3\xA9\n",
         "https://host/me/caf\xC3\xA9"},
        {"empty file", "", ""},
    };
    for (const ConfigCase& c : cases)
        EXPECT_EQ(read(c.config), c.url) << c.what;
}

TEST_F(ReadOriginUrl, ReadsLinesInPiecesOf511Bytes)
{
    const std::string longPath(600, 'a');
    // "\turl = " takes 7 bytes of the first piece, so 504 bytes of the value remain in it.
    EXPECT_EQ(read("[remote \"origin\"]\n\turl = https://host/" + longPath + "\n"),
              ("https://host/" + longPath).substr(0, 504));

    // The rest of an over-long line is a piece of its own and may hold the URL text.
    const std::string filler(511, 'x');
    EXPECT_EQ(read("[remote \"origin\"]\n" + filler + "url = https://host/after\n"), "https://host/after");
}

TEST_F(ReadOriginUrl, MissingFileEmptiesTheUrlAndAnUnreadableOneLeavesIt)
{
    std::string url = "left over";
    readOriginUrl(utf8(scratch.path() / "no-such" / "config"), url);
    EXPECT_EQ(url, "");

    url = "as passed";
    readOriginUrl(utf8(scratch.makeDirectory(".git/config")), url);
    EXPECT_EQ(url, "as passed");
}

} // namespace
} // namespace quillcast
