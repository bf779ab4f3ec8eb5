#include "orvaneutils/systemutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "orvaneutils/stringutils.h"
#include "testsupport.h"

namespace {

using orvaneutils::SystemUtils;

bool searched(const std::wstring& folder)
{
    auto paths = SystemUtils::getDllSearchPaths();
    return std::find(paths.begin(), paths.end(), folder) != paths.end();
}

TEST(SystemUtils, DllSearchPathIsTheLibrarysFolderOrTheFolderItself)
{
    std::wstring dir = orvaneutils::toWideString(ombrix_test::scratchDir());
    std::wstring bare = dir.substr(0, dir.size() - 1);

    SystemUtils::addDllSearchPath(dir + L"plugins/libfirst.so");
    EXPECT_TRUE(searched(dir + L"plugins/"));

    // A folder named without its trailing '/' is the folder, not its parent.
    SystemUtils::addDllSearchPath(bare);
    EXPECT_TRUE(searched(dir));
    EXPECT_FALSE(searched(dir.substr(0, dir.rfind(L'/', dir.size() - 2) + 1)));

    // A bare library name adds nothing, nor does a relative folder name that
    // only the current directory would give a meaning; a folder added twice
    // is kept once.
    size_t before = SystemUtils::getDllSearchPaths().size();
    ASSERT_EQ(::chdir(orvaneutils::toString(dir).c_str()), 0);
    ::mkdir("relative", 0700);
    SystemUtils::addDllSearchPath(L"libbare.so");
    SystemUtils::addDllSearchPath(L"relative");
    SystemUtils::addDllSearchPath(dir + L"plugins/libsecond.so");
    EXPECT_EQ(SystemUtils::getDllSearchPaths().size(), before);
}

TEST(SystemUtils, VersionAndRestartRequests)
{
    auto version = SystemUtils::getOrvaneVersion();
    ASSERT_EQ(version.size(), 4u);
    SystemUtils::setOrvaneVersion({9, 8});
    EXPECT_EQ(SystemUtils::getOrvaneVersion(), (std::vector<uint32_t>{9, 8, 0, 0}));
    EXPECT_FALSE(SystemUtils::getOrvaneComment().empty());

    uint32_t restarts = SystemUtils::restartRequestCount();
    SystemUtils::setRestartRecordOnly(true);  // or this test would start itself again at its exit
    SystemUtils::TriggerRestartProcess();
    EXPECT_EQ(SystemUtils::restartRequestCount(), restarts + 1);
}

}  // namespace
