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
/* A schema object (server entry, database, node, point, id-name pair) or a
 * query (zc2_new_query_*): the same handle for the zc2_object_* accessors. */
typedef struct ZCObject ZCObject;
/* An ordered list of point names, upper-cased as they are added. */
typedef struct ZCGroup ZCGroup;
/* Records a history or alarm read received, fetched with the zc2_fetch_*
 * calls and released with zc2_free_result. */
typedef struct ZCResult ZCResult;
/* A table of the table protocol, or a row cursor of one (zc2_new_row): the
 * same handle for every cell accessor and binder, which work on its current
 * row. */
typedef struct ZCBaseObject ZCBaseObject;
/* A request or response message of the table protocol. */
typedef struct service_t service_t;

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
/*
 * Chooses the block compression of a buffer's outgoing blocks: 0 none,
 * 1 LZ4 frame, 2 LZ4 block (only the low two bits count). Returns 0; -1 for a
 * null buffer or a value whose low bits are 3 (no reader accepts such
 * blocks), which keeps the previous mode.
 */
ZC_API int zc2_set_compress(ZCBuffer *buffer, int mode);

/*
 * A new buffer that reads block-framed bytes from `size` bytes at `data`
 * (not copied: the memory must outlive the buffer). Release it with
 * zc2_free_stream. Returns null when memory runs out or data is null with a
 * non-zero size.
 */
ZC_API ZCBuffer *zc2_new_stream(const void *data, size_t size);

/* Destroys a buffer made by zc2_new_stream; null is ignored. */
ZC_API void zc2_free_stream(ZCBuffer *buffer);

/* @@streams@@ */

/* ======================================================================== */
/* Client handle and connection                                             */
/* ======================================================================== */
/*
 * Connects to the server at host:port, logs in as `user` ("sis" when null)
 * with `password` (empty when null) and returns a client handle, or null on
 * failure (a null host prints "host invalid.", a port below 1024
 * "invalid port: " and the port; connect and login failures print as the
 * options ask). `timeout` is the I/O timeout in seconds (0: blocking).
 * Option bits: 0x1 server behind an `iso` gateway; 0x10 compress traffic
 * after login; 0x20 connect timeout 50 ms; 0x40 start with 4-byte times;
 * 0x80 start with 8-byte times; 0x100 print connect failures; 0x400 do not
 * load the scheme and object tree. The last two arguments are not used.
 * Release the handle with zc2_close.
 */
ZC_API ZCClient *zc2_init(int options, const char *host, int port, int timeout,
                          const char *user, const char *password, void *reserved1,
                          int reserved2);

/* Closes every connection of the client and frees it; null is ignored. */
ZC_API void zc2_close(ZCClient *client);

/*
 * 0 when the connection the client used last is ready and its peer is still
 * there; -1 otherwise (also for a null client), marking a connection whose
 * peer has gone as broken.
 */
ZC_API int zc2_status(ZCClient *client);

/*
 * 0 when the primary connection is ready; otherwise reopens it and returns
 * the result: 0, a connect failure's code (positive errno, a code above
 * ZC_RESOLVE_ERROR_BASE, -1, -2), the server's non-zero login result, -97,
 * or 1 when the scheme could not be loaded. -1 for a null client.
 */
ZC_API int zc2_try_connect(ZCClient *client);

/*
 * Copies the primary connection's host text with its terminating zero into
 * `buffer` of `size` bytes: 0, or -1 with nothing written when the text
 * does not fit (or an argument is null).
 */
ZC_API int zc2_get_host(ZCClient *client, char *buffer, int size);

/* The primary connection's port; -1 for a null client. */
ZC_API int zc2_get_port(ZCClient *client);

/*
 * The primary connection's server version (0x30000 when the server sent no
 * greeting, as gateways do); 0 for a null client.
 */
ZC_API int zc2_version(ZCClient *client);

/*
 * The block buffer of the client's primary connection (owned by the client,
 * valid until zc2_close), for the message functions; null for a null client.
 */
ZC_API ZCBuffer *zc2_get_stream(ZCClient *client);

/*
 * The primary connection's protocol level from the server's greeting: 0, 1
 * (LZ4 frame) or 2 (LZ4 block), the compression that option 0x10 selects;
 * -1 for a null client.
 */
ZC_API int zc2_get_protocol_level(ZCClient *client);

/*
 * The width in bytes of a time in the binary commands on the primary
 * connection: 8 when times travel as doubles, 4 when as whole seconds; -1
 * for a null client.
 */
ZC_API int zc2_get_time_width(ZCClient *client);

/*
 * The server's clock in seconds since 1970 into *time, read over the
 * primary connection. 0; -98 when the connection is not ready (nothing is
 * sent); -97 when the exchange failed (the connection is then broken and
 * "get_system_time: read end error" is printed); -1 for a null argument.
 */
ZC_API int zc2_get_system_time(ZCClient *client, int *time);

/* @@client@@ */

/* ======================================================================== */
/* Groups                                                                   */
/* ======================================================================== */
/* A new empty group, or null when memory runs out. Release with
 * zc2_free_group. */
ZC_API ZCGroup *zc2_new_group(void);

/* Appends `name` upper-cased (a-z become A-Z, other bytes stay; duplicates
 * are kept). Null group or name: nothing happens. Returns nothing. */
ZC_API void zc2_add_group_point(ZCGroup *group, const char *name);

/* The number of names in the group; 0 for null. */
ZC_API int zc2_group_size(ZCGroup *group);

/* Frees the group and its names; null is ignored. Returns nothing. */
ZC_API void zc2_free_group(ZCGroup *group);

/* @@groups@@ */

/* ======================================================================== */
/* Schema objects and queries                                               */
/* ======================================================================== */
/*
 * Every object these calls hand out is an independent copy that the caller
 * owns: single objects are released with zc2_free_object, arrays returned
 * through an out-argument (a malloc block of pointers, null when empty) with
 * zc2_free_list. Results: 0 (or a count where stated); -10 a name or object
 * that cannot be resolved, or an error reply; -11 no object tree; -96 out of
 * memory; -97 a failed exchange or malformed reply (the connection is then
 * broken); -98 no usable connection (nothing was sent); -1 a null or invalid
 * argument.
 */

/* The databases of the cluster, copied from the primary connection's tree in
 * id order: *count and *objects (untouched when there are none). 0, -11,
 * -98. */
ZC_API int zc2_get_database(ZCClient *client, int *count, ZCObject ***objects);

/* The children of the database or node `name` ("DB" or "DB.NODE") as the
 * server lists them. *count := 0 and *objects := null first. 0, -10, -96,
 * -97, -98. */
ZC_API int zc2_get_child(ZCClient *client, const char *name, int *count, ZCObject ***objects);

/* Like zc2_get_child, but each child as an id-name pair (fields "ID" and
 * "PN" only). 0, -10, -96, -97, -98. */
ZC_API int zc2_get_child_idname(ZCClient *client, const char *name, int *count,
                                ZCObject ***objects);

/* The objects of `count` ids (routed by ids[0]) into objects[i] (null where
 * the server refused, with its code in errors[i]; 0 where read). 0, -10,
 * -97 (every objects[i] then null), -98; -1 for a negative count. */
ZC_API int zc2_get_object_byid(ZCClient *client, int count, const int *ids, ZCObject **objects,
                               int *errors);

/* The same for the names of a group (routed by the first name), arrays of
 * zc2_group_size entries. 0, -10, -97, -98. */
ZC_API int zc2_get_object_byname(ZCClient *client, ZCGroup *names, ZCObject **objects,
                                 int *errors);

/* The ids of the names of a group into ids[] (-1 until read). 0, -10, -97,
 * -98. */
ZC_API int zc2_get_id_byname(ZCClient *client, ZCGroup *names, int *ids);

/* The object's kind (1 database, 16 node, 32 + point type for points) as a
 * signed 8-bit value; -1 for null or a query. */
ZC_API int zc2_get_object_type(ZCObject *object);

/* A new local object of class `kind` (kind AND 0xFF) of the primary
 * connection's scheme, named `name` upper-cased; nothing is sent. Null when
 * there is no scheme or no such class. */
ZC_API ZCObject *zc2_new_object(ZCClient *client, const char *name, int kind);

/* Sends `count` objects to the server under the parent `name` ("DB" or
 * "DB.NODE" for nodes and points; for databases a database of the target
 * server): type 0 to 4 send commands 110, 120 (update), 130 (insert), 140
 * (delete, by name) and 150. Databases and nodes are updated in the
 * connection's tree as well.
 * Each object's "ND" becomes the parent's id and its record is replaced by
 * the server's version; errors[i] gets 0 or the server's code. Returns the
 * number of accepted objects; 0 for count <= 0; -10 unknown parent or type;
 * -11 no tree; -97; -98; -1 for a null or query object. */
