// Time arguments: relative forms, local ISO 8601 dates and times, zones,
// seconds since 1970. A small scanner rather than strptime, so that every
// form is checked to its last character and its fields to their ranges.
#include "zccli_time.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <strings.h>

namespace zccli {

namespace {

struct Scanner {
    const std::string& s;
    size_t at = 0;

    bool done() const { return at >= s.size(); }
    char peek() const { return done() ? '\0' : s[at]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at;
        return true;
    }
    // Exactly `n` digits.
    bool digits(int n, int& out) {
        out = 0;
        for (int i = 0; i < n; ++i) {
            char c = peek();
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
            ++at;
        }
        return true;
    }
    // Digits with an optional fraction ("1", "1.5", ".5"); false when no digit.
    bool number(double& out) {
        size_t start = at;
        bool any = false;
        while (peek() >= '0' && peek() <= '9') { ++at; any = true; }
        if (take('.'))
            while (peek() >= '0' && peek() <= '9') { ++at; any = true; }
        if (!any) { at = start; return false; }
        out = std::strtod(s.substr(start, at - start).c_str(), nullptr);
        return true;
    }
};

double unit_seconds(char u) {
    switch (u) {
        case 's': return 1;
        case 'm': return 60;
        case 'h': return 3600;
        case 'd': return 86400;
        case 'w': return 7 * 86400;
        default: return 0;
    }
}

// Terms like "1h30m" up to the end of the text; a bare number counts as
// seconds only when `bare_seconds` and it is the whole text.
bool parse_terms(Scanner& sc, bool bare_seconds, double& total) {
    total = 0;
    size_t start = sc.at;
    int terms = 0;
    while (!sc.done()) {
        double n = 0;
        if (!sc.number(n)) return false;
        double unit = unit_seconds(sc.peek());
        if (unit == 0) {
            if (!(bare_seconds && terms == 0 && sc.done() && sc.at > start)) return false;
            unit = 1;
        } else {
            ++sc.at;
        }
        total += n * unit;
        ++terms;
    }
    return terms > 0 && std::isfinite(total);
}

bool parse_relative(const std::string& text, size_t from, double now, double& out) {
    Scanner sc{text, from};
    double sign = 0;
    if (sc.take('-')) sign = -1;
    else if (sc.take('+')) sign = 1;
    else return false;
    double span = 0;
    if (!parse_terms(sc, false, span)) return false;
    out = now + sign * span;
    return true;
}

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool zoned = false;
    int offset = 0;  // seconds east of UTC
};

bool scan_date(Scanner& sc, Fields& f) {
    return sc.digits(4, f.year) && sc.take('-') && sc.digits(2, f.month) && sc.take('-') &&
           sc.digits(2, f.day);
}

bool scan_clock(Scanner& sc, Fields& f) {
    if (!(sc.digits(2, f.hour) && sc.take(':') && sc.digits(2, f.minute))) return false;
    if (!sc.take(':')) return true;
    if (!sc.digits(2, f.second)) return false;
    if (sc.peek() != '.') return true;
    size_t start = sc.at;
    ++sc.at;
    if (sc.peek() < '0' || sc.peek() > '9') return false;
    while (sc.peek() >= '0' && sc.peek() <= '9') ++sc.at;
    f.fraction = std::strtod(sc.s.substr(start, sc.at - start).c_str(), nullptr);
    return true;
}

// "Z", "+02:00", "+0200", "-05".
bool scan_zone(Scanner& sc, Fields& f) {
    if (sc.take('Z') || sc.take('z')) { f.zoned = true; return true; }
    int sign = sc.take('+') ? 1 : sc.take('-') ? -1 : 0;
    if (sign == 0) return false;
    int hh = 0, mm = 0;
    if (!sc.digits(2, hh)) return false;
    if (sc.take(':')) {
        if (!sc.digits(2, mm)) return false;
    } else if (!sc.done() && !sc.digits(2, mm)) {
        return false;
    }
    if (hh > 14 || mm > 59) return false;
    f.zoned = true;
    f.offset = sign * (hh * 3600 + mm * 60);
    return true;
}

bool fields_valid(const Fields& f) {
    return f.year >= 1900 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= days_in_month(f.year, f.month) && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// Local time with the zone's own daylight-saving rule (tm_isdst -1), so a
// summer time means what the user's clock shows.
bool to_seconds(const Fields& f, double& out) {
    tm t{};
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    t.tm_isdst = -1;
    errno = 0;
    time_t r = f.zoned ? timegm(&t) : mktime(&t);
    if (r == static_cast<time_t>(-1) && errno != 0) return false;
    out = static_cast<double>(r) - f.offset + f.fraction;
    return true;
}

bool parse_absolute(const std::string& text, double& out) {
    Scanner sc{text};
    Fields f;
    if (!scan_date(sc, f)) return false;
    if (!sc.done()) {
        if (!(sc.take('T') || sc.take('t') || sc.take(' '))) return false;
        if (!scan_clock(sc, f)) return false;
        if (!sc.done() && !scan_zone(sc, f)) return false;
    }
    return sc.done() && fields_valid(f) && to_seconds(f, out);
}

bool parse_epoch(const std::string& text, double& out) {
    if (text.size() < 2) return false;
    Scanner sc{text, 1};
    double v = 0;
    if (!sc.number(v) || !sc.done()) return false;
    out = v;
    return true;
}

double local_midnight(double now) {
    time_t t = static_cast<time_t>(std::floor(now));
    tm local{};
    if (!localtime_r(&t, &local)) return now;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<double>(mktime(&local));
}

}  // namespace

bool parse_time(const std::string& text, double now, double& out, std::string& error) {
    bool ok = false;
    if (strcasecmp(text.c_str(), "now") == 0) {
        out = now;
        ok = true;
    } else if (strcasecmp(text.c_str(), "today") == 0) {
        out = local_midnight(now);
        ok = true;
    } else if (strcasecmp(text.c_str(), "yesterday") == 0) {
        // Midnight of the day before; computed from the calendar, not as
        // 24 hours back, so it stays right across a daylight-saving change.
        out = local_midnight(local_midnight(now) - 1);
        ok = true;
    } else if (strncasecmp(text.c_str(), "now", 3) == 0) {
        ok = parse_relative(text, 3, now, out);
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ok = parse_relative(text, 0, now, out);
    } else if (!text.empty() && text[0] == '@') {
        ok = parse_epoch(text, out);
    } else {
        ok = parse_absolute(text, out);
    }
    if (!ok)
        error = "bad time \"" + text +
                "\" (use 2026-12-12T10:00:00, 2026-12-12 10:00, -1h, -30m, -2d, now or @SECONDS)";
    return ok;
}

bool parse_duration(const std::string& text, double& seconds, std::string& error) {
    Scanner sc{text};
    double total = 0;
    if (!parse_terms(sc, true, total) || !(total > 0)) {
        error = "bad interval \"" + text + "\" (use 60, 60s, 5m, 1h, 1d)";
        return false;
    }
    seconds = total;
    return true;
}

std::string format_local(double t, bool iso) {
    if (!std::isfinite(t)) return "?";
    double whole = std::floor(t);
    long long ms = std::llround((t - whole) * 1000);
    if (ms >= 1000) { whole += 1; ms -= 1000; }
    time_t secs = static_cast<time_t>(whole);
    tm local{};
    char text[64];
    if (!localtime_r(&secs, &local) ||
        !strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &local))
        return "?";
    std::string out = text;
    if (ms != 0) {
        char frac[24];
        std::snprintf(frac, sizeof frac, ".%03lld", ms);
        out += frac;
    }
    return out;
}

std::string format_range(double from, double to) {
    std::string a = format_local(from), b = format_local(to);
    // Same date and a full time after it: keep the end's time only.
    if (a.size() > 11 && b.size() > 11 && a.compare(0, 11, b, 0, 11) == 0) b = b.substr(11);
    return a + " .. " + b;
}

}  // namespace zccli
