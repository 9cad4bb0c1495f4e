#include "Calendar.hpp"

#include "scenes/SceneMath.hpp"

namespace {

class SystemCalendar final : public Calendar {
public:
    std::int64_t unixSeconds() const override { return wallClockSeconds(); }
};

}  // namespace

const Calendar& systemCalendar()
{
    static const SystemCalendar calendar;
    return calendar;
}
