#include "stats/engine/CercaEsatta.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

using stats::MaschereNumeri;

// Each thread keeps its own tables for the search, made at its first search and freed at its
// end: threads made and ended in turn, each with a share of the windows, answer as this one.
TEST(CercaEsattaThreads, ThreadsThatComeAndGoAnswerAsThisOne) {
    std::mt19937 gen(20270105);
    std::vector<MaschereNumeri> finestre(160);
    for (MaschereNumeri& m : finestre) {
        m = {};
        for (int p = 0; p < 18; ++p)
            for (int usciti = 0; usciti < 5;) {
                const int n = 1 + static_cast<int>(gen() % 90);
                if (!(m[n] >> p & 1u)) {
                    m[n] |= 1u << p;
                    ++usciti;
                }
            }
    }
    const auto k = [](std::size_t i) { return 3 + static_cast<int>(i % 8); };
    std::vector<std::vector<int>> attese;
    for (std::size_t i = 0; i < finestre.size(); ++i)
        attese.push_back(stats::CercaEsatta(finestre[i], 18, k(i))->numeri);

    constexpr int kThread = 8;
    for (int giro = 0; giro < 6; ++giro) {
        std::vector<std::vector<int>> avute(finestre.size());
        std::vector<std::thread> squadra;
        for (int t = 0; t < kThread; ++t)
            squadra.emplace_back([&, t] {
                for (std::size_t i = t; i < finestre.size(); i += kThread)
                    avute[i] = stats::CercaEsatta(finestre[i], 18, k(i))->numeri;
            });
        for (std::thread& t : squadra)
            t.join();
        for (std::size_t i = 0; i < finestre.size(); ++i)
            ASSERT_EQ(avute[i], attese[i]) << "round " << giro << " window " << i;
    }
}

} // namespace
