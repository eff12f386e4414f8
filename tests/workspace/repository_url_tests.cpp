#include "workspace/repository_url.h"

#include <gtest/gtest.h>

#include <string>

namespace quillcast {
namespace {

struct UrlCase {
    const char* remote;
    const char* shown;
};

TEST(ToHttpsUrl, ConvertsRemoteFormsForTheBrowser)
{
    const UrlCase cases[] = {
        {"git@github.com:owner/repo.git", "https://github.com/owner/repo.git"},
        {"git@host:22/owner/repo", "https://host/22/owner/repo"},
        {"host:owner/repo", "https://host/owner/repo"},
        {"http://host/owner/repo", "https://host/owner/repo"},
        {"HTTP://host/owner/repo", "https://host/owner/repo"},
        {"https://host/owner/repo.git", "https://host/owner/repo.git"},
        {"https://[::1]:8443/repo", "https://[::1]:8443/repo"},
        {"git://host/owner/repo.git", "git://host/owner/repo.git"},
        {"file:///srv/git/repo.git", "file:///srv/git/repo.git"},
        {"C:\\repos\\app", "C:\\repos\\app"},
        {"C:/repos/app", "C:/repos/app"},
        {"/srv/git/repo.git", "/srv/git/repo.git"},
        {"", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

// The user information often carries a password or an access token, and a query or a
// fragment can carry one too; whoever views the profile sees the address, so none of it may
// survive. Where the text cannot be cut safely there is no address at all.
TEST(ToHttpsUrl, NeverLetsUserInformationAQueryOrAFragmentThrough)
{
    const UrlCase cases[] = {
        {"https://user:token@github.com/owner/repo.git", "https://github.com/owner/repo.git"},
        {"https://ghp_abc123@github.com/owner/repo", "https://github.com/owner/repo"},
        {"https://user:token@host:8443/owner/repo", "https://host:8443/owner/repo"},
        {"https://user:token@host", "https://host"},
        {"https://user:p@ss@host/repo", "https://host/repo"},
        {"https://user%40corp:p%3Ass@host/repo", "https://host/repo"},
        {"http://user:token@host:8080/repo", "https://host:8080/repo"},
        {"ssh://git@host/owner/repo.git", "ssh://host/owner/repo.git"},
        {"ssh://user:secret@host:2222/owner/repo.git", "ssh://host:2222/owner/repo.git"},
        {"git://anon@host/repo", "git://host/repo"},
        {"ftp://user:pw@host/pub", "ftp://host/pub"},
        {"git+ssh://user@host/repo", "git+ssh://host/repo"},
        // A query or a fragment is cut off.
        {"https://host/o/r?private_token=S3CR3T", "https://host/o/r"},
        {"https://user:token@host?ref=main", "https://host"},
        {"https://user:token@host#readme", "https://host"},
        {"git@host:o/r?S3CR3T", "https://host/o/r"},
        {"git@host:o/r#S3CR3T", "https://host/o/r"},
        // A raw "/", "?" or "#" in the password: the user information reaches a later "@".
        {"https://me:S3CR3T/ab+c=@host/o/r", ""},
        {"https://me:S3CR3T?ab@host/o/r", ""},
        {"https://me:S3CR3T#ab@host/o/r", ""},
        {"https://me:123/ab@host/o/r", ""},
        {"https://me:123?ab@host/o/r", ""},
        {"https://S3CR3T/ab+c=@host/o/r", ""},
        {"https://me:p@ss/w@host/o/r", ""},
        {"https://user:token@host/repo?ref=a@b#c@d", ""},
        {"https://host?mail=a@b", ""},
        {"https://host#a@b", ""},
        {"git@host:S3CR3T@o/r", ""},
        {"me:S3CR3T@host:o/r", ""},
        {"me:S3CR3T/x@host:o/r", ""},
        // Not an address that a browser could take as it stands.
        {"https://user:token@host/repo # mirror", ""},
        {" https://user:token@host/repo", ""},
        {"\"https://user:token@host/repo\"", ""},
        {"https://host/a\nb", ""},
        {"https://user:token@/repo", ""},
        {"git@host", ""},
        {"S3CR3T@host/o/r", ""},
        {"/srv/users@host/repo", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

TEST(ToHttpsUrl, KeepsAnAtSignThatOpensAPathSegment)
{
    const UrlCase cases[] = {
        {"https://host/owner/@scope/pkg", "https://host/owner/@scope/pkg"},
        // With a port, the "@" could end a password such as "me:123/".
        {"https://host:8443/@team/repo", ""},
        {"https://me:123/@host/o", ""},
        {"https://user@host/owner/@scope", "https://host/owner/@scope"},
        {"git@host:owner/@scope/repo", "https://host/owner/@scope/repo"},
        {"git@host:@scope/repo", "https://host/@scope/repo"},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(toHttpsUrl(c.remote), c.shown) << c.remote;
}

struct ConfigCase {
    const char* what;
    std::string config;
    std::string url;
};

TEST(RepositoryUrlOf, TakesOriginsFirstUrlAsGitReadsTheConfig)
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
        {"pushurl is another key",
         "[remote \"origin\"]\n\tpushurl = https://host/push\n\turl = https://host/fetch\n",
         "https://host/fetch"},
        {"the first of two urls", "[remote \"origin\"]\n\turl = https://host/a\n\turl = https://host/b\n",
         "https://host/a"},
        {"no blanks around the equals sign", "[remote \"origin\"]\n\turl=https://host/me/app\n",
         "https://host/me/app"},
        {"names without case", "[Remote \"origin\"]\n\tURL = https://host/me/app\n", "https://host/me/app"},
        {"the remote's name with its case", "[remote \"Origin\"]\n\turl = https://host/me/app\n", ""},
        {"an indented header is a header",
         "[remote \"origin\"]\n  [remote \"upstream\"]\n\turl = https://host/them/app\n", ""},
        {"last line without a line end", "[remote \"origin\"]\n\turl = https://host/me/app",
         "https://host/me/app"},
        {"a comment after the value", "[remote \"origin\"]\n\turl = https://host/me/app  ; note\n",
         "https://host/me/app"},
        {"a quoted value", "[remote \"origin\"]\n\turl = \"https://host/me/app\"\n", "https://host/me/app"},
        {"no origin", "[remote \"upstream\"]\n\turl = https://host/them/app\n", ""},
        {"a url without a value", "[remote \"origin\"]\n\turl\n", ""},
        {"a file git refuses", "[remote \"origin\"]\n\turl = https://host/me/app\n\tx = \"\\q\"\n", ""},
        {"non-ASCII path", "[remote \"origin\"]\n\turl = https://host/me/caf\xC3\xA9\n",
         "https://host/me/caf\xC3\xA9"},
        {"empty file", "", ""},
    };
    for (const ConfigCase& c : cases)
        EXPECT_EQ(repositoryUrlOf(GitConfig(c.config)), c.url) << c.what;
}

// Lines were once read in pieces of 511 bytes, and the piece that held "url = " was taken
// for the whole value.
TEST(RepositoryUrlOf, ReadsWholeLinesSoNoPieceOfACredentialShows)
{
    const std::string origin = "[remote \"origin\"]\n";
    const std::string token(1500, 'S');
    const std::string userName(600, 'u');
    const ConfigCase cases[] = {
        {"a 1.5 KB token", origin + "\turl = https://oauth2:" + token + "@host/o/r.git\n",
         "https://host/o/r.git"},
        {"an indent of 490 blanks", origin + std::string(490, ' ') + "url = https://me:S3CR3T@host/o/r\n",
         "https://host/o/r"},
        {"a user name over 504 bytes", origin + "\turl = https://" + userName + ":S3CR3T@host/o/r\n",
         "https://host/o/r"},
        {"a 600-byte path", origin + "\turl = https://host/" + std::string(600, 'p') + "\n",
         "https://host/" + std::string(600, 'p')},
        {"a value over 511 bytes after the key",
         origin + "\turl = " + std::string(600, ' ') + "https://me:S3CR3T@host/o/r\n", "https://host/o/r"},
    };
    for (const ConfigCase& c : cases)
        EXPECT_EQ(repositoryUrlOf(GitConfig(c.config)), c.url) << c.what;
}

} // namespace
} // namespace quillcast