ZC_API int zc2_modify_object(ZCClient *client, int type, const char *name, int count,
                             ZCObject **objects, int *errors);

/* Copies every field but "PN" from source to target through their text
 * forms. 0; 1 when the kinds differ (nothing copied); -1 for null or a
 * query. */
ZC_API int zc2_object_copy(ZCObject *source, ZCObject *target);

/* The field `code` as double / int (0 for a missing field); -1.0 / -1 for a
 * null object. */
ZC_API double zc2_object_get_double(ZCObject *object, const char *code);
ZC_API int zc2_object_get_int(ZCObject *object, const char *code);

/* The field's text into buffer (at most length - 1 bytes, zero-terminated;
 * buffer[0] := 0 first). 0; -1 for a null object or a missing field (and
 * for a null buffer or length < 1, nothing written). */
ZC_API int zc2_object_get_string(ZCObject *object, const char *code, char *buffer, int length);

/* Field setters; a null object or a missing field is ignored. On a query
 * each value keeps the setter's type, and zc2_object_set_int_mask gives an
 * integer value a bit mask (-1: none). Return nothing. */
ZC_API void zc2_object_set_byte(ZCObject *object, const char *code, int value);
ZC_API void zc2_object_set_short(ZCObject *object, const char *code, int value);
ZC_API void zc2_object_set_int(ZCObject *object, const char *code, int value);
ZC_API void zc2_object_set_int_mask(ZCObject *object, const char *code, int value, int mask);
ZC_API void zc2_object_set_double(ZCObject *object, const char *code, double value);
ZC_API void zc2_object_set_string(ZCObject *object, const char *code, const char *text);

/* Destroys an object or a query; null is ignored. Returns nothing. */
ZC_API void zc2_free_object(ZCObject *object);

/* A new query for a point by id (empty name), or by name (id -1; null for
 * a null name or one longer than 259 characters). The client is not used.
 * Release with zc2_free_object. */
ZC_API ZCObject *zc2_new_query_byid(ZCClient *client, int point_id);
ZC_API ZCObject *zc2_new_query_byname(ZCClient *client, const char *point_name);

/* Destroys the non-null objects of an array handed out by these calls, then
 * frees the array; nothing at all when count is 0 or objects is null (a
 * negative count frees only the array). Returns nothing. */
ZC_API void zc2_free_list(int count, ZCObject **objects);

/* @@objects@@ */

/* ======================================================================== */
/* Realtime values and result sets                                          */
/* ======================================================================== */
/*
 * Current values: a time (seconds since 1970; whole seconds when the
 * connection carries 4-byte times), a 16-bit status word and a value.
 * Point types: 0 AX (float), 1 DX (one bit), 2 I2 (16-bit integer), 3 I4
 * (32-bit integer), 4 R8 (double). A request goes to the server of its
 * first id or name; all its items travel in one request.
 * Results: 0 success; -1 a null or invalid argument (nothing sent); -10 the
 * first name's database is unknown, or the server refused the request;
 * -11 the server is too old for the call (nothing sent); -96 out of
 * memory; -97 a failed exchange or malformed reply (the connection is then
 * broken); -98 no usable connection (nothing sent).
 */

/* Current values of `count` points by id into times[], status[], values[]
 * and errors[]. An item the server has no value for gets time 0, value 0,
 * status 0x8000 and its error code (0 for the others). 0 at once for
 * count <= 0; -1, -97, -98, -10. */
ZC_API int zc2_get_value_byid(ZCClient *client, int count, const int *ids, double *times,
                              short *status, double *values, int *errors);

/* zc2_get_value_byid, but types[] receives each point's type (or the error
 * code of an item without a value). */
ZC_API int zc2_get_value_type(ZCClient *client, int count, const int *ids, double *times,
                              short *status, double *values, int *types);

/* Current values of the group's points by name, one array element per name
 * in group order. 0 at once for an empty group; -1 for a null group; -10
 * for an unknown first database; -97, -98. */
ZC_API int zc2_get_value_byname(ZCClient *client, ZCGroup *group, double *times, short *status,
                                double *values, int *errors);

/* Writes values of point type `type` (0-4) with one time for all items;
 * errors[i] receives the server's code per item (untouched behind a
 * gateway, which answers with one byte). 0 for count 0 (nothing sent);
 * -1 for another type or a negative count; -97, -98, -10. */
ZC_API int zc2_write_value(ZCClient *client, int type, int count, const int *ids, double time,
                           const short *status, const double *values, int *errors);

/* zc2_write_value with one time per item. */
ZC_API int zc2_write_value_tm(ZCClient *client, int type, int count, const int *ids,
                              const double *times, const short *status, const double *values,
                              int *errors);

/* zc2_write_value_tm by point name (routed by the first name; a name longer
 * than 65535 bytes gives -1). -10 for an unknown first database. */
ZC_API int zc2_write_value_tm_byname(ZCClient *client, int type, int count,
                                     const char *const *names, const double *times,
                                     const short *status, const double *values, int *errors);

/* `count` values of one point at times[i], without status; *error ends
 * holding the code of the last item. -11 for servers below version
 * 0x30200 (nothing sent); otherwise as zc2_write_value. */
ZC_API int zc2_write_value_one(ZCClient *client, int type, int count, int id,
                               const double *times, const double *values, int *error);

/* Values without status, one time for all; the server answers with one
 * byte, so no per-item outcome exists. The sixth argument is not used.
 * -11 for servers below version 0x30200 (nothing sent); otherwise as
 * zc2_write_value. */
ZC_API int zc2_write_value_only(ZCClient *client, int type, int count, const int *ids,
                                double time, void *unused, const double *values);

/* The number of records a result holds; 0 for null. zc2_alarm_num_rows is
 * the same function. */
ZC_API int zc2_num_rows(ZCResult *result);
ZC_API int zc2_alarm_num_rows(ZCResult *result);

/* Frees a result with all its records and buffers; null is ignored.
 * zc2_alarm_free_result is the same function. Returns nothing. */
ZC_API void zc2_free_result(ZCResult *result);
ZC_API void zc2_alarm_free_result(ZCResult *result);

/* Copies n 8-byte items from source to destination (they may overlap).
 * 0; -1 for n < 0, or null pointers with n > 0. */
ZC_API int zc2_pointer_to_array(const void *source, void *destination, int n);

/* Not provided: returns -11. */
ZC_API int zc2_select(void);

/*
 * A buffered-result family kept for old programs: every call accepts any
 * arguments, ignores them and does nothing; the int ones return 0.
 */
#ifdef __cplusplus
#define ZC_IGNORED_ARGS ...
#else
#define ZC_IGNORED_ARGS
#endif
ZC_API int zc2_exec(ZC_IGNORED_ARGS);
ZC_API int zc2_buffer_open(ZC_IGNORED_ARGS);
ZC_API int zc2_buffer_next(ZC_IGNORED_ARGS);
ZC_API int zc2_buffer_get_status(ZC_IGNORED_ARGS);
ZC_API int zc2_buffer_get_from_result(ZC_IGNORED_ARGS);
ZC_API void zc2_buffer_close(ZC_IGNORED_ARGS);
ZC_API void zc2_buffer_free_result(ZC_IGNORED_ARGS);
ZC_API void zc2_buffer_set_int(ZC_IGNORED_ARGS);
ZC_API void zc2_buffer_set_point(ZC_IGNORED_ARGS);
ZC_API void zc2_buffer_set_string(ZC_IGNORED_ARGS);

/* @@realtime@@ */

/* ======================================================================== */
/* History reads                                                            */
/* ======================================================================== */
/*
 * Modes: 0 raw, 1 span, 2 plot, 4 arch (records with the point's own value
 * type), 8 flow, 9 max, 10 min, 11 avg, 12 mean, 13 stdev, 14 sum (double
 * values), 15 stat (ZCStatValue records). Times are seconds since 1970 as
 * doubles; on connections with 4-byte times they travel as whole seconds.
 *
 * Every read sends one request for all its points, routed by the first
 * point, and hands back one ZCResult per point in results[] (set to null
 * first; the caller frees each with zc2_free_result) and each point's code
 * in errors[]: 0, the server's refusal (its result then holds nothing and
 * fetching from it returns -1), or -10 for a point the reply never mentioned.
 * Before it is sent, each end is pulled back by whole seconds so that
 * end - begin is a multiple of the interval; results keep the aligned end.
 * By id, raw and arch ask the server with interval 1.
 *
 * Results: 0; -1 a null argument; -10 unknown database of the first name,
 * or an error reply; -96 out of memory; -97 a failed exchange or malformed
 * reply (every result freed, the connection broken); -98 no usable
 * connection (nothing sent). Counts of 0 or less, and empty groups, return
 * 0 at once.
 */

