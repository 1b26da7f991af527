// Exported option, key and filter calls of messages. Memory exhaustion is
// not reported by the calls that carry no status: they leave the message
// as far as they got.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "table/zc_service.h"
#include "table/zc_value_text.h"

namespace {

// Runs `f`, turning a failed allocation into `fail`.
template <class R, class F>
R guarded(R fail, F f) {
    try {
        // Only std::bad_alloc is caught; any other exception passes through.
        return f();
    } catch (const std::bad_alloc&) {
        return fail;
    }
}

void fill_option_text(const TypedValue& v, char* buffer, size_t size) {
    // Integer types print in decimal. Floats keep 8 significant digits and doubles keep 16. Text
    // is cut to size - 1 bytes. Any other type leaves the zeroed buffer empty.
    if (v.type >= VALUE_BOOL && v.type <= VALUE_INT64) {
        std::snprintf(buffer, size, "%lld", static_cast<long long>(v.payload.integer));
    } else if (v.type == VALUE_FLOAT) {
        std::snprintf(buffer, size, "%.8g", v.payload.real);
    } else if (v.type == VALUE_DOUBLE) {
        std::snprintf(buffer, size, "%.16g", v.payload.real);
    } else if (v.type == VALUE_STRING && v.payload.bytes) {
        std::strncpy(buffer, static_cast<const char*>(v.payload.bytes), size - 1);
    }
}

}  // namespace

extern "C" {

ZC_API int zc2_set_option(service_t* message, const char* key, const char* text) {
    if (!message || !key) return -1;
    // Passes on the result of set_option_text: 0 for a mirrored key, 1 for an unmirrored key with
    // text.
    return guarded(-1, [&] { return zc::set_option_text(*message, key, text); });
}

ZC_API int zc2_set_option_int(service_t* message, const char* key, int64_t value) {
    if (!message || !key) return -1;
    return guarded(-1, [&] {
        zc::set_option_int(*message, key, value);
        return 0;
    });
}

ZC_API int zc2_set_option_value(service_t* message, const char* key, const TypedValue* value) {
    if (!message || !key) return -1;
    return guarded(-1, [&] {
        zc::set_option_value(*message, key, value);
        return 0;
    });
}

ZC_API const TypedValue* zc2_get_option_value(service_t* message, const char* key) {
    // The pointer refers to the message's own entry and is valid until that option is set again or
    // removed.
    return message ? zc::find_option(*message, key) : nullptr;
}

ZC_API char* zc2_get_option(service_t* message, const char* key, char* buffer, int size) {
    const TypedValue* v = message ? zc::find_option(*message, key) : nullptr;
    if (!v || !buffer) return nullptr;
    if (size <= 0) return buffer;
    // Zeroing first guarantees a terminator, because strncpy stops at size - 1 and leaves the last
    // byte alone.
    std::memset(buffer, 0, static_cast<size_t>(size));
    fill_option_text(*v, buffer, static_cast<size_t>(size));
    return buffer;
}

ZC_API int64_t zc2_get_option_int(service_t* message, const char* key) {
    const TypedValue* v = message ? zc::find_option(*message, key) : nullptr;
    // A missing option and an option holding 0 both return 0.
    if (!v) return 0;
    if (v->type >= VALUE_BOOL && v->type <= VALUE_INT64) return v->payload.integer;
    // Real values are truncated toward an integer, and text is parsed. Any other type gives 0.
    if (v->type >= VALUE_FLOAT && v->type <= VALUE_DATETIME) return zc::truncate_to_int64(v->payload.real);
    if (v->type == VALUE_STRING && v->payload.bytes) return zc::parse_int(static_cast<const char*>(v->payload.bytes));
    return 0;
}

ZC_API int zc2_set_indices(service_t* message, const char* key_name, int count, const int64_t* keys) {
    if (!message) return -1;
    return guarded(-1, [&] {
        zc::set_key_name(*message, key_name);
        // A null key array or a count of 0 or less leaves an empty list of kind Int32.
        zc::set_int_keys(*message, keys, keys && count > 0 ? static_cast<size_t>(count) : 0);
        return 0;
    });
}

ZC_API int zc2_set_indices_string(service_t* message, const char* key_name, int count, const char* const* keys) {
    if (!message) return -1;
    return guarded(-1, [&] {
        zc::set_key_name(*message, key_name);
        zc::clear_keys(*message);
        // The kind stays Text even when no keys follow.
        message->key_kind = zc::kKeysText;
        for (int i = 0; keys && i < count; ++i) {
            const char* k = keys[i] ? keys[i] : "";
            // If a copy fails, the call returns -1 and keeps the keys added before it.
            if (!zc::add_text_key(*message, k, std::strlen(k))) return -1;
        }
        return 0;
    });
}

ZC_API int zc2_get_indices(service_t* message, int64_t** ints, char*** texts) {
    if (ints) *ints = nullptr;
    if (texts) *texts = nullptr;
    if (!message) return 0;
    // Integer keys take priority, and text keys are reported only when there are none. The count
    // is returned even when the output pointer is null. The arrays belong to the message.
    if (!message->int_keys.empty()) {
        if (ints) *ints = message->int_keys.data();
        return static_cast<int>(message->int_keys.size());
    }
    if (texts && !message->text_keys.empty()) *texts = message->text_keys.data();
    return static_cast<int>(message->text_keys.size());
}

ZC_API int zc2_add_filter(service_t* message, const char* name, int op, const char* value, int relation) {
    if (!message) return -1;
    // Fails when the name or the value is null.
    return guarded(-1, [&] { return zc::add_filter(*message, name, op, value, relation) ? 0 : -1; });
}

ZC_API int zc2_add_filter_t(service_t* message, const filter_t* filter) {
    if (!message || !filter) return -1;
    // The filter's texts are copied, so the caller keeps ownership of its own filter.
    return zc2_add_filter(message, filter->name, filter->op, filter->value, filter->relation);
}

ZC_API void zc2_clear_filter(service_t* message) {
    if (message) zc::clear_filters(*message);
}

ZC_API const filter_t* zc2_get_filter(service_t* message, int index) {
    if (!message || index < 0 || static_cast<size_t>(index) >= message->filters.size()) return nullptr;
    // The pointer is invalidated by the next zc2_add_filter, which may reallocate, and by
    // zc2_clear_filter.
    return &message->filters[static_cast<size_t>(index)];
}

ZC_API int zc2_get_filter_count(service_t* message) {
    return message ? static_cast<int>(message->filters.size()) : 0;
}

}  // extern "C"

// This overload and the next are C++ functions, since overloading cannot have C linkage.
ZC_API int zc2_check_option(service_t* message, const char* key, const char* text) {
    if (!message || !key) return -1;
    return guarded(-1, [&] { return zc::check_option_text(*message, key, text); });
}

ZC_API int zc2_check_option(service_t* message, const char* key, int value) {
    if (!message || !key) return -1;
    // Sets no option and allocates nothing, so no guard is needed. Returns 1 for keys without a
    // numeric mirror.
    return zc::check_option_int(*message, key, value);
}

// Each entry must come from malloc along with its two texts, and null entries are skipped. The
// array itself is not freed.
ZC_API void zc2_free_filter(filter_t** filters, int count) {
    for (int i = 0; filters && i < count; ++i) {
        if (!filters[i]) continue;
        std::free(filters[i]->name);
        std::free(filters[i]->value);
        std::free(filters[i]);
    }
}
