#include "output/DisplayTextStream.h"

#include "output/Utf8.h"

namespace dorvane {

DisplayTextStream::DisplayTextStream(std::ostream& target)
    : std::ostream(nullptr), m_buffer(target) {
    rdbuf(&m_buffer);
}

DisplayTextStream::~DisplayTextStream() { m_buffer.passAll(); }

void DisplayTextStream::Buffer::passCompleteLines() {
    // A line feed never stands inside a UTF-8 sequence, so the text up to it decodes alone.
    const auto end = m_pending.rfind('\n');
    if (end == std::string::npos) return;
    m_target << displayText(std::string_view(m_pending).substr(0, end + 1));
    m_pending.erase(0, end + 1);
}

void DisplayTextStream::Buffer::passAll() {
    if (m_pending.empty()) return;
    m_target << displayText(m_pending);
    m_pending.clear();
}

DisplayTextStream::int_type DisplayTextStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    m_pending.push_back(traits_type::to_char_type(c));
    if (traits_type::to_char_type(c) == '\n') passCompleteLines();
    return c;
}

std::streamsize DisplayTextStream::Buffer::xsputn(const char* text, std::streamsize count) {
    const std::string_view written(text, static_cast<std::size_t>(count));
    m_pending.append(written);
    if (written.find('\n') != std::string_view::npos) passCompleteLines();
    return count;
}

int DisplayTextStream::Buffer::sync() {
    passAll();
    m_target.flush();
    return m_target ? 0 : -1;
}

}  // namespace dorvane