/* One statistics record: the server's fields in wire order, times widened
 * to doubles. What the six values stand for is the server's choice (the
 * simulator: min, max, time-weighted average, mean, standard deviation,
 * sum; time 1 and time 2 of the min and the max). */
typedef struct ZCStatValue {
    double time;
    int16_t status;
    double value1, value2, value3;
    double time1, time2;
    double value4, value5, value6;
} ZCStatValue;

/* One begin, end and interval (seconds) for all points. */
ZC_API int zc2_get_history_byid(ZCClient *client, int count, const int *ids, const int *modes,
                                double begin, double end, int interval, ZCResult **results,
                                int *errors);
/* The same with a fractional interval; zc2_get_archives_byid is the same
 * function. */
ZC_API int zc2_get_history_ex(ZCClient *client, int count, const int *ids, const int *modes,
                              double begin, double end, double interval, ZCResult **results,
                              int *errors);
ZC_API int zc2_get_archives_byid(ZCClient *client, int count, const int *ids, const int *modes,
                                 double begin, double end, double interval, ZCResult **results,
                                 int *errors);
/* A range per point; ends[] is aligned in place. */
ZC_API int zc2_get_archive_byid(ZCClient *client, int count, const int *ids, const int *modes,
                                const double *begins, double *ends, const double *intervals,
                                ZCResult **results, int *errors);
/* By the names of a group (one entry per name in every array). */
ZC_API int zc2_get_history_byname(ZCClient *client, ZCGroup *group, const int *modes,
                                  double begin, double end, int interval, ZCResult **results,
                                  int *errors);
ZC_API int zc2_get_archive_byname(ZCClient *client, ZCGroup *group, const int *modes,
                                  const double *begins, double *ends, const double *intervals,
                                  ZCResult **results, int *errors);

/*
 * Up to max_count records of one point straight into the caller's arrays
 * (max_count elements each), oldest first, asked for page by page; the
 * number copied goes to *count_out (0 first). Modes 0 to 14. 0 (also for
 * max_count < 1 or begin >= end); -10 a null array, a null name, a mode
 * outside 0-14, an interval below 1, or an unknown database of the name;
 * -1 a null client or a name too long to send; -96; -97 (the connection
 * broken; the arrays may hold part of the records); -98.
 */
ZC_API int zc2_get_histroy_top_byid(ZCClient *client, int id, int mode, double begin, double end,
                                    int interval, int max_count, double *times, short *statuses,
                                    double *values, int *count_out);
/* The same by point name (upper-cased before it is sent). */
ZC_API int zc2_get_histroy_top_byname(ZCClient *client, const char *name, int mode, double begin,
                                      double end, int interval, int max_count, double *times,
                                      short *statuses, double *values, int *count_out);

/*
 * Each point's value at `time`: the record stored exactly at that instant
 * (status and value; errors[i] 0), or status 0x8000 and value 0 when there
 * is none; a point the server refused keeps those and gets its code. The
 * history read's result code; 0 for count 0 or an empty group.
 */
ZC_API int zc2_get_snap_byid(ZCClient *client, int count, const int *ids, double time,
                             short *statuses, double *values, int *errors);
ZC_API int zc2_get_snap_byname(ZCClient *client, ZCGroup *group, double time, short *statuses,
                               double *values, int *errors);

/* One statistics record per point over [begin, end] into stats[i] (zeroed
 * when the point has none). -10 for begin > end; otherwise the history
 * read's result code. */
ZC_API int zc2_get_stats_byid(ZCClient *client, int count, const int *ids, double begin,
                              double end, ZCStatValue *stats, int *errors);

/* The next record of a value or double result (null outputs are skipped):
 * 1 delivered, 0 none left, -1 a null result or one of another kind. */
ZC_API int zc2_fetch_timed_value(ZCResult *result, double *time, short *status, double *value);
/* Up to max records into the arrays, their number in *count_out: 1 when max
 * records were delivered, 0 when the records ran out first, -1 for a null
 * result, one of another kind (count untouched) or null arrays. */
ZC_API int zc2_fetch_timed_value_ex(ZCResult *result, int max, double *times, short *statuses,
                                    double *values, int *count_out);
/* The next record of a statistics result: 1, 0 none left, -1 wrong kind. */
ZC_API int zc2_fetch_stat_value(ZCResult *result, ZCStatValue *stat);

/*
 * The remaining records of a raw result as points on the grid
 * begin + k * interval: point 0 is the first record itself; AX and R8
 * points are interpolated between records unless a status has bit 0x200 or
 * the later one bit 0x8000 (then the earlier value is held); a record on a
 * grid time gives its own status and value. At most
 * (end - begin) / interval + 1 points are made. The three arrays live in
 * the result until it is freed (or the next call on it). 0 with *count;
 * -10 a null or non-raw result or an interval below 0.001; -1 null
 * outputs; -96 out of memory.
 */
ZC_API int zc2_raw_to_span(ZCResult *result, int *count, double **times, short **statuses,
                           double **values);

/* @@history@@ */

/* ======================================================================== */
/* History writes, alarms and field updates                                 */
/* ======================================================================== */
/*
 * Writes store timed records (time, 16-bit status, value of point type
 * `type`: 0 AX, 1 DX, 2 I2, 3 I4, 4 R8) into a point's history or into the
 * server's cache. A request goes to the server of its first point; per-point
 * codes (0, or the server's code) land in the caller's `error` / `errors`,
 * which stay untouched behind a gateway (the server answers one byte) or
 * when no reply was asked for.
 * Results: 0 success, nothing to write, or no reply asked for; -1 a null or
 * invalid argument or a type outside 0-4 (nothing sent), or the gateway's
 * byte could not be read (the connection is then broken); -10 an unknown
 * database of a name, the server refused the request, or (history writes)
 * more than 100000 records (nothing sent); -11 the server is too old (field
 * updates below version 0x40000, nothing sent); -96 out of memory; -97 a
 * failed exchange or malformed reply (the connection is then broken); -98 no
 * usable connection (nothing sent).
 */

/* An alarm record as fetched from an alarm result: point id, alarm times
 * "TF", "TA", "TM" (seconds since 1970), status word "DS" and value "AV". */
typedef struct ZCAlarmValue {
    int32_t ID;
    double TF;
    double TA;
    double TM;
    int16_t DS;
    double AV;
} ZCAlarmValue;

/* `count` records of one point into its history, in array order; the code
 * goes to *error. 0 for count <= 0; -10 for more than 100000 records. */
ZC_API int zc2_write_histroy_byid(ZCClient *client, int type, int id, int count,
                                  const double *times, const short *statuses,
                                  const double *values, int *error);

/* The same for a point named by text (sent as given). 0 for count 0; -1
 * for a negative count; -10 for more than 100000 records or an unknown
 * database. */
ZC_API int zc2_write_histroy_byname(ZCClient *client, int type, const char *name, int count,
                                    const double *times, const short *statuses,
                                    const double *values, int *error);

/* `count` records of one point into the cache (no record limit); the code
 * goes to *error. 0 for count <= 0. */
ZC_API int zc2_write_cache_one(ZCClient *client, int type, int id, int count,
                               const double *times, const short *statuses,
                               const double *values, int *error);

/* One record at `time` for each of `count` points (statuses[i], values[i]);
 * errors[i] receives point i's code. 0 for count <= 0. */
ZC_API int zc2_write_snap(ZCClient *client, int type, int count, const int *ids, double time,
                          const short *statuses, const double *values, int *errors);

/* Records of any mix of points and times into the history: record i is
 * (ids[i], times[i], statuses[i], values[i]). Records are grouped by point
 * (ascending id, each point's records in array order); errors[i] receives
 * the code of record i's point. 0 for count <= 0. */
ZC_API int zc2_write_archive(ZCClient *client, int type, int count, const int *ids,
                             const double *times, const short *statuses, const double *values,
                             int *errors);

/* zc2_write_archive into the cache. */
ZC_API int zc2_write_cache(ZCClient *client, int type, int count, const int *ids,
                           const double *times, const short *statuses, const double *values,
                           int *errors);

