#pragma once

#include "framework/core/testing/TemporaryFolder.h"

#include <time.h>

namespace qxtesting {

// Runs a test in the time zone `zone` (a zone file's name such as
// "Europe/Berlin", or a POSIX zone text such as "UTC0", which needs no zone
// files) and puts the previous one back. The C library reads the zone anew
// both times: the conversions that follow use it. Not for tests that run
// threads reading the environment meanwhile.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_zone("TZ", zone) { ::tzset(); }

private:
    // Members end in reverse order: the old zone is back before it is read.
    struct ReadTheZoneAtTheEnd {
        ~ReadTheZoneAtTheEnd() { ::tzset(); }
    } m_readAtTheEnd;
    ScopedEnvironment m_zone;
};

} // namespace qxtesting
