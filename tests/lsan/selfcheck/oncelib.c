/* Stands in for a system library loaded and unloaded at run time, as GLX
 * loads and unloads Mesa's GL driver: built like one (no instrumentation,
 * no frame pointers), it allocates a block once, under pthread_once, and
 * keeps it in its own globals until it is unloaded. */
#include <pthread.h>
#include <stdlib.h>

static pthread_once_t s_once = PTHREAD_ONCE_INIT;
static void* s_table;

static void MakeTable(void) {
    s_table = realloc(NULL, 128);
}

void* kestu_selfcheck_once_table(void);

void* kestu_selfcheck_once_table(void) {
    pthread_once(&s_once, MakeTable);
    return s_table;
}