/*
 * Alarm reads: the current ("real") alarms, or those between begin and end
 * ("hist"), of points or of all children of one node. On success *result
 * receives one result with every record the server sent (free it with
 * zc2_alarm_free_result); it is untouched for an empty request, which
 * returns 0. -1 for null arguments; -10, -97, -98 as above.
 */
ZC_API int zc2_get_real_alarm_byid(ZCClient *client, int count, const int *ids,
                                   ZCResult **result);
ZC_API int zc2_get_real_alarm_byname(ZCClient *client, ZCGroup *group, ZCResult **result);
ZC_API int zc2_get_real_child_alarm_byid(ZCClient *client, int id, ZCResult **result);
ZC_API int zc2_get_real_child_alarm_byname(ZCClient *client, const char *name,
                                           ZCResult **result);
ZC_API int zc2_get_hist_alarm_byid(ZCClient *client, int count, const int *ids, double begin,
                                   double end, ZCResult **result);
ZC_API int zc2_get_hist_alarm_byname(ZCClient *client, ZCGroup *group, double begin, double end,
                                     ZCResult **result);
ZC_API int zc2_get_hist_child_alarm_byid(ZCClient *client, int id, double begin, double end,
                                         ZCResult **result);
ZC_API int zc2_get_hist_child_alarm_byname(ZCClient *client, const char *name, double begin,
                                           double end, ZCResult **result);

/* The next alarm record of an alarm result, in the order the server sent
 * them: 1 delivered into *value; 0 none left; -1 for a result that is not
 * an alarm result, or a null argument. */
ZC_API int zc2_alarm_fetch_value(ZCResult *result, ZCAlarmValue *value);

/* Acknowledges the alarms of points by id / by the group's names;
 * results[i] receives point i's code. The result is that of a field update
 * (0 for an empty request). */
ZC_API int zc2_alarm_ack_byid(ZCClient *client, int count, const int *ids, int *results);
ZC_API int zc2_alarm_ack_byname(ZCClient *client, ZCGroup *group, int *results);

/* Inhibits (inhibit non-zero) or releases (zero) the alarms of points; as
 * the acknowledge calls otherwise. */
ZC_API int zc2_alarm_inhibit_byid(ZCClient *client, int count, const int *ids,
                                  unsigned int inhibit, int *results);
ZC_API int zc2_alarm_inhibit_byname(ZCClient *client, ZCGroup *group, unsigned int inhibit,
                                    int *results);

/* Updates the fields listed in `codes` (two-letter codes separated by ',',
 * at most 128) of `count` points from query objects (zc2_new_query_*);
 * results[i] receives object i's code. Always sent to the primary server.
 * 0 for count <= 0; -10 for a null object, a missing name, a malformed code
 * or a code an object has no value for (nothing sent); -11, -97, -98. */
ZC_API int zc2_update(ZCClient *client, const char *codes, int count, ZCObject **objects,
                      int *results);

/* Alarm records written: one per point (ids[i], times[i], statuses[i],
 * values[i]); results[i] receives point i's code. 0 for count <= 0. */
ZC_API int zc2_update_alarm(ZCClient *client, int type, int count, const int *ids,
                            const double *times, const short *statuses, const double *values,
                            int *results);

/* @@writes@@ */

/* ======================================================================== */
/* Values                                                                   */
/* ======================================================================== */
/* Releases a TypedValue and its bytes. Does nothing for null or for a record
 * with VALUE_FLAG_ARENA (it belongs to its table). Records from elsewhere are
 * malloc blocks; for types above VALUE_DATETIME a non-null payload pointer is
 * released as well. Returns nothing. */
ZC_API void zc2_free_value(TypedValue *value);

/* @@values@@ */

/* ======================================================================== */
/* Tables                                                                   */
/* ======================================================================== */
/*
 * A table holds columns (added while it has no rows) and rows of typed
 * values. Every accessor and binder works on the handle's current row: a
 * table's row made current by zc2_append_row, zc2_append or zc2_set_rowid,
 * or the row of a cursor from zc2_new_row. A null handle, no current row or
 * a column index outside 0 .. count-1 reads as absent (0, 0.0, null) and
 * binds nothing.
 *
 * Texts and values returned by zc2_column_string and zc2_column_value live
 * in the table's scratch memory: each stays valid until two further scratch
 * blocks of 4096 bytes have been used after the one holding it (roughly,
 * for the next few kilobytes of results), and never past
 * zc2_clear_table/zc2_free_table. Copy what you keep.
 */

/* A new table with no columns and no rows; the name (may be empty) is cut to
 * 31 characters. Null when memory runs out. Release with zc2_free_table. */
ZC_API ZCBaseObject *zc2_new_table(const char *name);

/* Destroys a table, its rows, cursors and memory; null is ignored. A table
 * attached to a message belongs to the message: do not free it. */
ZC_API void zc2_free_table(ZCBaseObject *table);

/* Drops every row (and every cursor of the table); the columns stay and the
 * memory is reused by the next rows. */
ZC_API void zc2_clear_table(ZCBaseObject *table);

/* A new table with the same name, columns and rows; null for null or when
 * memory runs out. */
ZC_API ZCBaseObject *zc2_copy_table(ZCBaseObject *table);

/*
 * Adds a column: name (at most 31 characters), VALUE_* type (0 .. 11),
 * length (strings and binary of 1 .. 255 bytes are fixed-width, 0 or more
 * than 255 variable; numbers take their natural width), mask (non-zero: an
 * integer column carrying a mask after its value), and two optional texts
 * (the second is sent with the column as its expression). Column names are
 * told apart by their first four characters, ignoring letter case. 0, or -1
 * when the table is null or has rows, or the type is above 11.
 */
ZC_API int zc2_add_column(ZCBaseObject *table, const char *name, int type, int length, int mask,
                          const char *text, const char *expression);

/* Number of columns / rows; 0 for null. */
ZC_API int zc2_column_count(ZCBaseObject *table);
ZC_API int64_t zc2_row_count(ZCBaseObject *table);

/* Makes room for `rows` rows without creating any: 0, or -1. */
ZC_API int zc2_reserve(ZCBaseObject *table, int64_t rows);

/* Appends an empty row (every value absent) and makes it current: 0, or -1
 * (null table, out of memory). */
ZC_API int zc2_append_row(ZCBaseObject *table);

/* Appends a row, makes it current and copies the current row of `row` (a
 * table or cursor, possibly of another table) into it by column name,
 * converting values whose types differ; tables of the same layout copy
 * as raw bytes. 0, or -1 when a handle is null or memory runs out. */
ZC_API int zc2_append(ZCBaseObject *table, ZCBaseObject *row);

/* Removes the last row, if any (when it was current, no row is current
 * afterwards): 0, or -1 for null. */
ZC_API int zc2_rollback(ZCBaseObject *table);

/* Makes row `index` current: 0; -1 (and no current row) outside
 * 0 .. count-1. */
ZC_API int zc2_set_rowid(ZCBaseObject *table, int64_t index);

/* A row cursor with an empty row of the table's columns, for building a row
 * to zc2_append elsewhere. It belongs to the table and lives until the table
 * is cleared or freed. Null for null. A cursor made before a column was
 * added reads as absent and takes no values. */
ZC_API ZCBaseObject *zc2_new_row(ZCBaseObject *table);

/* Index of the column whose name matches `name` in its first four
 * characters (ignoring case), or -1. */
ZC_API int zc2_column_index(ZCBaseObject *table, const char *name);

/* The column's name (zero-terminated, valid while the table lives), or null
 * outside 0 .. count-1. */
ZC_API const char *zc2_column_name(ZCBaseObject *table, int index);

/* Declared VALUE_* type / length (0 for variable width); 0 outside. */
ZC_API int zc2_column_type(ZCBaseObject *table, int index);
ZC_API int zc2_column_length(ZCBaseObject *table, int index);

/* 1 when the current row holds no value in the column (also for a null
 * handle, no row or an index outside), else 0. */
ZC_API int zc2_column_null(ZCBaseObject *handle, int index);

/* The value's bytes inside the row (a variant's after its tag byte), or null
 * when absent; valid until the value changes. */
ZC_API const void *zc2_column_binary(ZCBaseObject *handle, int index);

/* Byte count of the value: a variable cell's length (a variant's without its
 * tag), a fixed string's declared length less trailing zero bytes, another
 * fixed column's width. 0 when no row or index outside. */
ZC_API int zc2_column_bytes(ZCBaseObject *handle, int index);

/* The value converted: integer (floating values truncated, text parsed,
 * "0x" text as hexadecimal), double, text (null when absent; in scratch
 * memory), a TypedValue (type 0 when absent; in scratch memory with
 * VALUE_FLAG_ARENA, so zc2_free_value leaves it alone), or the value's type
 * (0 when absent, a variant's tag). */
