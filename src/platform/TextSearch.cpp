#include "platform/TextSearch.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include "platform/TimeAndLocale.h"

namespace dorvane {

struct TextSearch::Search {
    std::unique_ptr<icu::RuleBasedCollator> collator;
    std::unique_ptr<icu::StringSearch> search;
};

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

TextSearch::TextSearch(std::string_view needle) : m_needle(needle) {
    const std::size_t first = needle.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        m_matchesEverything = true;
        return;
    }
    needle = needle.substr(first, needle.find_last_not_of(" \t\n") - first + 1);
    m_needle = needle;
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's collation tells capitals from small letters at its first level: the root
    // collation stands in for it.
    const std::string localeId = userCollationLocaleId();
    const icu::Locale locale =
        localeId == "en_US_POSIX" ? icu::Locale::getRoot() : icu::Locale(localeId.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !ruleBased) return;
    collator.release();
    auto search = std::make_unique<Search>();
    search->collator.reset(ruleBased);
    search->collator->setStrength(icu::Collator::PRIMARY);
    // Any haystack will do until the first search sets the real one.
    search->search = std::make_unique<icu::StringSearch>(unicode(needle), icu::UnicodeString(u" "),
                                                         search->collator.get(), nullptr, status);
    // A needle of characters the first level ignores (an accent alone) has nothing to look for.
    if (U_FAILURE(status)) return;
    m_search = std::move(search);
}

TextSearch::~TextSearch() = default;

bool TextSearch::foundIn(std::string_view haystack) {
    if (m_matchesEverything) return true;
    if (haystack.empty()) return false;
    if (!m_search) return haystack.find(m_needle) != std::string_view::npos;
    UErrorCode status = U_ZERO_ERROR;
    m_search->search->setText(unicode(haystack), status);
    if (U_FAILURE(status)) return haystack.find(m_needle) != std::string_view::npos;
    const int32_t at = m_search->search->first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

}  // namespace dorvane
