/* read_values: connect, read the current values of points by name, close.
 *
 *   read_values HOST PORT USER PASSWORD NAME...
 */
#include <stdio.h>
#include <stdlib.h>

#include "zcapi4.h"

int main(int argc, char **argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: %s HOST PORT USER PASSWORD NAME...\n", argv[0]);
        return 2;
    }
    /* 0x100: print connect failures; timeout 5 s. */
    ZCClient *client = zc2_init(0x100, argv[1], atoi(argv[2]), 5, argv[3], argv[4], NULL, 0);
    if (client == NULL) return 1;

    /* Point names start at argv[5], so after the usage check count is at least 1. argv[5 + i]
       names the i-th point, both in the group and in the printout. */
    int count = argc - 5;
    ZCGroup *group = zc2_new_group();
    for (int i = 0; i < count; i++) zc2_add_group_point(group, argv[5 + i]);

    double *times = calloc((size_t)count, sizeof *times);
    double *values = calloc((size_t)count, sizeof *values);
    short *status = calloc((size_t)count, sizeof *status);
    int *errors = calloc((size_t)count, sizeof *errors);
    /* The four arrays run in parallel, one slot per point in group order. If any allocation fails,
       the read is skipped and rc becomes ZC_ERR_NO_MEMORY. The frees below still work, because
       free(NULL) does nothing. */
    int rc = (times && values && status && errors)
                 ? zc2_get_value_byname(client, group, times, status, values, errors)
                 : ZC_ERR_NO_MEMORY;
    if (rc == ZC_OK) {
        for (int i = 0; i < count; i++) {
            /* A nonzero error marks only that point. Status is widened through unsigned short so a
               negative short prints as four hex digits, for example -1 as 0xffff. */
            if (errors[i] != 0)
                printf("%-28s error %d\n", argv[5 + i], errors[i]);
            else
                printf("%-28s %.6g (status 0x%04x, time %.0f)\n", argv[5 + i], values[i],
                       (unsigned)(unsigned short)status[i], times[i]);
        }
    } else {
        fprintf(stderr, "read failed: %d\n", rc);
    }
    free(times);
    free(values);
    free(status);
    free(errors);
    zc2_free_group(group);
    zc2_close(client);
    return rc == ZC_OK ? 0 : 1;
}
