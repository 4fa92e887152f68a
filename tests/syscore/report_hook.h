// A library error hook for tests: keeps every formatted report in order.
#pragma once

#include "../support/report_hook.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace syscoretest {

using testsupport::gReports;
inline constexpr auto CollectReports = testsupport::RecordReport;

}  // namespace syscoretest
