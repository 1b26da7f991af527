// Byte strings written as hex pairs ("ff fe") in the case tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Spaces are skipped and each two hex digits make one byte; an odd last digit is dropped, and a
// non-hex character counts as digit 0 because a failed sscanf leaves d at 0.
inline std::vector<uint8_t> hex(const char* text) {
    std::vector<uint8_t> out;
    unsigned byte = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        unsigned d = 0;
        // Scanning a one-character string reads just this digit.
        std::sscanf(std::string(1, *p).c_str(), "%x", &d);
        byte = byte << 4 | d;
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(byte));
            byte = 0;
            digits = 0;
        }
    }
    return out;
}

// Writes lowercase pairs separated by one space with none in front, so results compare directly
// with the case tables' hex strings.
inline std::string to_hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        out += buf;
    }
    return out;
}