ZC_API int64_t zc2_column_int(ZCBaseObject *handle, int index);
ZC_API double zc2_column_double(ZCBaseObject *handle, int index);
ZC_API const char *zc2_column_string(ZCBaseObject *handle, int index);
ZC_API TypedValue *zc2_column_value(ZCBaseObject *handle, int index);
ZC_API int zc2_value_type(ZCBaseObject *handle, int index);

/* Binders: store a value into the column of the current row, converted to
 * the column's type, and mark it present. A masked integer column keeps the
 * mask after the value (-1: all bits). A null text or pointer makes the value
 * absent. Return nothing. */
ZC_API void zc2_bind_bool(ZCBaseObject *handle, int index, int value);
ZC_API void zc2_bind_int8(ZCBaseObject *handle, int index, int value, int64_t mask);
ZC_API void zc2_bind_int16(ZCBaseObject *handle, int index, int value, int64_t mask);
ZC_API void zc2_bind_int32(ZCBaseObject *handle, int index, int value, int64_t mask);
ZC_API void zc2_bind_int(ZCBaseObject *handle, int index, int64_t value, int64_t mask);
ZC_API void zc2_bind_float(ZCBaseObject *handle, int index, float value);
ZC_API void zc2_bind_double(ZCBaseObject *handle, int index, double value);
ZC_API void zc2_bind_string(ZCBaseObject *handle, int index, const char *text);
ZC_API void zc2_bind_binary(ZCBaseObject *handle, int index, const void *data, int length);
ZC_API void zc2_bind_value(ZCBaseObject *handle, int index, const TypedValue *value);

/* @@tables@@ */

/* ======================================================================== */
/* Request and response messages                                            */
/* ======================================================================== */
/*
 * A select round trip on a buffer (zc2_get_stream of a client):
 *   service_t *req = zc2_new_request();
 *   zc2_set_option(req, "Action", "Select");  ... table, keys, filters
 *   zc2_write_request(buf, req); zc2_flush_content(buf);
 *   service_t *resp; zc2_get_response(buf, &resp);
 *   if (zc2_get_table(resp)) read batches with zc2_next_content until *end;
 *   zc2_free_request(req); zc2_free_response(resp);
 */

/* A new empty message, or null when memory runs out. */
ZC_API service_t *zc2_new_request(void);

/* Destroy a message with its table, options, keys and filters; null is
 * ignored. (zc2_free_service, the C++ name, is the same.) */
ZC_API void zc2_free_request(service_t *message);
ZC_API void zc2_free_response(service_t *message);

/* Attaches a table, which the message then owns and frees (a table attached
 * before is freed, unless it is the same one); a named table also sets the
 * option "Table". A null table detaches the current one, handing it back to
 * the caller. A null message is ignored. */
ZC_API void zc2_set_table(service_t *message, ZCBaseObject *table);

/* The message's table (owned by the message), or null. */
ZC_API ZCBaseObject *zc2_get_table(service_t *message);

/* The "Errno" and "Error" of a message (0 and "" when none; valid while the
 * message lives), and 1 when it came back through a gateway as one byte. */
ZC_API int zc2_get_errno(service_t *message);
ZC_API const char *zc2_get_error(service_t *message);
ZC_API int zc2_has_wall(service_t *message);

/* Writes a message's header (options, columns, keys, filters) into the
 * buffer after discarding anything unsent; behind a gateway the option
 * "Option" is first prefixed with "iso," or "wall,". 0, or non-zero when a
 * write failed. Rows follow with zc2_write_content; zc2_flush_content ends
 * the message. */
ZC_API int zc2_write_request(ZCBuffer *buffer, service_t *message);

/* Sets "Errno" (and "Reqid" when not 0) from the message, then writes it as
 * zc2_write_request does. */
ZC_API int zc2_write_response(ZCBuffer *buffer, service_t *message);

/* Reads one message header into a new message in *out (null on failure):
 * 0; -1 an unexpected byte or unknown key kind; 1 a key or column name too
 * long; -96 out of memory; another non-zero code when the data ran short or
 * the connection failed. The server's own error is in zc2_get_errno and
 * zc2_get_error of the message. */
ZC_API int zc2_get_request(ZCBuffer *buffer, service_t **out);
ZC_API int zc2_get_response(ZCBuffer *buffer, service_t **out);

/* Writes every row of the table as one batch: 0, or non-zero (-1 for a null
 * argument). */
ZC_API int zc2_write_content(ZCBuffer *buffer, ZCBaseObject *table);

/* Reads one batch of rows into the table (cleared first when `clear` is
 * non-zero): 0 with *end 0 after a batch, 0 with *end 1 at the end of the
 * message; otherwise the failure code (rows read before the bad one stay).
 * With a null table it only reads the end marker. */
ZC_API int zc2_next_content(ZCBuffer *buffer, ZCBaseObject *table, int clear, int *end);

/* Writes the end marker and sends the message: 0 or the send's code. */
ZC_API int zc2_flush_content(ZCBuffer *buffer);

/* Sends what is pending as the end of a message: 0 or the send's code. */
ZC_API int zc2_flush(ZCBuffer *buffer);

/* A 64-bit identifier of a name (letter case and '.' versus '/' do not
 * matter); 0 for an empty or null name. */
ZC_API int64_t zc2_make_uuid(const char *name);

/* @@messages@@ */

/* ======================================================================== */
/* Options, keys and filters                                                */
/* ======================================================================== */
/* A filter condition: column name, operator (0 "=", 1 "!=", 2 ">", 3 "<",
 * 4 ">=", 5 "<=", 6 "in", 7 "not in", 8 "like", 9 "not like", 10 "regexp"),
 * value text, and relation to the conditions before it (0 AND, 1 OR). */
typedef struct filter_t {
    char *name;
    char *value;
    int8_t op;
    int8_t relation;
} filter_t;

/* Sets the option `key` to a copy of `text` (null removes it). 0 when the
 * key is one the message mirrors ("Table", "Action", "Reqid", "Errno", ...),
 * 1 for another key with a text, 0 for another key without. */
ZC_API int zc2_set_option(service_t *message, const char *key, const char *text);

/* Sets an integer option (32-bit when it fits, else 64-bit). Returns 0. */
ZC_API int zc2_set_option_int(service_t *message, const char *key, int64_t value);

/* Sets an option from a TypedValue (copied; type 0 removes it). Returns 0. */
ZC_API int zc2_set_option_value(service_t *message, const char *key, const TypedValue *value);

/* The stored option (owned by the message), or null. */
ZC_API const TypedValue *zc2_get_option_value(service_t *message, const char *key);

/* The option's text in `buffer` (zero-filled first; numbers formatted, a
 * string's first size-1 bytes; other types leave it empty): the buffer, or
 * null when there is no such option. */
ZC_API char *zc2_get_option(service_t *message, const char *key, char *buffer, int size);

/* The option as integer (doubles truncated, texts parsed, "0x" texts as
 * hexadecimal); 0 when missing or of another type. */
ZC_API int64_t zc2_get_option_int(service_t *message, const char *key);

/* Integer keys (the option "Key" names their column when key_name is not
 * empty). Replaces earlier keys. Returns 0. */
ZC_API int zc2_set_indices(service_t *message, const char *key_name, int count, const int64_t *keys);

/* Text keys ("GN" for point names). Replaces earlier keys. Returns 0. */
ZC_API int zc2_set_indices_string(service_t *message, const char *key_name, int count,
                                  const char *const *keys);

/* The keys: integer keys into *ints (and null *texts), or text keys into
 * *texts (and null *ints); returns their count. The arrays belong to the
 * message. Either out pointer may be null. */
ZC_API int zc2_get_indices(service_t *message, int64_t **ints, char ***texts);

/* Appends a filter with copies of both texts (both must be given: -1
 * otherwise). 0, or -1. */
ZC_API int zc2_add_filter(service_t *message, const char *name, int op, const char *value, int relation);
ZC_API int zc2_add_filter_t(service_t *message, const filter_t *filter);

/* Removes every filter. */
ZC_API void zc2_clear_filter(service_t *message);

/* Filter `index` inside the message (valid until the list changes), or null
 * outside 0 .. count-1. */
ZC_API const filter_t *zc2_get_filter(service_t *message, int index);
ZC_API int zc2_get_filter_count(service_t *message);

/* @@options@@ */

