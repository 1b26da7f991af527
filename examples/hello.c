/* hello: the smallest program against libzcapi4. */
#include <stdio.h>

#include "zcapi4.h"

int main(void) {
    printf("zcapi4 result codes: ok %d, communication failure %d, not connected %d\n",
           ZC_OK, ZC_ERR_COMM, ZC_ERR_NOT_CONNECTED);
    return 0;
}
