// Benchmarks only, preloaded into the program timed: the program lowers
// itself to the idle class for its walk, and on a machine whose cores other
// work keeps busy an idle-class process gets no time at all, so its run
// would time the other work. With this, requests to change the scheduling
// policy or the nice value succeed without changing anything; the work done
// is the same. find runs at the same normal priority.
#include <sched.h>
#include <sys/resource.h>

extern "C" {

int sched_setscheduler(pid_t pid, int policy, const struct sched_param* param) {
    (void)pid;
    (void)policy;
    (void)param;
    return 0;
}

int setpriority(__priority_which_t which, id_t who, int value) {
    (void)which;
    (void)who;
    (void)value;
    return 0;
}
}
