/* A plain C99 program using the library through its header only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zcapi4.h"

/* Each failed CHECK adds one; the exit status is derived from this count. */
static int failures = 0;

/* The do/while(0) wrapper makes the macro a single statement; a failed check is reported and
   counted, and the program goes on, so one run reports every failing check. */
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            failures++;                                                     \
        }                                                                   \
    } while (0)

int main(void) {
    /* Checked so C callers can compare results against 0. */
    CHECK(ZC_OK == 0);
    {
        /* A table and a request message from C; a stored message read back
         * through a memory stream. */
        static const unsigned char stored[] = {0x01, 0x00, 0x00, 0x09, 0x81, 0xa5, 'E', 'r', 'r', 'n', 'o',
                                               0x07, 0xc0};
        ZCBaseObject *table = zc2_new_table("Point");
        service_t *req = zc2_new_request();
        service_t *resp = NULL;
        ZCBuffer *in = zc2_new_stream(stored, sizeof stored);
        CHECK(table != NULL && req != NULL && in != NULL);
        CHECK(zc2_add_column(table, "ID", VALUE_INT32, 0, 0, NULL, NULL) == 0);
        CHECK(zc2_add_column(table, "GN", VALUE_STRING, 0, 0, NULL, NULL) == 0);
        CHECK(zc2_append_row(table) == 0);
        /* Binds into the row just appended, which is the one the reads below see. */
        zc2_bind_int32(table, 0, 1001, -1);
        zc2_bind_string(table, 1, "W3.N1.P1");
        CHECK(zc2_column_int(table, 0) == 1001);
        CHECK(strcmp(zc2_column_string(table, 1), "W3.N1.P1") == 0);
        zc2_set_table(req, table);
        CHECK(zc2_get_table(req) == table);
        CHECK(zc2_set_option(req, "Action", "Select") == 0);
        CHECK(zc2_add_filter(req, "GN", 8, "W3.%", 0) == 0);
        CHECK(zc2_get_filter_count(req) == 1);
        /* The response is parsed from the stored bytes through the stream; the test expects error
           7 and no table. */
        CHECK(zc2_get_response(in, &resp) == 0 && resp != NULL);
        CHECK(zc2_get_errno(resp) == 7 && zc2_get_table(resp) == NULL);
        CHECK(zc2_make_uuid("abc") == 0x1EF9B64200112752LL);
        zc2_free_response(resp);
        zc2_free_request(req);
        zc2_free_stream(in);
    }
    CHECK(ZC_ERR_COMM == -97);
    {
        /* Time helpers (the test runs with TZ=UTC). */
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        /* Under UTC one day after the epoch is 86400 seconds. */
        CHECK(zc2_encode_time(1970, 1, 2, 0, 0, 0) == 86400);
        /* 86400 + 3661 is one day plus 1 hour, 1 minute and 1 second, hence 1970-01-02 01:01:01. */
        zc2_decode_time(86400 + 3661, &y, &mo, &d, &h, &mi, &s);
        CHECK(y == 1970 && mo == 1 && d == 2 && h == 1 && mi == 1 && s == 1);
        /* A date before the epoch is refused with -1. */
        CHECK(zc2_encode_time(1900, 1, 1, 0, 0, 0) == -1);
        zc2_sleep(0);
    }
    {
        /* Token round trip; returned texts are released with zc2_free_text. */
        const char secret[] = "operator password 42";
        int token_len = 0, text_len = 0;
        /* The 20-byte secret yields a 44-character token that is also zero-terminated, as strlen
           confirms. */
        char *token = zc2_token_encode(&token_len, secret, (int)strlen(secret));
        CHECK(token != NULL && token_len == 44 && strlen(token) == 44);
        if (token) {
            char *text = zc2_token_decode(&text_len, token, token_len);
            CHECK(text != NULL && text_len == (int)strlen(secret) && strcmp(text, secret) == 0);
            zc2_free_text(text);
        }
        zc2_free_text(token);
        /* An empty input gives no token. */
        CHECK(zc2_token_encode(&token_len, secret, 0) == NULL);
        /* Freeing a null text, like freeing a null value below, is accepted. */
        zc2_free_text(NULL);
    }
    zc2_free_value(NULL);
    {
        /* Client handle: refused arguments give null, null handles are safe. */
        char host[16];
        int t = 0;
        CHECK(zc2_init(0x400, "127.0.0.1", 80, 1, NULL, NULL, NULL, 0) == NULL);
        CHECK(zc2_version(NULL) == 0);
        /* With a null handle the getters answer 0 for the version and -1 for the others, and close
           accepts it. */
        CHECK(zc2_status(NULL) == -1);
        CHECK(zc2_get_host(NULL, host, (int)sizeof host) == -1);
        CHECK(zc2_get_stream(NULL) == NULL);
        CHECK(zc2_get_system_time(NULL, &t) == -1);
        zc2_close(NULL);
    }
    /* @@calls@@ */
    if (failures == 0) printf("c program: all checks passed\n");
    /* Any failed check makes the exit status 1. */
    return failures == 0 ? 0 : 1;
}
