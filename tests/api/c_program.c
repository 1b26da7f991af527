/* A plain C99 program using the library through its header only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zcapi4.h"

static int failures = 0;

#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            failures++;                                                     \
        }                                                                   \
    } while (0)

int main(void) {
    CHECK(ZC_OK == 0);
    CHECK(ZC_ERR_COMM == -97);
    /* @@calls@@ */
    if (failures == 0) printf("c program: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