/* ======================================================================== */
/* Control: status commands and control writes                              */
/* ======================================================================== */
/*
 * Status commands change chosen bits of points' current status words,
 * optionally with a new value, as an "Update" of the "Realtime" table on
 * the connection of the first point:
 *   1  clears 0x0020                 4  sets 0x0100 with the values (force)
 *   2  sets/clears 0x0040 by flag    5  clears 0x0100 (clear the force)
 *   3  sets/clears 0x2000 by flag    6  writes the whole word 0 and values
 * results[i] receives point i's code from the reply's "EC" column, or -1
 * when the reply gave none (a short or refused reply). Returns 0 (also for
 * count 0 and whenever the reply carried a table), -10 for a command outside
 * 1..6, -1 for a negative count or a null array, -98 without a usable
 * connection, the failing table-protocol step's code, or the server's error
 * number when the reply carried no table. values[] is read for commands 4
 * and 6 only.
 */
ZC_API int zc2_command(ZCClient *client, int command, int count, const int *ids, int flag,
                       const double *values, int *results);
ZC_API int zc2_command_tags(ZCClient *client, int command, int count, const char *const *names,
                            int flag, const double *values, int *results);
/* Command 4: forces the values. */
ZC_API int zc2_force(ZCClient *client, int count, const int *ids, const double *values,
                     int *results);
ZC_API int zc2_force_tags(ZCClient *client, int count, const char *const *names,
                          const double *values, int *results);
/* Command 5: clears the force. */
ZC_API int zc2_clear_force(ZCClient *client, int count, const int *ids, int *results);
ZC_API int zc2_clear_force_tags(ZCClient *client, int count, const char *const *names,
                                int *results);
/* Command 3 with the caller's flag. */
ZC_API int zc2_custom_control(ZCClient *client, int count, const int *ids, int flag,
                              int *results);
ZC_API int zc2_custom_control_tags(ZCClient *client, int count, const char *const *names,
                                   int flag, int *results);

/*
 * Control writes: timed values of a point type (0 AX, 1 DX, 2 I2, 3 I4,
 * 4 R8) sent as a current-value write flagged as a control command (0x0800)
 * or as its feedback (0x1000), routed by ids[0]. A null times array sends
 * time 0 for every point. results[i] receives point i's code. 0; -1 for a
 * bad type, a negative count or a null array; -98 without a usable
 * connection; -97 for a failed exchange (the connection broken); -10 for an
 * error reply.
 */
ZC_API int zc2_ctrl_command(ZCClient *client, int type, int count, const int *ids,
                            const double *times, const short *statuses, const double *values,
                            int *results);
ZC_API int zc2_ctrl_feedback(ZCClient *client, int type, int count, const int *ids,
                             const double *times, const short *statuses, const double *values,
                             int *results);

/* @@control@@ */

/* ======================================================================== */
/* Alarm and archive queries                                                */
/* ======================================================================== */
#ifndef ZC_TIMED_VALUE_DEFINED
#define ZC_TIMED_VALUE_DEFINED
/* One timed value: seconds since 1970, status word, value. */
typedef struct ZCTimedValue {
    double time;
    int16_t status;
    double value;
} ZCTimedValue;
#endif

/* One alarm of an alarm list. The first six fields are laid out as
 * ZCAlarmValue. GN, ED and EU come from the point's record (empty when the
 * point was not found); desc is a readable description of the alarm kind
 * (GBK text); state is 1 active and unacknowledged, 2 cleared but
 * unacknowledged, 3 active and acknowledged, 0 otherwise; AL and AC are the
 * alarm row's columns of those names. */
typedef struct ZCAlarmEntry {
    int32_t ID;
    double TF;
    double TA;
    double TM;
    int16_t DS;
    double AV;
    int32_t RT;
    char GN[60];
    char ED[60];
    char EU[20];
    char desc[32];
    int32_t state;
    int32_t AL;
    int32_t AC;
} ZCAlarmEntry;

/* A self-contained list of alarms; release with zc2_free_alarm. */
typedef struct ZCAlarmList {
    int64_t count;
    ZCAlarmEntry *entries;
} ZCAlarmList;

/* The records of one point; release with zc2_free_archive. */
typedef struct ZCArchive {
    int64_t count;
    ZCTimedValue *records; /* null when count is 0 */
} ZCArchive;

/*
 * Alarm queries on the primary connection. A condition text is a sequence
 * of clauses "NAME OP VALUE" joined by "and" / "or" (any case); OP is one of
 * = != > < >= <= in, not in, like, not like, regexp. Values keep their
 * quotes; a value with blanks must be in parentheses. On success *list is a
 * new list (possibly of 0 entries); on any failure it is null. Results: 0;
 * -10 a null list out or a condition that does not parse (nothing sent);
 * -96 out of memory; -98 no usable primary connection; the failing
 * table-protocol step's code; the server's error number when the alarm
 * reply carried no table (also "response error=N" on standard output); -10
 * when the alarm reply lacks one of the alarm columns.
 */
ZC_API int zc2_get_real_alarm_filter(ZCClient *client, const char *condition, ZCAlarmList **list);
/* Current alarms of the points whose name is like `pattern` (null: all),
 * of alarm level `level` when it is 1..8. */
ZC_API int zc2_get_real_alarm(ZCClient *client, const char *pattern, unsigned int level,
                              ZCAlarmList **list);
/* The same, restricted to the names matching the group code's pattern and
 * at most 3 characters of `tail`. */
ZC_API int zc2_get_real_alarm_oem(ZCClient *client, const char *pattern, const char *tail,
                                  int group, unsigned int level, ZCAlarmList **list);
/* Alarms raised in [begin, end]; rows `second` .. `second + first` - 1 when
 * either limit number is non-zero (sent as "Limit" = "second,first"). */
ZC_API int zc2_get_hist_alarm_filter(ZCClient *client, double begin, double end,
                                     const char *condition, int first, int second,
                                     ZCAlarmList **list);
ZC_API int zc2_get_hist_alarm(ZCClient *client, double begin, double end, const char *pattern,
                              unsigned int level, ZCAlarmList **list);
/* The number of alarms raised in [begin, end] matching the condition. */
ZC_API int zc2_get_hist_alarm_count(ZCClient *client, double begin, double end,
                                    const char *condition, int64_t *count);
/* Releases a list; null is ignored. */
ZC_API void zc2_free_alarm(ZCAlarmList *list);

/*
 * Archives by point name: span (zc2_get_archive) or plot
 * (zc2_get_archive_plot) records over [begins[i], ends[i]] at intervals[i]
 * seconds; ends[] is aligned in place as the history reads do. Names are
 * read on the servers that hold them, one history read per server. On
 * success archives[i] is a new archive (empty when the point had no
 * records) and errors[i] the point's code; on failure every archive is null.
 * Results as the history reads; -1 for a null array or name.
 */
ZC_API int zc2_get_archive(ZCClient *client, int count, const char *const *names,
                           const double *begins, double *ends, const int *intervals,
                           ZCArchive **archives, int *errors);
ZC_API int zc2_get_archive_plot(ZCClient *client, int count, const char *const *names,
                                const double *begins, double *ends, const int *intervals,
                                ZCArchive **archives, int *errors);
/* Releases each non-null archive of the array and sets its entry to null. */
ZC_API void zc2_free_archive(int count, ZCArchive **archives);
/* zc2_get_snap_byname and zc2_get_value_byname for an array of names. */
ZC_API int zc2_get_snapshot(ZCClient *client, int count, const char *const *names, double time,
                            short *statuses, double *values, int *errors);
ZC_API int zc2_get_value(ZCClient *client, int count, const char *const *names, double *times,
                         short *statuses, double *values, int *errors);

/* @@queries@@ */

/* ======================================================================== */
/* Subscriptions                                                            */
/* ======================================================================== */
/* A subscription: a connection of its own to the primary server, one table
 * request marked asynchronous, and a receive thread that hands every pushed
 * response to the application's callback. */
typedef struct ZCAsync ZCAsync;

/* ZCTimedValue (time, status, value): see the alarm and archive queries. */

/* Called on the receive thread with every response; the response belongs
 * to the callback, which releases it with zc2_free_response. Its "Errno"
 * is the server's, or ZC_ERR_COMM (-97) when the connection failed (the
 * thread reconnects after about 31 s), or ZC_ERR_RECONNECTED (-90) once
 * the request was sent again. The result is ignored. */
typedef int (*ZCAsyncCallback)(void *user, service_t *response);
/* Called once with the user data when the subscription is closed. */
typedef void (*ZCCloseCallback)(void *user);
/* Called on the receive thread once per row of a realtime subscription; on
 * a connection failure with id 0, the name "NETWORK_ERROR" (-97),
 * "NETWORK_RESUME" (-90) or "ERROR", and the error number as the value.
 * The name and the value live for the call only. The result is ignored. */
