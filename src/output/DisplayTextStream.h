#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace dorvane {

// An output stream that hands what is written to it on to `target` as displayText() makes it:
// whatever a command prints, a calendar's or a server's text included, reaches the terminal or
// the file without a control character a terminal would act on (an escape sequence, a bell, a
// C1 control) and as UTF-8. Complete lines are passed on as soon as they are written, the rest
// on flush() and at the end.
class DisplayTextStream : public std::ostream {
public:
    explicit DisplayTextStream(std::ostream& target);
    ~DisplayTextStream() override;
    DisplayTextStream(const DisplayTextStream&) = delete;
    DisplayTextStream& operator=(const DisplayTextStream&) = delete;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::ostream& target) : m_target(target) {}
        // Passes on everything held back, a cut-off line too.
        void passAll();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        void passCompleteLines();

        std::ostream& m_target;
        std::string m_pending;
    };

    Buffer m_buffer;
};

}  // namespace dorvane
