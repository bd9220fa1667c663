// The member groups of the fact base: the instance lines of functions,
// variables and address variables, with the variable detail deciding which
// variables are written, the relation records, and the count warning that
// every walk of the instance lines gives.
#ifndef QEL_TA_MEMBERS_H
#define QEL_TA_MEMBERS_H

#include "object.h"

#include <stdint.h>

// The member flags that keep a variable out of the fact base at a detail
// level (-1: every variable is kept out).
int variable_mask(variablesE show_variables);

// The function, variable and address variable groups of the instance lines,
// each object appended to the emitted list right after its line; without
// calls no function address is written.
void dump_member_instances(variablesE show_variables, int no_function_calls);

// The records of the relations, after those of the emitted entities; without
// calls no call and no use of a function address is written.
void dump_relation_attributes(int no_function_calls);

// The count warning of a walk that saw another number of objects than were created.
void warn_lost(const char *kindP, uint32_t seen, uint32_t created);

#endif