typedef int (*ZCRealtimeCallback)(void *user, int id, const char *name, ZCTimedValue *value);

/* Opens a subscription with `request` (its options "Async" and "Action"
 * become "1" and "Select"). The handle, or null with *error set: -98 when
 * the client is not connected or no connection of its own could be made
 * (the request then stays the caller's), otherwise the code that ended the
 * receive thread (the request is then released). Null without touching
 * *error when an argument is null. From the handle on, the request belongs
 * to the subscription. */
ZC_API ZCAsync *zc2_open_async(ZCClient *client, service_t *request, ZCAsyncCallback callback,
                               void *user, int *error);

/* Ends the subscription: closes its connection, joins its thread, calls the
 * close callback and releases everything. Never call it from a callback.
 * Null does nothing. */
ZC_API void zc2_close_async(ZCAsync *handle);

/* Adds (subscribe non-zero) or removes (zero) points by id while the
 * subscription runs; a later reconnect subscribes the current set again.
 * 0, the send's code, or -1 for a null handle. The server's answer comes to
 * the callback. */
ZC_API int zc2_async_subscribe(ZCAsync *handle, unsigned int count, const int64_t *ids, int subscribe);
ZC_API int zc2_async_subscribe_tags(ZCAsync *handle, unsigned int count, const char *const *names,
                                    int subscribe);

/* Control changes of the given points (table "Realtime", a snapshot
 * first). Null on a null argument or count 0, else as zc2_open_async. */
ZC_API ZCAsync *zc2_ctrl_subcribe(ZCClient *client, int count, const int *ids, ZCAsyncCallback callback,
                                  void *user, int *error);
ZC_API ZCAsync *zc2_ctrl_subcribe_tags(ZCClient *client, int count, const char *const *names,
                                       ZCAsyncCallback callback, void *user, int *error);

/* Current values of every point of every database, one callback per row;
 * `type_filter` (or null) selects a point type, `snapshot` non-zero asks
 * for the current values first. Null with *error -98 when not connected;
 * null with *error untouched when the tree holds no database. */
ZC_API ZCAsync *zc2_realtime_open_async(ZCClient *client, const char *type_filter, int snapshot,
                                        ZCRealtimeCallback callback, void *user, int *error);

/* @@subscriptions@@ */

/* ======================================================================== */
/* Time, sleep and tokens                                                   */
/* ======================================================================== */
/* Local calendar fields (year, month 1-12, day, hour, minute, second; out of
 * range fields are normalised) taken as standard time, without daylight
 * saving. Returns seconds since 1970-01-01 00:00 UTC, or -1 when the date
 * (after normalising) lies before 1969 or after 3000 or its time does not
 * fit in an int. */
ZC_API int zc2_encode_time(int year, int month, int day, int hour, int minute, int second);

/* Breaks a time down in local time (daylight saving applied) into year,
 * month 1-12, day, hour, minute, second. Null pointers are skipped one by
 * one; when the time cannot be broken down nothing is written. Thread-safe.
 * Returns nothing. */
ZC_API void zc2_decode_time(int time, int *year, int *month, int *day, int *hour, int *minute,
                            int *second);

/* Suspends the calling thread for milliseconds + 1 (a negative count counts
 * as 0, so every call yields for at least 1 ms). Returns nothing. */
ZC_API void zc2_sleep(int milliseconds);

/* Token of 1..4092 bytes of data: AES-128-CBC under the library's key, then
 * Base64. Returns a new zero-terminated text (its length in *out_length), or
 * null when a pointer is null, the length is outside 1..4092 or memory runs
 * out. Release the text with zc2_free_text (it is a malloc block, so free()
 * works too). Safe to call from several threads at once. */
ZC_API char *zc2_token_encode(int *out_length, const void *data, int length);

/* Text of a token of 4..4096 characters (a multiple of 4). Returns a new
 * zero-terminated text, which ends at the first zero byte of the decrypted
 * data (a text shorter than 16 bytes comes back with its fill bytes, each
 * holding the fill count), its length in *out_length; null when a pointer is
 * null, the length is not acceptable or memory runs out. A wrong token gives
 * arbitrary bytes, not an error. Release with zc2_free_text (or free()).
 * Safe to call from several threads at once. */
ZC_API char *zc2_token_decode(int *out_length, const char *token, int length);

/* Releases a text returned by zc2_token_encode or zc2_token_decode; null is
 * ignored. Returns nothing. */
ZC_API void zc2_free_text(char *text);

/* @@util@@ */

/* ======================================================================== */
/* Second-generation interface                                              */
/* ======================================================================== */
/*
 * A server handle is a client handle (zc3_open_server = zc2_init). Query
 * and delete calls only prepare a request and return it in a ZC3Result;
 * zc3_result_iterator sends it on the server's primary connection, reads
 * the whole response and returns an iterator over its rows, read by column
 * name (upper-cased, matched exactly). Modify calls make a request without
 * a server; fill calls or a request iterator add its rows and zc3_commit
 * binds it to a server. All calls on one server share its primary
 * connection: one thread at a time.
 *
 *   ZC3Result *r = zc3_get_value(server, ids, 2);
 *   ZC3Iterator *it = zc3_result_iterator(r);      row 0 is current
 *   do { zc3_iterator_get_double(it, "AV", &v); } while (zc3_iterator_next(it) == 0);
 *   zc3_free_iterator(it); zc3_free_result(r);
 *
 * Times are whole seconds since 1970 (UTC); requests carry them as local
 * time texts "%Y-%m-%d %H:%M:%S".
 */
typedef struct ZC3Result ZC3Result;
typedef struct ZC3Iterator ZC3Iterator;

/* A statistics row: the first field comes from "MINTIME" like min_time. */
typedef struct ZC3Statistic {
    double time;      /* "MINTIME" */
    double max_value; /* "MAXV" */
    int max_time;     /* "MAXTIME", truncated */
    double min_value; /* "MINV" */
    int min_time;     /* "MINTIME", truncated */
    double average;   /* "AVGV" */
} ZC3Statistic;

/* Server handles. zc3_open_server: zc2_init(options, host, port, timeout,
 * user, password); `reserved` is not read. Null on failure. */
ZC_API ZCClient *zc3_open_server(const char *host, int port, const char *user, const char *password,
                                 int timeout, int reserved, int options);
ZC_API void zc3_close_server(ZCClient *server);
/* The server's clock (seconds, unsigned); 0 when the call failed. */
ZC_API uint64_t zc3_server_time(ZCClient *server);

/* Results. zc3_commit takes ownership of the request (null server or
 * request: null). zc3_result_iterator exchanges the request (again on each
 * call) and returns a result iterator, or null on any failure. */
ZC_API ZC3Result *zc3_commit(ZCClient *server, service_t *request);
ZC_API void zc3_free_result(ZC3Result *result);
ZC_API ZC3Iterator *zc3_result_iterator(ZC3Result *result);
/* A request iterator that fills the table of `request` (not owned). */
ZC_API ZC3Iterator *zc3_request_iterator(service_t *request);
ZC_API void zc3_free_iterator(ZC3Iterator *iterator);
/* -10 for null, else 0 (the server's "Errno" is not surfaced here). */
ZC_API int zc3_result_error(void *handle);
ZC_API int zc3_iterator_separator(void *handle);
/* Kept for compatibility: do nothing and return 0. */
ZC_API int zc3_result_count(void *handle);
ZC_API int zc3_error_message(void *handle);
ZC_API int zc3_iterator_set_template(void *handle);
ZC_API void zc3_free_request(void *handle);

/* Result iterator: 0 moved to the next row, 1 no further row. Request
 * iterator: ends the template (first call) and returns 0. -10 for null. */
ZC_API int zc3_iterator_next(ZC3Iterator *iterator);
/* Getters of the current row: 0, or -10 (nothing written) for a null
 * argument, no row, an unknown column, or (texts) an absent value or a
 * text that does not fit with its zero in `length` bytes. */
ZC_API int zc3_iterator_get_int(ZC3Iterator *iterator, const char *name, int *value);
ZC_API int zc3_iterator_get_double(ZC3Iterator *iterator, const char *name, double *value);
ZC_API int zc3_iterator_get_string(ZC3Iterator *iterator, const char *name, char *buffer, int length);
ZC_API int zc3_iterator_get_id(ZC3Iterator *iterator, int *value);
ZC_API int zc3_iterator_get_name(ZC3Iterator *iterator, char *buffer, int length);
/* Fills the fields whose columns exist; -10 for null or no rows. */
ZC_API int zc3_iterator_get_statistic(ZC3Iterator *iterator, ZC3Statistic *statistic);
/* The current row's "EC"; 0 without rows or without that column; -10 for
 * null. */
