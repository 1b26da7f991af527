// The one mapping from a read failure to the result code a caller returns.
#include "transport/zc_read_error.h"

#include "zcapi4.h"

int zc_read_result(ZCReadError error, ZCReadScope scope, int block_code) {
    // A cursor still ok maps to 0 in every scope.
    if (error == ZCReadError::kNone) return 0;
    switch (scope) {
    // Commands keep two failures apart, an error reply as ZC_ERR_NO_OBJECT and no memory as
    // ZC_ERR_NO_MEMORY; every other failure is ZC_ERR_COMM.
    case ZCReadScope::kCommand:
        if (error == ZCReadError::kErrorReply) return ZC_ERR_NO_OBJECT;
        if (error == ZCReadError::kNoMemory) return ZC_ERR_NO_MEMORY;
        return ZC_ERR_COMM;
    case ZCReadScope::kLoader:
        return ZC_ERR_COMM;
    case ZCReadScope::kLocal:
        // Local reads report bad input as ZC_ERR_INVALID.
        return error == ZCReadError::kNoMemory ? ZC_ERR_NO_MEMORY : ZC_ERR_INVALID;
    case ZCReadScope::kBlock: {
        // Failures from the block reader pass its code through when nonzero: kTimeout with code -5
        // returns -5, while kBadData, or kIo with code 0, returns ZC_ERR_INVALID.
        const bool from_block = error == ZCReadError::kIo || error == ZCReadError::kTimeout ||
                                error == ZCReadError::kBadBlock || error == ZCReadError::kNoMemory;
        return from_block && block_code != 0 ? block_code : ZC_ERR_INVALID;
    }
    }
    // Reached only with a scope outside the enum's values.
    return ZC_ERR_INVALID;
}

const char* zc_read_error_name(ZCReadError error) {
    switch (error) {
    case ZCReadError::kNone: return "none";
    case ZCReadError::kShortData: return "short data";
    case ZCReadError::kBadData: return "bad data";
    case ZCReadError::kOverCap: return "over cap";
    case ZCReadError::kNoMemory: return "no memory";
    case ZCReadError::kIo: return "I/O error";
    case ZCReadError::kTimeout: return "timeout";
    case ZCReadError::kBadBlock: return "bad block";
    case ZCReadError::kBadMagic: return "bad magic";
    case ZCReadError::kBadEndMagic: return "bad end magic";
    case ZCReadError::kErrorReply: return "error reply";
    case ZCReadError::kBadCount: return "bad count";
    case ZCReadError::kTooDeep: return "too deep";
    }
    return "unknown";
}
