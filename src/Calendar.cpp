#include "Calendar.hpp"

#include <ctime>

namespace {

// The wall clock read in whole seconds since 1970, never as nanoseconds, whose 64-bit count
// overflows in the year 2262. Truncated: 0.9 seconds before the start still counts as one second.
class SystemCalendar final : public Calendar {
public:
    std::int64_t unixSeconds() const override
    {
        return static_cast<std::int64_t>(std::time(nullptr));
    }
};

}  // namespace

const Calendar& systemCalendar()
{
    static const SystemCalendar calendar;
    return calendar;
}
