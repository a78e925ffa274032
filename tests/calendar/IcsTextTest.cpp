// The reader's one splitting of text into lines against a plain split by std::string::find:
// lines of every length around the 64-byte blocks the line feeds are looked for in, with LF and
// CR LF, folded lines, blank lines, a last line without a line break, and names that end at a
// ':' or a ';' anywhere in a line, or at none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/ics/IcsText.h"

namespace dorvane::ics {
namespace {

// One line as WrittenLines gives it, in a form to compare.
std::string described(const WrittenLine& line) {
    return std::to_string(line.begin) + "-" + std::to_string(line.end) + " #" +
           std::to_string(line.number) + " x" + std::to_string(line.lines) + " len " +
           std::to_string(line.length) + " name " + std::to_string(line.nameEnd) + " colon " +
           std::to_string(line.colon) + " [" + std::string(line.first) + "]";
}

std::vector<std::string> splitByWrittenLines(std::string_view text) {
    std::vector<std::string> found;
    WrittenLines lines(text);
    WrittenLine line;
    while (lines.next(line)) found.push_back(described(line));
    return found;
}

// The same split made plainly: physical lines by find(), then each content line joined with the
// continuation lines after it.
std::vector<std::string> splitPlainly(std::string_view text) {
    struct Physical {
        std::size_t begin, end;
        std::string_view line;
    };
    std::vector<Physical> physical;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t feed = text.find('\n', pos);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        std::string_view line =
            text.substr(pos, (feed == std::string_view::npos ? end : feed) - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        physical.push_back({pos, end, line});
        pos = end;
    }
    auto folds = [](std::string_view line) {
        return !line.empty() && (line[0] == ' ' || line[0] == '\t');
    };
    std::vector<std::string> found;
    for (std::size_t i = 0; i < physical.size();) {
        WrittenLine line;
        line.begin = physical[i].begin;
        line.first = physical[i].line;
        line.number = static_cast<int>(i) + 1;
        line.length = line.first.size();
        line.nameEnd = std::min(line.first.find_first_of(":;"), line.first.size());
        line.colon = std::min(line.first.find(':'), line.first.size());
        std::size_t next = i + 1;
        if (!line.first.empty() && !folds(line.first)) {
            for (; next < physical.size() && folds(physical[next].line); ++next)
                line.length += physical[next].line.size() - 1;
        }
        line.lines = static_cast<int>(next - i);
        line.end = physical[next - 1].end;
        found.push_back(described(line));
        i = next;
    }
    return found;
}

TEST(IcsText, SplitsLinesOfEveryLengthAsAPlainSplitDoes) {
    int texts = 0;
    for (const std::string_view lineBreak : {"\n", "\r\n"}) {
        for (std::size_t step = 1; step <= 7; step += 3) {
            // Lines of lengths 0 to 150 in turn, every fifth folded and every seventh blank, with
            // a ';' and a ':' at places that move from line to line (or none).
            std::string text;
            for (std::size_t length = 0, n = 0; length <= 150; length += step, ++n) {
                text += n % 5 == 4 ? " " : (n % 7 == 6 ? "" : "X");
                if (n % 7 == 6) {
                    text += lineBreak;
                    continue;
                }
                std::string line(length, 'a' + static_cast<char>(n % 26));
                if (n % 3 != 0 && length > 0) line[(n * 7) % length] = ';';
                if (n % 4 != 0 && length > 0) line[(n * 13) % length] = ':';
                text += line + std::string(lineBreak);
            }
            for (const bool cutLast : {false, true}) {
                const std::string_view whole =
                    cutLast ? std::string_view(text).substr(0, text.size() - 2) : text;
                for (std::size_t skip = 0; skip < 70; skip += 13) {
                    const std::string_view part = whole.substr(skip);
                    ++texts;
                    SCOPED_TRACE("step " + std::to_string(step) + ", from byte " +
                                 std::to_string(skip) + (cutLast ? ", last line cut" : ""));
                    EXPECT_EQ(splitByWrittenLines(part), splitPlainly(part));
                }
            }
        }
    }
    EXPECT_TRUE(splitByWrittenLines("").empty());
    EXPECT_GT(texts, 20);
}

TEST(IcsText, UnfoldsAFoldedLine) {
    std::string line;
    appendUnfolded(line, "DESCRIPTION:one\r\n  two\r\n\tthree\n four");
    EXPECT_EQ(line, "DESCRIPTION:one twothreefour");
}

}  // namespace
}  // namespace dorvane::ics
