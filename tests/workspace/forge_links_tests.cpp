/*
 * Tests two text functions on the address of a repository: one splits it into owner and name, the
 * other builds the web address of a file on a given branch. The first takes any https host, while
 * the second answers only for the hosts whose page layout it knows. Neither reports errors: an
 * address that doesn't fit gives an empty name or an empty link, and callers have to check for
 * that. The cases are tables of input and exact result, so a new host or rule is a new row.
 */
#include "workspace/forge_links.h"

#include <gtest/gtest.h>

#include <string>

namespace quillcast {
namespace {

struct NameCase {
    const char* url;
    RepositoryName name;
};

TEST(RepositoryNameOf, SplitsTheAddressIntoOwnerAndName)
{
    // The last part is the name and everything before it the owner, however deep: a/b/c/d.git
    // gives a/b/c and d. Markers such as _git, and v3 on the ssh host, are dropped from the owner.
    // One lower-case .git is removed, so my.git.git keeps its first and x.GIT stays whole. Percent
    // escapes are decoded, and the port plays no part.
    const NameCase cases[] = {
        {"https://github.com/team/engine", {"team", "engine"}},
        {"https://github.com/team/engine.git", {"team", "engine"}},
        {"https://github.com/team/engine/", {"team", "engine"}},
        {"https://github.com/team/engine.git/", {"team", "engine"}},
        {"HTTPS://GitHub.com/team/engine", {"team", "engine"}},
        {"https://gitlab.com/a/b/c", {"a/b", "c"}},
        {"https://gitlab.com/a/b/c/d.git", {"a/b/c", "d"}},
        {"https://dev.azure.com/org/project/_git/repo", {"org/project", "repo"}},
        {"https://dev.azure.com/org/_git/repo", {"org", "repo"}},
        {"https://dev.azure.com/org/My%20Project/_git/repo", {"org/My Project", "repo"}},
        {"https://ssh.dev.azure.com/v3/org/project/repo", {"org/project", "repo"}},
        {"https://tfs.corp/tfs/Collection/project/_git/repo", {"tfs/Collection/project", "repo"}},
        {"https://git.corp:8443/me/app", {"me", "app"}},
        {"https://host/me/caf\xC3\xA9", {"me", "caf\xC3\xA9"}},
        {"https://host/me/caf%C3%A9", {"me", "caf\xC3\xA9"}},
        {"https://host/me/my.git.git", {"me", "my.git"}},
        {"https://host/me/x.GIT", {"me", "x.GIT"}},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(repositoryNameOf(c.url), c.name) << c.url;
}

TEST(RepositoryNameOf, NamesNothingWhereTheAddressHoldsNoOwnerAndName)
{
    // An escaped slash or backslash is refused because, once decoded, it could not be told from a
    // separator. Escapes that give a control character, ill-formed UTF-8 or no number at all are
    // refused as well, as are empty and dot parts, queries and fragments. team/.git fails because
    // nothing is left once the suffix is gone. Schemes other than https name nothing.
    const char* urls[] = {
        "",
        "https://github.com",
        "https://github.com/",
        "https:///team/engine",
        "https://github.com/engine",
        "https://github.com/.git",
        "https://github.com/team/.git",
        "https://github.com//engine",
        "https://github.com/team//engine",
        "https://github.com/team/../engine",
        "https://github.com/./engine",
        "https://github.com/team/engine?tab=readme",
        "https://github.com/team/engine#readme",
        "https://host/a%2Fb/c",
        "https://host/a/b%2f",
        "https://host/a/b%5Cc",
        "https://host/a/b%0Ac",
        "https://host/a/b%C3",
        "https://host/a/b%zz",
        "https://host/a/b c",
        "https://host/a/\xC3",
        "http://github.com/team/engine",
        "ssh://github.com/team/engine.git",
        "git://github.com/team/engine.git",
        "file:///srv/git/engine.git",
        "C:\\repos\\engine",
        "/srv/git/team/engine.git",
    };
    // Compared with a wholly empty value, so an owner without a name, or the reverse, fails too.
    for (const char* url : urls)
        EXPECT_EQ(repositoryNameOf(url), RepositoryName{}) << url;
}

// Shared by all the link tables below; an empty link means that none is given.
struct LinkCase {
    const char* url;
    const char* branch;
    const char* path;
    const char* link;
};

TEST(ForgeFileUrl, LinksTheFilesPageOnEachKnownForge)
{
    // Each forge puts the branch in its own place: after blob, after -/blob, after src or after
    // src/branch, and on Azure in the query with GB before it. Slashes in a branch stay as they
    // are. The host comes out in lower case, and .git and a closing slash are dropped. The ssh
    // address is rewritten to the web host with _git before the repository, and My%20Project is
    // not escaped a second time.
    const LinkCase cases[] = {
        {"https://github.com/team/engine", "main", "src/app.cpp",
         "https://github.com/team/engine/blob/main/src/app.cpp"},
        {"https://github.com/team/engine.git", "feature/login", "README.md",
         "https://github.com/team/engine/blob/feature/login/README.md"},
        {"https://GITHUB.COM/team/engine/", "main", "a.txt",
         "https://github.com/team/engine/blob/main/a.txt"},
        {"https://gitlab.com/a/b/c", "main", "docs/x.md", "https://gitlab.com/a/b/c/-/blob/main/docs/x.md"},
        {"https://gitlab.com/a/c.git", "dev", "x", "https://gitlab.com/a/c/-/blob/dev/x"},
        {"https://bitbucket.org/team/engine", "main", "src/app.cpp",
         "https://bitbucket.org/team/engine/src/main/src/app.cpp"},
        {"https://codeberg.org/team/engine", "main", "src/app.cpp",
         "https://codeberg.org/team/engine/src/branch/main/src/app.cpp"},
        {"https://dev.azure.com/org/project/_git/repo", "main", "src/app.cpp",
         "https://dev.azure.com/org/project/_git/repo?path=/src/app.cpp&version=GBmain"},
        {"https://dev.azure.com/org/project/_git/repo", "feature/x", "a.cpp",
         "https://dev.azure.com/org/project/_git/repo?path=/a.cpp&version=GBfeature/x"},
        {"https://dev.azure.com/org/_git/repo", "main", "a.cpp",
         "https://dev.azure.com/org/_git/repo?path=/a.cpp&version=GBmain"},
        {"https://dev.azure.com/org/My%20Project/_git/repo", "main", "a.cpp",
         "https://dev.azure.com/org/My%20Project/_git/repo?path=/a.cpp&version=GBmain"},
        {"https://ssh.dev.azure.com/v3/org/project/repo", "main", "a.cpp",
         "https://dev.azure.com/org/project/_git/repo?path=/a.cpp&version=GBmain"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(forgeFileUrl(c.url, c.branch, c.path), c.link) << c.url << " " << c.branch << " " << c.path;
}

// What a URI or a query gives a meaning to ("#", "?", "&", "+", "%", blanks) must reach the
// forge as the file's own name.
TEST(ForgeFileUrl, EscapesTheBranchAndThePath)
{
    // The branch and path are raw names, so a percent sign in them is escaped like any other
    // character: 100%25 becomes 100%2525 and opens the file really called that. Slashes stay, as
    // they separate folders. In the Azure case, an unescaped "&" would end the path and add a
    // second version to the query.
    const LinkCase cases[] = {
        {"https://github.com/o/r", "main", "my docs/a#1?.md",
         "https://github.com/o/r/blob/main/my%20docs/a%231%3F.md"},
        {"https://github.com/o/r", "main", "100%25 & more+x=y.txt",
         "https://github.com/o/r/blob/main/100%2525%20%26%20more%2Bx%3Dy.txt"},
        {"https://github.com/o/r", "main", "caf\xC3\xA9/\xE6\x97\xA5.txt",
         "https://github.com/o/r/blob/main/caf%C3%A9/%E6%97%A5.txt"},
        {"https://github.com/o/r", "fix#12+a", "a.c", "https://github.com/o/r/blob/fix%2312%2Ba/a.c"},
        {"https://github.com/o/r", "caf\xC3\xA9", "a.c", "https://github.com/o/r/blob/caf%C3%A9/a.c"},
        {"https://gitlab.com/o/r", "main", "a b.c", "https://gitlab.com/o/r/-/blob/main/a%20b.c"},
        {"https://dev.azure.com/org/p/_git/r", "fix&x=1", "a&version=GBother.c",
         "https://dev.azure.com/org/p/_git/r?path=/a%26version%3DGBother.c&version=GBfix%26x%3D1"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(forgeFileUrl(c.url, c.branch, c.path), c.link) << c.path;
}

TEST(ForgeFileUrl, GivesNoLinkWhereTheFormIsNotKnown)
{
    // The host has to be equal as a whole, without port or user name; a known name at its start or
    // in the path is not enough. Self-hosted servers get no link, as their address doesn't tell
    // the layout. Only gitlab.com takes nested groups, so team/sub/engine fails on the others.
    // Azure needs the _git part and at most one project before it, and its ssh host needs v3.
    const LinkCase cases[] = {
        {"https://git.corp/team/engine", "main", "a.c", ""},
        {"https://gitlab.corp/team/engine", "main", "a.c", ""},
        {"https://gitea.corp/team/engine", "main", "a.c", ""},
        {"https://github.com.evil.example/team/engine", "main", "a.c", ""},
        {"https://evil.example/github.com/engine", "main", "a.c", ""},
        {"https://github.com:8443/team/engine", "main", "a.c", ""},
        {"https://me@github.com/team/engine", "main", "a.c", ""},
        {"http://github.com/team/engine", "main", "a.c", ""},
        {"ssh://github.com/team/engine", "main", "a.c", ""},
        {"https://github.com/team/sub/engine", "main", "a.c", ""},
        {"https://bitbucket.org/team/sub/engine", "main", "a.c", ""},
        {"https://codeberg.org/team/sub/engine", "main", "a.c", ""},
        {"https://github.com/team/_git/engine", "main", "a.c", ""},
        {"https://github.com/engine", "main", "a.c", ""},
        {"https://github.com/team/engine?x=1", "main", "a.c", ""},
        {"https://dev.azure.com/org/project/repo", "main", "a.c", ""},
        {"https://dev.azure.com/org/a/b/_git/repo", "main", "a.c", ""},
        {"https://tfs.corp/tfs/Collection/project/_git/repo", "main", "a.c", ""},
        {"https://ssh.dev.azure.com/org/project/repo", "main", "a.c", ""},
        {"https://host/me/caf\xC3\xA9", "main", "a.c", ""},
        {"", "main", "a.c", ""},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(forgeFileUrl(c.url, c.branch, c.path), c.link) << c.url;
}

TEST(ForgeFileUrl, GivesNoLinkForABranchOrPathThatNamesNoFile)
{
    // Branches that Git itself would not accept, such as a b, a?b or one with "..", give no link,
    // though "#" and "+" were fine above. A path has to be relative, with forward slashes and
    // without empty or dot parts: a slash at either end makes an empty part. Ill-formed UTF-8 is
    // refused in both.
    const LinkCase cases[] = {
        {"https://github.com/o/r", "", "a.c", ""},
        {"https://github.com/o/r", "../../x", "a.c", ""},
        {"https://github.com/o/r", "a/../b", "a.c", ""},
        {"https://github.com/o/r", "-x", "a.c", ""},
        {"https://github.com/o/r", "a b", "a.c", ""},
        {"https://github.com/o/r", "a?b", "a.c", ""},
        {"https://github.com/o/r", "\xC3", "a.c", ""},
        {"https://github.com/o/r", "main", "", ""},
        {"https://github.com/o/r", "main", "/a.c", ""},
        {"https://github.com/o/r", "main", "a.c/", ""},
        {"https://github.com/o/r", "main", "a//b.c", ""},
        {"https://github.com/o/r", "main", "../a.c", ""},
        {"https://github.com/o/r", "main", "src/./a.c", ""},
        {"https://github.com/o/r", "main", "src\\a.c", ""},
        {"https://github.com/o/r", "main", "a\xC3.c", ""},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(forgeFileUrl(c.url, c.branch, c.path), c.link) << c.branch << " " << c.path;
}

TEST(ForgeFileUrl, GivesNoLinkOverTheLengthDiscordTakes)
{
    const std::string start = "https://github.com/o/r/blob/main/";
    // The start is 33 characters long, which leaves 223 for the path. A link of exactly 256 is
    // given and one of 257 is not.
    const std::string longest(256 - start.size(), 'a');
    EXPECT_EQ(forgeFileUrl("https://github.com/o/r", "main", longest), start + longest);
    EXPECT_EQ(forgeFileUrl("https://github.com/o/r", "main", longest + "a"), "");
    // Escapes count as they are sent.
    const std::string escaped = longest.substr(2) + " ";
    // 221 letters and a blank would make 255 characters as typed, but the blank is sent as %20,
    // which makes 33 + 221 + 3 = 257.
    EXPECT_EQ(forgeFileUrl("https://github.com/o/r", "main", escaped), "");
}

} // namespace
} // namespace quillcast
