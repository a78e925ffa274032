#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dorvane {

// Finds a text inside others as a reader of the user's language would: the comparison ignores
// case and accents and follows the locale's collation at its first level, so "cafe" is found in
// "Café" and "strasse" in "Straße". The collation locale comes from LC_ALL, else LC_COLLATE, else
// LANG. For one thread at a time.
class TextSearch {
public:
    // A search for `needle` (UTF-8); one that is empty or only spaces is found in every text.
    explicit TextSearch(std::string_view needle);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Whether the needle is found in `haystack` (UTF-8).
    bool foundIn(std::string_view haystack);
    // Whether every text holds the needle.
    bool matchesEverything() const { return m_matchesEverything; }

private:
    struct Search;
    std::unique_ptr<Search> m_search;
    bool m_matchesEverything = false;
    // The needle as written, for the plain comparison used when the locale's collation cannot
    // be had.
    std::string m_needle;
};

}  // namespace dorvane
