#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ahead/seqlock.h"

namespace {

// The words a write with mark n leaves: each one differs, so a reading torn between two
// writes shows.
SeqLock<std::uint64_t, 6>::Words WordsOf(std::uint64_t n)
{
    SeqLock<std::uint64_t, 6>::Words words;
    for (int w = 0; w < 6; ++w)
        words[w] = std::uint32_t(n * 2654435761u + std::uint64_t(w) * 40503u);
    return words;
}

}  // namespace

// A reader that takes the words as those of a mark gets exactly what the writer wrote
// with that mark, while the writer goes on writing; and it gets them once they are there.
TEST(SeqLock, ReadersNeverTakeWordsOfAnotherWrite)
{
    constexpr std::uint64_t kWrites = 100000;
    SeqLock<std::uint64_t, 6> lock(0);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<long> taken{0}, wrong{0};
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::uint64_t mark = lock.Current();
                SeqLock<std::uint64_t, 6>::Words words;
                if (mark % 2 == 0 && mark > 0 && lock.Read(mark, words)) {
                    ++taken;
                    if (words != WordsOf(mark / 2))
                        ++wrong;
                }
            }
        });
    }
    for (std::uint64_t n = 1; n <= kWrites; ++n) {
        lock.Open(2 * n - 1);   // odd: writing
        lock.Publish(WordsOf(n), 2 * n);
    }
    SeqLock<std::uint64_t, 6>::Words last;
    EXPECT_TRUE(lock.Read(2 * kWrites, last));
    EXPECT_EQ(last, WordsOf(kWrites));
    EXPECT_FALSE(lock.Read(2 * kWrites - 2, last));   // an earlier mark is gone
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << taken.load() << " taken";
}

// Writers that compete for the lock (TryOpen): one writes, the others find it taken.
TEST(SeqLock, OneOfCompetingWritersOpensIt)
{
    SeqLock<std::uint32_t, 2> lock(7);
    std::uint32_t found = 7;
    EXPECT_TRUE(lock.TryOpen(found, 1));
    found = 7;
    EXPECT_FALSE(lock.TryOpen(found, 1));
    EXPECT_EQ(found, 1u);
    SeqLock<std::uint32_t, 2>::Words words;
    EXPECT_FALSE(lock.Read(7, words));
    lock.Publish({11, 12}, 9);
    ASSERT_TRUE(lock.Read(9, words));
    EXPECT_EQ(words, (SeqLock<std::uint32_t, 2>::Words{11, 12}));
    lock.Close(5);
    EXPECT_FALSE(lock.Read(9, words));
}
