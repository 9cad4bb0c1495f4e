#include "Calendar.hpp"

#include <chrono>

namespace {

class SystemCalendar final : public Calendar {
public:
    std::int64_t unixNanoseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

const Calendar& systemCalendar()
{
    static const SystemCalendar calendar;
    return calendar;
}