ZC_API int zc3_iterator_error(ZC3Iterator *iterator);
/* Request iterator setters: before the first zc3_iterator_next each adds a
 * column (int32, double, variable string) and keeps its value for the first
 * row; after it, values fill the columns in order, a new row at column 0,
 * and the name is not read. 0; -10 for null. */
ZC_API int zc3_iterator_set_int(ZC3Iterator *iterator, const char *name, int value);
ZC_API int zc3_iterator_set_double(ZC3Iterator *iterator, const char *name, double value);
ZC_API int zc3_iterator_set_string(ZC3Iterator *iterator, const char *name, const char *text);
ZC_API int zc3_iterator_set_id(ZC3Iterator *iterator, int value);
ZC_API int zc3_iterator_set_name(ZC3Iterator *iterator, const char *text);

/* Groups: tables "Point" of one column, "GN" (kind 0) or "ID" (kind 1). */
ZC_API ZCBaseObject *zc3_create_group(int kind);
ZC_API int zc3_group_add_id(ZCBaseObject *group, int id);
ZC_API int zc3_group_add_name(ZCBaseObject *group, const char *name);
ZC_API int zc3_group_count(ZCBaseObject *group);
ZC_API void zc3_free_group(ZCBaseObject *group);

/* Queries: a prepared "Select" (children: "ExecSQL"); nothing is sent. Ids
 * become integer keys, a group's members text keys. Null when memory runs
 * out (zc3_get_id_g also for a null server or group). Arguments named
 * `unused` are not read. */
ZC_API ZC3Result *zc3_get_value(ZCClient *server, const int *ids, int count);
ZC_API ZC3Result *zc3_get_value_g(ZCClient *server, ZCBaseObject *group);
ZC_API ZC3Result *zc3_get_info(ZCClient *server, const int *ids, int count);
ZC_API ZC3Result *zc3_get_info_g(ZCClient *server, ZCBaseObject *group);
ZC_API ZC3Result *zc3_get_id_g(ZCClient *server, ZCBaseObject *group);
ZC_API ZC3Result *zc3_get_child_info(ZCClient *server, int node_id);
ZC_API ZC3Result *zc3_get_child_value(ZCClient *server, int node_id);

/* History ("Archive"): "mode" raw, plot, span or stat (interval end -
 * begin), snapshots as raw with begin = end = time and interval 1, top
 * reads with "Limit" "0,<limit>". */
ZC_API ZC3Result *zc3_get_raw_history(ZCClient *server, int unused, int begin, int end, int interval,
                                      const int *ids, int count);
ZC_API ZC3Result *zc3_get_plot_history(ZCClient *server, int unused, int begin, int end, int interval,
                                       const int *ids, int count);
ZC_API ZC3Result *zc3_get_span_history(ZCClient *server, int begin, int end, int interval,
                                       const int *ids, int count);
ZC_API ZC3Result *zc3_get_stat_history(ZCClient *server, int begin, int end, int interval,
                                       const int *ids, int count);
ZC_API ZC3Result *zc3_get_snap_history(ZCClient *server, int unused, int time, const int *ids, int count);
ZC_API ZC3Result *zc3_get_raw_top_history(ZCClient *server, int unused, int limit, int begin, int end,
                                          int interval, const int *ids, int count);
ZC_API ZC3Result *zc3_get_raw_history_g(ZCClient *server, ZCBaseObject *group, int unused, int begin,
                                        int end, int interval);
ZC_API ZC3Result *zc3_get_plot_history_g(ZCClient *server, ZCBaseObject *group, int unused, int begin,
                                         int end, int interval);
ZC_API ZC3Result *zc3_get_span_history_g(ZCClient *server, ZCBaseObject *group, int begin, int end,
                                         int interval);
ZC_API ZC3Result *zc3_get_stat_history_g(ZCClient *server, ZCBaseObject *group, int begin, int end,
                                         int interval);
ZC_API ZC3Result *zc3_get_snap_history_g(ZCClient *server, ZCBaseObject *group, int unused, int time);
ZC_API ZC3Result *zc3_get_raw_top_history_g(ZCClient *server, ZCBaseObject *group, int unused, int limit,
                                            int begin, int end, int interval);

/* Modifications: action 0 "Update", 1 "Insert", 2 "Delete", else empty.
 * New requests (release with zc2_free_request, or commit them); null when
 * memory runs out. */
ZC_API service_t *zc3_modify_value(void);
ZC_API service_t *zc3_modify_history(void *unused, int action, int id);
ZC_API service_t *zc3_modify_history_multi(void *unused, int action, int time);
ZC_API service_t *zc3_modify_info(void *unused, int action);
ZC_API service_t *zc3_modify_info_ext(void *unused, const char *table, int action);
/* One row "ID", "TM", "DS", "AV" (the layout is made when the request has
 * no table; an existing table gets the values by position). 0; -10 for a
 * null request; -96 when memory runs out. */
ZC_API int zc3_fill_value(service_t *request, int id, int time, int status, double value);
ZC_API int zc3_fill_history(service_t *request, int time, int status, double value);
ZC_API int zc3_fill_history_multi(service_t *request, int id, int status, double value);

/* Deletes. zc3_delete_info(_g) prepare the request; zc3_delete_history
 * runs it at once: 0, the response's error number, or a failure code. */
ZC_API ZC3Result *zc3_delete_info(ZCClient *server, const int *ids, int count);
ZC_API ZC3Result *zc3_delete_info_g(ZCClient *server, ZCBaseObject *group);
ZC_API int zc3_delete_history(ZCClient *server, int id, int begin, int end);

/* One-shot writers: log in as "sis" (timeout 120 s), write doubles through
 * the binary cache (value), cache-one (history) or snapshot (history_multi)
 * commands, close. A time element counts by its low 32 bits (signed), a
 * status by its low 16 bits. -10 when the login fails; -1 for a negative
 * count or a null array; else the command's code. The udp names are the
 * same calls. */
ZC_API int zc3_tcp_write_value(const char *host, int port, const int *ids, const int64_t *times, int count,
                               const int *statuses, const double *values);
ZC_API int zc3_tcp_write_history(const char *host, int port, int id, const int64_t *times, int count,
                                 const int *statuses, const double *values);
ZC_API int zc3_tcp_write_history_multi(const char *host, int port, int time, const int *ids, int count,
                                       const int *statuses, const double *values);
ZC_API int zc3_udp_write_value(const char *host, int port, const int *ids, const int64_t *times, int count,
                               const int *statuses, const double *values);
ZC_API int zc3_udp_write_history(const char *host, int port, int id, const int64_t *times, int count,
                                 const int *statuses, const double *values);
ZC_API int zc3_udp_write_history_multi(const char *host, int port, int time, const int *ids, int count,
                                       const int *statuses, const double *values);

/* @@api3@@ */


#ifdef __cplusplus
} /* extern "C" */

/* Exports whose symbol names carry their parameter types (C++ linkage). */
/* zc2_update with update flags (bit 0: objects by name; other bits are
 * passed to the server as given). */
ZC_API int zc2_update_(ZCClient *client, int flags, const char *codes, int count,
                       ZCObject **objects, int *results);

/* zc2_write_archive with write flags: 0x0004 into the cache, 0x0008 no
 * reply (returns 0 once sent); other bits are passed as given, except bit 0
 * (points always go by id). */
ZC_API int zc2_write_archive_(ZCClient *client, int type, int count, const int *ids,
                              const double *times, const short *statuses, const double *values,
                              int *errors, int flags);

/* Messages and filters (symbol names carry their parameter types). */
/* Destroys a message; the same as zc2_free_request. */
ZC_API void zc2_free_service(service_t *message);

/* Updates only the mirror field of `key` from a text (null empties it): 0
 * for a mirrored key; else 1 with a text, 0 without. */
ZC_API int zc2_check_option(service_t *message, const char *key, const char *text);

/* Updates the mirror of "Async", "Errno" or "Reqid" from an integer: 0; 1
 * for any other key. */
ZC_API int zc2_check_option(service_t *message, const char *key, int value);

/* Releases `count` filter records and their texts (malloc blocks); the
 * array itself is not released. */
ZC_API void zc2_free_filter(filter_t **filters, int count);
/* @@cplusplus@@ */
#endif

#endif /* ZCAPI4_H */
