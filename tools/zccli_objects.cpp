/*
 * Reads field texts of schema objects and names object kinds. It finds which fields an object has
 * by probing every printable one- and two-character code through zc2_object_get_string.
 */
#include "zccli_objects.h"

namespace zccli {

std::string field_text(ZCObject* object, const char* code) {
    char buffer[1100];  // the longest text field holds 1024 bytes
    // Any failure gives "", so a missing field and an empty one look alike.
    if (zc2_object_get_string(object, code, buffer, sizeof buffer) != 0) return "";
    return buffer;
}

std::string kind_name(int kind) {
    static const char* const kPoints[] = {"AX", "DX", "I2", "I4", "R8"};
    switch (kind) {
        case 1: return "database";
        case 14: return "id-name";
        case 15: return "server";
        case 16: return "node";
        default: break;
    }
    // Kinds 32 to 36 map in order onto AX to R8, so kind 34 gives "I2".
    if (kind >= 32 && kind <= 36) return kPoints[kind - 32];
    return "kind " + std::to_string(kind);
}

std::vector<std::string> field_codes(ZCObject* object) {
    std::vector<std::string> codes;
    char probe[8];
    // 94 first characters times 95 second choices makes 8930 probes per object. A one-character
    // code comes before its two-character ones, for example "A" before "AB".
    for (int first = 0x21; first < 0x7F; ++first) {
        for (int second = 0x20; second < 0x7F; ++second) {
            // 0x20 stands for "no second character".
            std::string code(1, static_cast<char>(first));
            if (second != 0x20) code += static_cast<char>(second);
            if (zc2_object_get_string(object, code.c_str(), probe, sizeof probe) == 0)
                codes.push_back(code);
        }
    }
    return codes;
}

}  // namespace zccli
