// The loaded-object table behind caller identification: every key finds the
// ID it was first given, also while the table grows under readers.
#include "impl/container/moduleidtable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace {

using containerdetail::ModuleIdTable;

const void* keyOf(size_t i) { return reinterpret_cast<const void*>(0x7f0000000000ull + i * 0x1000ull); }

TEST(ModuleIdTable, EveryKeyFindsItsFirstIdAndUnknownKeysFindNone)
{
    ModuleIdTable table;
    EXPECT_EQ(table.find(keyOf(1)), -1);
    EXPECT_EQ(table.find(nullptr), -1);
    for (size_t i = 0; i < 1000; ++i) table.insert(keyOf(i), static_cast<int32_t>(i % 300));
    table.insert(keyOf(7), 99);  // a second entry of one library keeps the first ID
    for (size_t i = 0; i < 1000; ++i) EXPECT_EQ(table.find(keyOf(i)), static_cast<int32_t>(i % 300)) << i;
    EXPECT_EQ(table.find(keyOf(1000)), -1);
}

TEST(ModuleIdTable, ReadersFindWhatWasPublishedWhileTheTableGrows)
{
    ModuleIdTable table;
    const size_t count = static_cast<size_t>(ombrix_test::scaledRepeats(20000, 4000));
    std::atomic<size_t> published{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (published.load() < count) {
                size_t known = published.load();
                for (size_t i = known > 64 ? known - 64 : 0; i < known; ++i)
                    if (table.find(keyOf(i)) != static_cast<int32_t>(i)) ++wrong;
            }
        });
    }
    for (size_t i = 0; i < count; ++i) {
        table.insert(keyOf(i), static_cast<int32_t>(i));
        published.store(i + 1);
    }
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
