/*
 * Fills and reads one row of the event list, kept as small values plus shared pointers to constant
 * texts. The constructors point every shared field at a common empty object and the setters put
 * one back for a null, so the accessors dereference without a test. A record is filled first and
 * given its display line afterwards, since DRVEventProcessor writes that line from the filled
 * record.
 */
#include "calendar/DRVFinalEvent.h"

#include <utility>

#include "calendar/ZUBDateForms.h"
#include "platform/StyleSettings.h"

namespace dorvane {
namespace {

// The tracking date of a record not yet filled.
const std::shared_ptr<const std::string>& noTrackingDate() {
    // Made once, on first use, and shared from then on, so an unfilled record costs no allocation
    // for it.
    static const auto none = std::make_shared<const std::string>();
    return none;
}

// The texts of a record not yet filled.
const std::shared_ptr<const DRVEntryTexts>& noTexts() {
    static const auto none = std::make_shared<const DRVEntryTexts>();
    return none;
}

// The characters of an empty display line.
const std::shared_ptr<const std::string>& noText() {
    static const auto none = std::make_shared<const std::string>();
    return none;
}

// The attributes of a record without a display line.
const std::shared_ptr<const DeferredTextAttributes>& noAttributes() {
    static const auto none = std::make_shared<const DeferredTextAttributes>(TextAttributes{});
    return none;
}

}  // namespace

DRVFinalEvent::DRVFinalEvent(TimePoint occurrenceDate)
    : DRVFinalEvent(occurrenceDate, ZUBDateForms().fetchWeekdayInteger(occurrenceDate)) {}

// The weekday is narrowed to eight bits, which is enough for its range of 1 to 7.
DRVFinalEvent::DRVFinalEvent(TimePoint occurrenceDate, std::int64_t weekday)
    : m_weekday(static_cast<std::uint8_t>(weekday)),
      m_evDate(occurrenceDate),
      m_texts(noTexts()),
      m_trackingDate(noTrackingDate()),
      m_evDisplayText(noText()),
      m_evDisplayAttributes(noAttributes()) {}

DRVFinalEvent& DRVFinalEvent::generateFinalEventWithDictionary(const DRVFinalEventFields& fields) {
    // Works on a copy, because the overload called here moves the texts out of what it is given.
    return generateFinalEventWithDictionary(DRVFinalEventFields(fields),
                                            ZUBDateForms().sharedTrackingDate(m_evDate));
}

DRVFinalEvent& DRVFinalEvent::generateFinalEventWithDictionary(
    DRVFinalEventFields&& fields, std::shared_ptr<const std::string> trackingDate) {
    m_allDay = fields.allDay ? 1 : 0;
    // Shared texts win: title, location and details in `fields` are then ignored.
    if (fields.texts) {
        m_texts = std::move(fields.texts);
    } else {
        m_texts = std::make_shared<const DRVEntryTexts>(DRVEntryTexts{
            std::move(fields.title), std::move(fields.location), std::move(fields.details)});
    }
    m_hasLocation = fields.hasLocation;
    m_dayOfLongerEvent = fields.dayOfLongerEvent;
    m_calendarIndex = fields.calendarIndex;
    if (m_allDay == 1) {
        // The start and end in `fields` are not read here. The second day of an event that begins
        // on 3 March gets 4 March as its date, start and end alike.
        m_evStart = m_evDate;
        m_evEnd = m_evDate;
    } else {
        m_evStart = fields.start;
        m_evEnd = fields.end;
    }
    if (trackingDate)
        m_trackingDate = std::move(trackingDate);
    else
        m_trackingDate = noTrackingDate();
    return *this;
}

void DRVFinalEvent::assignEventDisplayString(const StyledText& line) {
    // An empty line is handled apart because it may have no first run to take attributes from.
    if (line.empty()) {
        assignEventDisplayLine(noText(), noAttributes());
        return;
    }
    // With a bold run followed by a plain one, the whole text is kept as bold.
    assignEventDisplayLine(line.string(), std::make_shared<const DeferredTextAttributes>(
                                              line.runs().front().attributes));
}

void DRVFinalEvent::assignEventDisplayLine(
    std::string text, std::shared_ptr<const DeferredTextAttributes> attributes) {
    assignEventDisplayLine(
        text.empty() ? noText() : std::make_shared<const std::string>(std::move(text)),
        std::move(attributes));
}

void DRVFinalEvent::assignEventDisplayLine(
    std::shared_ptr<const std::string> text,
    std::shared_ptr<const DeferredTextAttributes> attributes) {
    if (text)
        m_evDisplayText = std::move(text);
    else
        m_evDisplayText = noText();
    if (attributes)
        m_evDisplayAttributes = std::move(attributes);
    else
        m_evDisplayAttributes = noAttributes();
}

StyledText DRVFinalEvent::evDisplayString() const {
    // Builds a new styled text at each call; evDisplayText() reads the characters without that
    // copy.
    return StyledText(*m_evDisplayText, evDisplayAttributes());
}

const TextAttributes& DRVFinalEvent::evDisplayAttributes() const {
    return m_evDisplayAttributes->get();
}

}  // namespace dorvane
