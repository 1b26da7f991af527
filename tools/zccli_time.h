// Time arguments and time text of zccli. Times are seconds since
// 1970-01-01 00:00:00 UTC as doubles, as the library takes them.
#pragma once

#include <string>

namespace zccli {

// Parses a time argument:
//   now, today (local midnight), yesterday
//   relative to now: -1h, -30m, -2d, +15s, -1w, -1h30m, now-90s (units s m h d w;
//     a number may have a fraction: -1.5h)
//   local ISO 8601: 2026-12-12, 2026-12-12T10:00, 2026-12-12 10:00:00, ...:05.25
//   with a zone: 2026-12-12T10:00:00Z, ...+02:00, ...-0530
//   seconds since 1970: @1700000000 or @1700000000.5
// `now` is the reference for relative forms and today/yesterday. Returns
// false with a one-line reason in `error` for anything else.
bool parse_time(const std::string& text, double now, double& out, std::string& error);

// A length of time for --interval: 60, 60s, 5m, 1h, 2d, 1h30m (> 0).
bool parse_duration(const std::string& text, double& seconds, std::string& error);

// Local time as "2026-12-12 10:00:00" ('T' instead of the space when
// `iso`), with a fraction of milliseconds when the time has one. "?" for a
// time the C library cannot break down.
std::string format_local(double t, bool iso = false);

// "2026-12-12 09:00:00 .. 10:00:00": the end without its date when it falls
// on the same local day as the start.
std::string format_range(double from, double to);

}  // namespace zccli
