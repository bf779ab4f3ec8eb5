/*
 * Checks path normalisation, directory listing and the choice of the user's private temp folder
 * against real files. Each test works in a scratch directory, whose name ends in '/', so names are
 * simply appended to it. The PrivateFolder tests steer getUserTempDirectory through three
 * environment variables and then look at the returned path, the folder's mode and the log.
 * Environment and current directory belong to the whole process, so those tests clear the
 * variables first.
 */
#include "orvaneutils/fileutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

using orvaneutils::FileUtils;
using orvaneutils::toString;
using orvaneutils::toWideString;

TEST(FileUtils, AbsolutePathIsNormalised)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
        const wchar_t* expected;
    };
    // Both separators are accepted and doubled ones collapse, while a trailing '/' is kept. For
    // ../x.xml in /base/dir/ the joined path is /base/dir/../x.xml, and the .. removes dir, giving
    // /base/x.xml. A .. at the root stays at the root, and an absolute path ignores the base.
    const Case cases[] = {
        {L"a/b.xml", L"/base", L"/base/a/b.xml"},
        {L"a/b.xml", L"/base/", L"/base/a/b.xml"},
        {L"../x.xml", L"/base/dir/", L"/base/x.xml"},
        {L"./a/./b/", L"/base", L"/base/a/b/"},
        {L"a//b", L"/base", L"/base/a/b"},
        {L"a\\b\\c.so", L"/base", L"/base/a/b/c.so"},
        {L"/abs/../y", L"/ignored", L"/y"},
        {L"../../../..", L"/a/b", L"/"},
        {L"/..", L"/base", L"/"},
        {L"", L"/base/", L"/base/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUtils::getAbsolutePath(c.path, c.base), c.expected) << toString(c.path) << " in "
                                                                          << toString(c.base);

    // Without a base: the executable's folder, never the current directory.
    std::wstring exeDir = FileUtils::getExecutableDirectory();
    ASSERT_EQ(exeDir.back(), L'/');
    std::string scratch = ombrix_test::scratchDir();
    // Moves the current directory to the scratch folder, so that a result built on it would differ
    // from the expected one.
    ASSERT_EQ(::chdir(scratch.c_str()), 0);
    EXPECT_EQ(FileUtils::getAbsolutePath(L"x/y.xml"), exeDir + L"x/y.xml");
}

TEST(FileUtils, FilesFromDirectoryAreRegularFilesSortedByName)
{
    namespace fs = std::filesystem;
    std::string dir = ombrix_test::scratchDir();
    // a.XML must be listed, as the extension is compared without case. c.txt has another
    // extension, and xml lacks the dot.
    for (const char* name : {"b.xml", "a.XML", "c.txt", "ä.xml", "B.xml", ".hidden.xml", "xml"})
        ombrix_test::writeFile(dir + name, "<x/>");
    // From here on the names end in .xml but are a folder, a pipe, a link to a device and a link
    // to nothing, so only the file type can keep them out.
    fs::create_directory(dir + "folder.xml");
    ASSERT_EQ(::mkfifo((dir + "pipe.xml").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir + "device.xml");
    fs::create_symlink(dir + "missing", dir + "dangling.xml");

    const std::wstring wdir = toWideString(dir);
    const std::vector<std::wstring> expected{L"kept",           wdir + L".hidden.xml", wdir + L"B.xml",
                                             wdir + L"a.XML", wdir + L"b.xml",       wdir + L"\u00E4.xml"};
    std::wstring bare = wdir.substr(0, wdir.size() - 1);
    // The folder may be given with or without its final '/', or with a * after either separator;
    // all four must list the same files.
    for (const std::wstring& pattern : {wdir, bare, wdir + L"*", bare + L"\\*"}) {
        std::vector<std::wstring> out{L"kept"};
        FileUtils::getFilesFromDirectory(pattern, L".xml", out);
        EXPECT_EQ(out, expected) << toString(pattern);
    }

    std::vector<std::wstring> none;
    // A missing folder and an empty name add nothing and do not throw.
    FileUtils::getFilesFromDirectory(wdir + L"absent/", L".xml", none);
    FileUtils::getFilesFromDirectory(L"", L".xml", none);
    EXPECT_TRUE(none.empty());
}

// A folder or file name need not be UTF-8: what the listing hands out opens
// the same file.
TEST(FileUtils, NamesThatAreNoUtf8KeepTheirBytes)
{
    // \xE9 with no continuation byte after it is not valid UTF-8, nor are \xFF and \xFE in the
    // file name below.
    std::string dir = ombrix_test::scratchDir() + "caf\xE9/";
    ombrix_test::writeFile(dir + "\xFF\xFE.xml", "<x/>");
    ombrix_test::writeFile(dir + "ok.xml", "<x/>");
    std::vector<std::wstring> out;
    FileUtils::getFilesFromDirectory(orvaneutils::toWidePath(dir) + L"*", L".xml", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(orvaneutils::toNarrowPath(out[0]), dir + "ok.xml");
    EXPECT_EQ(orvaneutils::toNarrowPath(out[1]), dir + "\xFF\xFE.xml");
    // The canonical path must come back unchanged too, so the escaped bytes have to survive the
    // way to the file system and back.
    EXPECT_EQ(FileUtils::getCanonicalPath(out[1]), out[1]);
    EXPECT_EQ(FileUtils::getDirectory(out[1]), orvaneutils::toWidePath(dir));
}

// Starts every test with none of the three settings present, so the environment of the person
// running the tests cannot decide the result.
class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("ORVANE_TEMP_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("HOME");
        m_scratch = ombrix_test::scratchDir();
    }
    static mode_t modeOf(const std::string& path)
    {
        // lstat looks at a link itself and not at its target. The zeroed struct gives mode 0 if
        // the call fails, and 07777 drops the file type bits.
        struct stat st{};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    std::string m_scratch;
};

TEST_F(PrivateFolder, EachSettingIsUsedInTurnAndCreatedPrivate)
{
    ::setenv("HOME", (m_scratch + "home").c_str(), 1);
    ::mkdir((m_scratch + "home").c_str(), 0755);
    // The three settings are added from the weakest to the strongest and the earlier ones stay
    // set, so each new result shows which one wins. Here .cache does not exist yet and has to be
    // created on the way.
    EXPECT_EQ(FileUtils::getUserTempDirectory(), toWideString(m_scratch + "home/.cache/orvane/"));
    EXPECT_EQ(modeOf(m_scratch + "home/.cache/orvane"), 0700u);

    ::setenv("XDG_RUNTIME_DIR", (m_scratch + "run").c_str(), 1);
    ::mkdir((m_scratch + "run").c_str(), 0700);
    EXPECT_EQ(FileUtils::getUserTempDirectory(), toWideString(m_scratch + "run/orvane/"));
    EXPECT_EQ(modeOf(m_scratch + "run/orvane"), 0700u);

    ::setenv("ORVANE_TEMP_DIR", (m_scratch + "own//").c_str(), 1);
    // With the umask at 0 nothing is masked off a new folder's mode, so 0700 has to come from the
    // code under test.
    mode_t old = ::umask(0);
    std::wstring folder = FileUtils::getUserTempDirectory();
    ::umask(old);
    // The doubled '/' of the setting is reduced to one.
    EXPECT_EQ(folder, toWideString(m_scratch + "own/"));
    EXPECT_EQ(modeOf(m_scratch + "own"), 0700u);
    // A second call finds it and hands out the same path.
    EXPECT_EQ(FileUtils::getUserTempDirectory(), folder);
}

TEST_F(PrivateFolder, AFolderOfAnotherUserIsRefused)
{
    // Only root may chown a folder to another user, so the test stops here for anyone else.
    ASSERT_EQ(::geteuid(), 0u) << "needs root to give a folder away";
    std::string theirs = m_scratch + "theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    ::setenv("ORVANE_TEMP_DIR", theirs.c_str(), 1);

    qel::LogCapture log;
    EXPECT_EQ(FileUtils::getUserTempDirectory(), L"");
    EXPECT_TRUE(log.contains("orvaneutils-FileUtils", 2, "belongs to another user; refusing it"));
}

TEST_F(PrivateFolder, ALinkOrAFileIsRefused)
{
    // The target is an own folder with mode 0700 and would be accepted by itself; only the link in
    // front of it is the reason to refuse.
    std::string target = m_scratch + "target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    std::filesystem::create_symlink(target, m_scratch + "link");
    ombrix_test::writeFile(m_scratch + "file", "x");
    qel::LogCapture log;
    for (const char* name : {"link", "file"}) {
        ::setenv("ORVANE_TEMP_DIR", (m_scratch + name).c_str(), 1);
        EXPECT_EQ(FileUtils::getUserTempDirectory(), L"") << name;
    }
    EXPECT_EQ(log.count("orvaneutils-FileUtils", 2, "is not a folder"), 2u);
}

TEST_F(PrivateFolder, AnOwnFolderOpenToOthersIsClosed)
{
    std::string open = m_scratch + "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // A separate chmod is needed because the umask would take bits away from a mode passed to
    // mkdir.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ::setenv("ORVANE_TEMP_DIR", open.c_str(), 1);
    // Unlike a folder of another user, an own folder is not refused: its mode is narrowed and the
    // path handed out.
    EXPECT_EQ(FileUtils::getUserTempDirectory(), toWideString(open + "/"));
    EXPECT_EQ(modeOf(open), 0700u);
}

// A relative setting would make a folder of the current directory private
// (ORVANE_TEMP_DIR=. closed the current folder to 0700): it is refused, and
// the next setting is used.
TEST_F(PrivateFolder, ARelativeSettingIsRefusedAndTheNextOneUsed)
{
    std::string cwd = m_scratch + "cwd/";
    ASSERT_EQ(::mkdir(cwd.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((cwd + "rel").c_str(), 0755), 0);
    // Makes . and rel name existing folders of this user, so being relative is the only ground for
    // refusal.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    ::setenv("HOME", (m_scratch + "home").c_str(), 1);
    ::mkdir((m_scratch + "home").c_str(), 0700);
    struct Case {
        std::string tempDir;
        std::string runtimeDir;  // "" leaves it unset
        std::string expected;
        // Number of settings passed over as relative. In the last case both ORVANE_TEMP_DIR and
        // XDG_RUNTIME_DIR are, which leaves HOME.
        size_t refusals;
    };
    // The order matters: XDG_RUNTIME_DIR is not unset between cases, so the case that needs it
    // absent comes first.
    const Case cases[] = {
        {".", "", m_scratch + "home/.cache/orvane/", 1},
        {"rel", m_scratch + "run", m_scratch + "run/orvane/", 1},
        {"rel", "run", m_scratch + "home/.cache/orvane/", 2},
    };
    ::mkdir((m_scratch + "run").c_str(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempDir);
        ::setenv("ORVANE_TEMP_DIR", c.tempDir.c_str(), 1);
        if (!c.runtimeDir.empty()) ::setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
        // A new capture for each case, so that the count covers that case alone.
        qel::LogCapture log;
        EXPECT_EQ(FileUtils::getUserTempDirectory(), toWideString(c.expected));
        EXPECT_EQ(log.count("orvaneutils-FileUtils", 2, "is not an absolute path"), c.refusals);
        EXPECT_TRUE(log.contains("orvaneutils-FileUtils", 2,
                                 "ORVANE_TEMP_DIR is not an absolute path (\"" + c.tempDir + "\")"));
    }
    EXPECT_EQ(modeOf(cwd), 0755u) << "the current folder was made private";
    EXPECT_EQ(modeOf(cwd + "rel"), 0755u);
}

TEST_F(PrivateFolder, NoSettingAtAllIsRefused)
{
    qel::LogCapture log;
    // SetUp has removed all three variables, and there is no fallback such as a shared temp
    // folder: the result is empty.
    EXPECT_EQ(FileUtils::getUserTempDirectory(), L"");
    EXPECT_TRUE(log.contains("orvaneutils-FileUtils", 2, "none of ORVANE_TEMP_DIR, XDG_RUNTIME_DIR and HOME is set"));
}

}  // namespace
