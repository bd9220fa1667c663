// Classes: named by the mangled scope text of their members' names, created
// only as a side effect of creating or placing a member.
#ifndef QEL_CLASS_H
#define QEL_CLASS_H

#include "member_group.h"

extern template class Cmember_group<classE, 'C'>;
typedef Cmember_group<classE, 'C'> Cclass;

#endif
