/* hello: the smallest program against libzcapi4. */
#include <stdio.h>
#include <string.h>

#include "zcapi4.h"

int main(void) {
    printf("zcapi4 result codes: ok %d, communication failure %d, not connected %d\n",
           ZC_OK, ZC_ERR_COMM, ZC_ERR_NOT_CONNECTED);

    /* A local time and back. */
    int when = zc2_encode_time(2024, 7, 1, 12, 30, 0);
    int y, mo, d, h, mi, s;
    zc2_decode_time(when, &y, &mo, &d, &h, &mi, &s);
    printf("2024-07-01 12:30:00 local is time %d, decoded %04d-%02d-%02d %02d:%02d:%02d\n",
           when, y, mo, d, h, mi, s);

    /* A token round trip; returned texts are released with zc2_free_text. */
    const char *secret = "operator password";
    int token_len = 0, text_len = 0;
    char *token = zc2_token_encode(&token_len, secret, (int)strlen(secret));
    char *text = token ? zc2_token_decode(&text_len, token, token_len) : NULL;
    printf("token %s decodes to \"%s\"\n", token ? token : "(none)", text ? text : "(none)");
    zc2_free_text(text);
    zc2_free_text(token);
    return 0;
}
