#include "common/Clock.h"

#include <mutex>

namespace quorvel::clock {

namespace {

std::mutex fixedMutex;
QDateTime fixedNow; // invalid: the system clock

} // namespace

QDateTime now()
{
    {
        const std::lock_guard lock(fixedMutex);
        if (fixedNow.isValid())
            return fixedNow;
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setNow(const QDateTime &fixed)
{
    const std::lock_guard lock(fixedMutex);
    fixedNow = fixed;
}

} // namespace quorvel::clock
