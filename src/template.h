// Templates: named by the template text of their members' mangled names,
// created only as a side effect of creating or placing a member.
#ifndef QEL_TEMPLATE_H
#define QEL_TEMPLATE_H

#include "member_group.h"

extern template class Cmember_group<templateE, 'T'>;
typedef Cmember_group<templateE, 'T'> Ctemplate;

#endif
