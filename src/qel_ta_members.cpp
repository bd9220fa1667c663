// The member groups of the instance walk and the relation records. Each group
// counts what it walks, written or not, against its class's creation count.
#include "qel_ta_members.h"
#include "edge.h"
#include "function.h"
#include "variable.h"

#include <assert.h>
#include <stdio.h>

struct maskT {
  variablesE level;
  int mask;
};

static const maskT masks[] = {
    {No_variables, -1},
    {Global_variables, FLAG_static | FLAG_function_scope | FLAG_frame},
    {Static_variables, FLAG_function_scope | FLAG_frame},
    {Static_function_variables, FLAG_frame},
    {Function_parameters, FLAG_local},
    {All_variables, 0},
};

int variable_mask(variablesE show_variables) {
  for (const maskT &rowR : masks)
    if (rowR.level == show_variables) return rowR.mask;
  return 0;
}

void warn_lost(const char *kindP, uint32_t seen, uint32_t created) {
  if (seen != created)
    fprintf(stderr, "** !!Warning!! - Lost %s %d seen but %d created\n", kindP, (int)seen, (int)created);
}

static void dump_functions() {
  unsigned int seen = 0;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cfunction *functionP = Cfunction::g_hash[bucket]; functionP; functionP = functionP->m_hashP, ++seen) {
      // An alias folded onto its target.
      if (functionP->m_flags & FLAG_hidden) continue;
      functionP->emit_instance();
      functionP->add_emitted();
    }
  warn_lost("functions", seen, Cfunction::g_hash_cnt);
}

// A variable that the detail level masks is hidden for good, so that its
// relations and its address variables are left out too.
static bool written(Cvariable *variableP, int mask) {
  if (variableP->m_flags & FLAG_hidden) return false;
  if (mask == -1 || (variableP->m_flags & mask)) {
    variableP->m_flags |= FLAG_hidden;
    return false;
  }
  return true;
}

// Resolution gives every address variable its target before the output; one
// that an alias's fold merged into its target's is hidden already. Without
// calls the schema has no function addresses: they stay in the model, where
// vtable slots reach their functions through them, but are hidden, and so
// are their uses.
static bool written_address(Cvariable *addressP, int no_function_calls) {
  assert(addressP->m_parentP);
  if (addressP->m_flags & FLAG_hidden) return false;
  if ((addressP->m_parentP->m_flags & FLAG_hidden) ||
      (no_function_calls && (addressP->m_flags & FLAG_function_address))) {
    addressP->m_flags |= FLAG_hidden;
    return false;
  }
  return true;
}

static void dump_variables(int mask, int no_function_calls) {
  unsigned int seen = 0;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cvariable *variableP = Cvariable::g_hash[bucket]; variableP; variableP = variableP->m_hashP, ++seen)
      if (written(variableP, mask)) {
        variableP->emit_instance();
        variableP->add_emitted();
      }
  warn_lost("variables", seen, Cvariable::g_hash_cnt);
  seen = 0;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cvariable *addressP = Cvariable::g_addr_hash[bucket]; addressP; addressP = addressP->m_hashP, ++seen)
      if (written_address(addressP, no_function_calls)) {
        addressP->emit_instance();
        addressP->add_emitted();
      }
  warn_lost("addr variables", seen, Cvariable::g_addr_hash_cnt);
}

void dump_member_instances(variablesE show_variables, int no_function_calls) {
  dump_functions();
  dump_variables(variable_mask(show_variables), no_function_calls);
}

// Calls that report lines gave are in the model whatever the settings say;
// without calls they are not written.
void dump_relation_attributes(int no_function_calls) {
  unsigned int seen = 0;
  for (unsigned int bucket = 0; bucket < HASH_BUCKETS; ++bucket)
    for (Cedge *edgeP = Cedge::g_hash[bucket]; edgeP; edgeP = edgeP->m_hashP, ++seen)
      if (!no_function_calls || edgeP->m_toP->type() != functionE) edgeP->emit_attributes();
  warn_lost("edge attributes", seen, Cedge::g_hash_cnt);
}
