// zccli info: what the server told the connection, and its clock.
#include <cstdio>
#include <ctime>

#include "zccli.h"

namespace zccli {

namespace {

// Maps the protocol levels 0, 1 and 2 to names; any other value is "unknown".
const char* level_text(int level) {
    switch (level) {
        case 0: return "no compression";
        case 1: return "LZ4 frame";
        case 2: return "LZ4 block";
        default: return "unknown";
    }
}

// Maps the time width: 8 is a double, 4 is seconds, anything else is unknown.
const char* width_text(int width) {
    return width == 8 ? "8-byte double" : width == 4 ? "4-byte seconds" : "unknown";
}

// Local time as ISO 8601 text with the UTC offset.
void local_iso(int seconds, char (&out)[40]) {
    // The seconds are read as unsigned before widening, so -1 becomes 4294967295 rather than a
    // time before 1970.
    time_t t = static_cast<time_t>(static_cast<unsigned>(seconds));
    tm local{};
    // If the conversion or the formatting fails, "?" is printed instead.
    if (!localtime_r(&t, &local) || !strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S%z", &local))
        std::snprintf(out, sizeof out, "?");
}

}  // namespace

int info(ZCClient* client, const Options&, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "zccli: info takes no arguments\n");
        return kExitUsage;
    }
    int version = zc2_version(client);
    int level = zc2_get_protocol_level(client);
    int width = zc2_get_time_width(client);
    std::printf("server version: 0x%X\n", static_cast<unsigned>(version));
    std::printf("protocol level: %d (%s)\n", level, level_text(level));
    std::printf("time format:    %s\n", width_text(width));
    int now = 0;
    // The server time is read after the connection facts are printed, so on failure those lines
    // have already been printed before the exit with kExitFailed.
    int rc = zc2_get_system_time(client, &now);
    if (rc != 0) {
        report_failure("reading the server time", rc);
        return kExitFailed;
    }
    char text[40];
    local_iso(now, text);
    std::printf("server time:    %s (%d)\n", text, now);
    return kExitOk;
}

}  // namespace zccli
