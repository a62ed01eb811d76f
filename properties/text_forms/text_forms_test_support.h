// Test helpers of the text forms: a German numeric locale on the calling thread, and fuzz texts (random
// bytes, and mutations of texts the readers accept) from a fixed seed.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace TextFormsTesting {

/// Puts de_DE.UTF-8's LC_NUMERIC in force for the C library on this thread while it lives: printf writes
/// "1,5" and strtod stops at ".". The readers and writers must not notice.
class GermanNumericLocale {
public:
    GermanNumericLocale() {
        german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
        if (german == locale_t{}) {
            ADD_FAILURE() << "de_DE.UTF-8 is missing: run scripts/install-deps.sh";
            return;
        }
        previous = uselocale(german);
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        EXPECT_STREQ(printed, "1,5");
    }
    ~GermanNumericLocale() {
        if (german == locale_t{}) return;
        uselocale(previous);
        freelocale(german);
    }
    GermanNumericLocale(const GermanNumericLocale&) = delete;
    GermanNumericLocale& operator=(const GermanNumericLocale&) = delete;

private:
    locale_t german{};
    locale_t previous{};
};

/// `count` texts: a third random bytes (biased towards the characters the forms use), the rest the seeds
/// with bytes replaced, inserted, deleted or duplicated. Deterministic for a seed.
inline std::vector<std::string> FuzzTexts(std::initializer_list<const char*> seeds, std::size_t count,
                                          uint32_t seed = 20261215u) {
    static constexpr char kAlphabet[] = "0123456789.,-+eEx#()[]%@: \t\"ptxfnaiugrsbldocmyFfA";
    std::mt19937 random(seed);
    const std::vector<std::string> corpus(seeds.begin(), seeds.end());
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto randomByte = [&]() -> char {
        if (pick(4) == 0) return static_cast<char>(pick(256));
        return kAlphabet[pick(sizeof kAlphabet - 1)];
    };
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        if (corpus.empty() || i % 3 == 0) {
            const std::size_t length = pick(40);
            for (std::size_t j = 0; j < length; ++j)
                text += randomByte();
        } else {
            text = corpus[pick(corpus.size())];
            const std::size_t edits = 1 + pick(4);
            for (std::size_t e = 0; e < edits; ++e) {
                const std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
                switch (pick(4)) {
                    case 0:
                        if (at < text.size()) text[at] = randomByte();
                        break;
                    case 1:
                        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), randomByte());
                        break;
                    case 2:
                        if (at < text.size()) text.erase(at, 1);
                        break;
                    default:
                        text.insert(at, text.substr(at, pick(8)));
                        break;
                }
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace TextFormsTesting
