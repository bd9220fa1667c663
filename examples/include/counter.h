/* A counter kept in file-static state, with a C interface. */
#ifndef COUNTER_H
#define COUNTER_H

#ifdef __cplusplus
extern "C" {
#endif

void counter_add(int amount);
int counter_total(void);
int counter_calls(void);
const char *greeting(void);

#ifdef __cplusplus
}
#endif

#endif
