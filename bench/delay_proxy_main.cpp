// gtrx_delay_proxy TARGET_PORT DELAY_MS: relays the connections made to the
// port it prints to TARGET_PORT of 127.0.0.1, each direction delayed by
// DELAY_MS (bench/delay_proxy.h), until interrupted.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/delay_proxy.h"

int main(int argc, char** argv) {
    if (argc != 3 || atoi(argv[1]) <= 0 || atoi(argv[2]) < 0) {
        fprintf(stderr, "usage: gtrx_delay_proxy TARGET_PORT DELAY_MS\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the relay's threads too
    gtrx::bench::DelayProxy proxy(atoi(argv[1]), std::chrono::milliseconds(atoi(argv[2])));
    printf("%d\n", proxy.port());
    fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
