/*
 * zcapi4.h - client library of the zelvaCore real-time and historian database.
 *
 * Every function returns a result code (0 success, negative failure, see
 * below), a count, or a pointer that is null on failure. No function throws.
 * Handles are opaque; objects handed to the caller are released with the
 * matching zc2_free_* / zc3_free_* call, and every free function accepts null.
 *
 * Compiles as C99 and as C++.
 */
#ifndef ZCAPI4_H
#define ZCAPI4_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZC_API __attribute__((visibility("default")))
#else
#define ZC_API
#endif

/* ------------------------------------------------------------------------ */
/* Result codes                                                             */
/* ------------------------------------------------------------------------ */
#define ZC_OK 0
#define ZC_ERR_INVALID (-1)        /* invalid argument or failed local operation */
#define ZC_ERR_TIMEOUT (-2)        /* socket timeout (inside the transport) */
#define ZC_ERR_CLOSED (-3)         /* peer closed the connection (inside the transport) */
#define ZC_ERR_NO_OBJECT (-10)     /* no such object, or refused by the server */
#define ZC_ERR_NOT_AVAILABLE (-11) /* needs a newer server, no tree, or not provided */
#define ZC_ERR_RECONNECTED (-90)   /* subscription callback: connection re-established */
#define ZC_ERR_NO_MEMORY (-96)     /* out of memory */
#define ZC_ERR_COMM (-97)          /* communication failure; connection now broken */
#define ZC_ERR_NOT_CONNECTED (-98) /* not connected; nothing was sent */

/*
 * Name resolution failures. getaddrinfo reports negative EAI_* codes on
 * Linux, which would collide with -1/-2/-3 above; a connect attempt that
 * fails to resolve returns ZC_RESOLVE_ERROR_BASE - eai instead, a positive
 * code above 11000 (EAI_NONAME -2 gives 11002, EAI_AGAIN -3 gives 11003).
 * Other connect failures return the positive errno (ECONNREFUSED, ...).
 */
#define ZC_RESOLVE_ERROR_BASE 11000

/* ------------------------------------------------------------------------ */
/* Opaque handles                                                           */
/* ------------------------------------------------------------------------ */
typedef struct ZCBuffer ZCBuffer;
typedef struct ZCClient ZCClient;

/* ------------------------------------------------------------------------ */
/* Typed values of the table protocol                                       */
/* ------------------------------------------------------------------------ */
enum {
    VALUE_NULL = 0,
    VALUE_BOOL = 1,
    VALUE_INT8 = 2,
    VALUE_INT16 = 3,
    VALUE_INT32 = 4,
    VALUE_INT64 = 5,
    VALUE_FLOAT = 6,
    VALUE_DOUBLE = 7,
    VALUE_DATETIME = 8,
    VALUE_STRING = 9,
    VALUE_BINARY = 10,
    VALUE_VARIANT = 11,
    VALUE_ARRAY = 12,
    VALUE_MAP = 13
};

/* The record and its bytes belong to a table's scratch arena. */
#define VALUE_FLAG_ARENA 0x01

typedef struct TypedValue {
    uint8_t type;     /* VALUE_* code */
    uint8_t subtype;  /* extension type, or first byte of binary from a cell */
    uint8_t flags;    /* VALUE_FLAG_ARENA */
    uint8_t reserved; /* 0 */
    int32_t length;   /* string/binary byte count; array/map element count */
    union {
        int64_t integer; /* VALUE_BOOL .. VALUE_INT64 */
        double real;     /* VALUE_FLOAT, VALUE_DOUBLE, VALUE_DATETIME */
        void *bytes;     /* VALUE_STRING (zero-terminated), VALUE_BINARY, VALUE_VARIANT */
    } payload;
} TypedValue;

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Streams and compression                                                  */
/* ======================================================================== */
/* @@streams@@ */

/* ======================================================================== */
/* Client handle and connection                                             */
/* ======================================================================== */
/* @@client@@ */

/* ======================================================================== */
/* Values                                                                   */
/* ======================================================================== */
/* @@values@@ */

/* ======================================================================== */
/* Time, sleep and tokens                                                   */
/* ======================================================================== */
/* @@util@@ */

#ifdef __cplusplus
} /* extern "C" */

/* Exports whose symbol names carry their parameter types (C++ linkage). */
/* @@cplusplus@@ */
#endif

#endif /* ZCAPI4_H */
