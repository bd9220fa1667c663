// libFuzzer target over the mangled-name parser: every input, cut at its
// first NUL, is parsed and, when it parses, its tree is checked and all views
// are built; is_function runs on it either way.
#include "signature.h"

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>

namespace {

// Children lie inside their parent, in input order, without overlap.
void check_tree(const Csignature_node *nodeP, const char *startP, const char *endP) {
  assert(startP <= nodeP->m_startP && nodeP->m_startP <= nodeP->m_endP && nodeP->m_endP <= endP);
  if (nodeP->m_type == SIGNATURE_substitution) return;
  const char *atP = nodeP->m_startP;
  for (const Csignature_node *childP = nodeP->m_childP; childP; childP = childP->m_siblingP) {
    assert(childP->m_parentP == nodeP);
    check_tree(childP, atP, nodeP->m_endP);
    atP = childP->m_endP;
  }
}

void check_view(const char *textP) {
  if (textP) assert(strlen(textP) < SIGNATURE_max_view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dataP, size_t size) {
  std::string name(reinterpret_cast<const char *>(dataP), size);
  const char *nameP = name.c_str();
  if (g_signature.signature(nameP)) {
    check_tree(g_signature.m_nodeP, nameP, nameP + strlen(nameP));
    check_view(g_signature.get_classname());
    check_view(g_signature.get_template());
    check_view(g_signature.get_function());
  } else {
    assert(!g_signature.get_classname() && !g_signature.get_template() && !g_signature.get_function());
  }
  g_signature.is_function(nameP);
  return 0;
}
