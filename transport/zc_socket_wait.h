// Waiting for a socket to become ready, shared by the endpoint's operations.
#pragma once

// Waits up to `ms` milliseconds (negative: no limit) for `events` on `fd`.
// Returns 1 when poll reports the socket ready (error and hang-up conditions
// count as ready, so the following call reports them), 0 when the time ran
// out, -1 when poll failed. A signal does not end the wait early: it resumes
// with the time left.
int zc_poll_wait(int fd, short events, int ms);
