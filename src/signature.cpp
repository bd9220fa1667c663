// The parser core: the node pool, the operations that open, close and wrap
// nodes, the substitution dictionary, the parse driver with its retry on an
// exhausted pool, and the question whether a name denotes a function.
// The productions themselves are in signature_grammar.cpp.
#include "signature.h"
#include "xmalloc.h"

#include <assert.h>
#include <string.h>

Csignature g_signature;

namespace {

const int first_pool = 256;

}  // namespace

Csignature::Csignature()
    : m_nodesP(NULL),
      m_nodes_endP(NULL),
      m_nodes_max(0),
      m_headP(NULL),
      m_tailP(NULL),
      m_nodeP(NULL),
      m_atP(NULL),
      m_input_endP(NULL),
      m_depth(0),
      m_dictionaryPP(NULL),
      m_dictionary_lth(0) {}

Csignature::~Csignature() {
  xfree2(&m_nodesP);
  xfree2(&m_dictionaryPP);
}

Csignature_node *Csignature::get_node() {
  // Checked before the step so that no pointer below the pool is formed.
  if (m_nodes_endP == m_nodesP) throw Csignature_expand();
  Csignature_node *nodeP = --m_nodes_endP;
  nodeP->m_parentP = NULL;
  nodeP->m_childP = NULL;
  nodeP->m_siblingP = NULL;
  nodeP->m_nextP = NULL;
  nodeP->m_value = 0;
  return nodeP;
}

void Csignature::fail() { throw Csignature_error(); }

Cnew_node::Cnew_node(Csignature *signatureP, signature_typeE type) : m_signatureP(signatureP) {
  if (signatureP->m_depth >= SIGNATURE_max_depth) signatureP->fail();
  Csignature_node *nodeP = signatureP->get_node();
  Csignature_node *parentP = signatureP->m_nodeP;
  // The end is left to the destructor, which sets it when the node closes.
  // Storing it here as well made the compiler load the parse position and the
  // current node as one vector, which stalled on their fresh stores.
  nodeP->m_type = type;
  nodeP->m_startP = signatureP->m_atP;
  nodeP->m_parentP = parentP;
  nodeP->m_siblingP = parentP->m_childP;
  parentP->m_childP = nodeP;
  signatureP->m_nodeP = nodeP;
  ++signatureP->m_depth;
}

Cnew_node::~Cnew_node() {
  Csignature_node *nodeP = m_signatureP->m_nodeP;
  nodeP->m_endP = m_signatureP->m_atP;
  m_signatureP->m_nodeP = nodeP->m_parentP;
  --m_signatureP->m_depth;
}

// A new node that will hold the current node's newest child and those
// before it; it ends at the parse position, as that child now does.
Csignature_node *Csignature::new_wrap(signature_typeE type) {
  Csignature_node *newestP = m_nodeP->m_childP;
  assert(newestP);
  Csignature_node *wrapP = get_node();
  newestP->m_endP = m_atP;
  wrapP->m_type = type;
  wrapP->m_endP = m_atP;
  wrapP->m_parentP = m_nodeP;
  wrapP->m_childP = newestP;
  return wrapP;
}

void Csignature::last_seen(signature_typeE type) {
  Csignature_node *wrapP = new_wrap(type);
  Csignature_node *childP = wrapP->m_childP;
  wrapP->m_startP = childP->m_startP;
  wrapP->m_siblingP = childP->m_siblingP;
  childP->m_siblingP = NULL;
  childP->m_parentP = wrapP;
  m_nodeP->m_childP = wrapP;
}

// How many name components a dictionary entry or a component of a nested
// name stands for, counted up to 2: an entry of two or more, used as a type,
// must be written as a nested name "N...E". "St" counts for nothing.
int Csignature::components(const Csignature_node *nodeP) {
  switch (nodeP->m_type) {
    case SIGNATURE_prefix:
    case SIGNATURE_template_prefix:
    case SIGNATURE_type:
      return (int)nodeP->m_value;
    case SIGNATURE_template_args:
    case SIGNATURE_cv_qualifiers:
    case SIGNATURE_ref_qualifier:
      return 0;
    case SIGNATURE_substitution:
      if (nodeP->m_childP) return components(nodeP->m_childP);
      return nodeP->m_startP[1] == 't' ? 0 : 1;
    default:
      return 1;
  }
}

// Takes every child of the current node but the nested name's own cv- and
// ref-qualifiers: those belong to the member function, not to its class, so
// they stay out of the prefix, its dictionary entry and the class view.
void Csignature::all_seen(signature_typeE type) {
  Csignature_node *wrapP = new_wrap(type);
  int count = 0;
  Csignature_node *oldestP = NULL;
  Csignature_node *childP = wrapP->m_childP;
  for (; childP && childP->m_type != SIGNATURE_cv_qualifiers && childP->m_type != SIGNATURE_ref_qualifier;
       childP = childP->m_siblingP) {
    childP->m_parentP = wrapP;
    count += components(childP);
    oldestP = childP;
  }
  oldestP->m_siblingP = NULL;
  wrapP->m_startP = oldestP->m_startP;
  wrapP->m_siblingP = childP;
  wrapP->m_value = count < 2 ? count : 2;
  m_nodeP->m_childP = wrapP;
}

void Csignature::add_dictionary(Csignature_node *nodeP) {
  switch (nodeP->m_type) {
    case SIGNATURE_template_template_param:
    case SIGNATURE_template_prefix:
    case SIGNATURE_unresolved_type:
    case SIGNATURE_prefix:
    case SIGNATURE_unscoped_template_name:
    case SIGNATURE_type:
      break;
    default:
      assert(!"add_dictionary: node type");
  }
  // Every entry is a distinct node of the pool, so the index has room.
  assert(m_dictionary_lth < m_nodes_max);
  nodeP->m_nextP = NULL;
  if (m_tailP)
    m_tailP->m_nextP = nodeP;
  else
    m_headP = nodeP;
  m_tailP = nodeP;
  m_dictionaryPP[m_dictionary_lth++] = nodeP;
}

namespace {

// Base 36 with upper-case letters; -1 for any other character.
int seq_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

bool is_abbreviation(char c) {
  switch (c) {
    case 'a':
    case 'b':
    case 'd':
    case 'i':
    case 'o':
    case 's':
    case 't':
      return true;
    default:
      return false;
  }
}

}  // namespace

void Csignature::substitution() {
  Cnew_node node(this, SIGNATURE_substitution);
  Csignature_node *nodeP = m_nodeP;
  require('S');
  if (is_abbreviation(*m_atP)) {
    ++m_atP;
    nodeP->m_value = -1;
    return;
  }
  int64_t index = 0;
  if (*m_atP != '_') {
    int64_t id = 0;
    for (; *m_atP != '_'; ++m_atP) {
      int d = seq_digit(*m_atP);
      if (d < 0 || id > (INT64_MAX - 1 - d) / 36) fail();
      id = id * 36 + d;
    }
    index = id + 1;
  }
  ++m_atP;
  if (index >= m_dictionary_lth) fail();
  nodeP->m_value = index;
  nodeP->m_childP = m_dictionaryPP[index];
}

void Csignature_node::reverse() {
  if (m_type == SIGNATURE_substitution) return;
  Csignature_node *doneP = NULL;
  Csignature_node *childP = m_childP;
  while (childP) {
    childP->reverse();
    Csignature_node *nextP = childP->m_siblingP;
    childP->m_siblingP = doneP;
    doneP = childP;
    childP = nextP;
  }
  m_childP = doneP;
}

// Index and pool grow together: the index can never hold more entries than
// there are nodes.
void Csignature::grow_pool(int nodes) {
  xfree2(&m_nodesP);
  xfree2(&m_dictionaryPP);
  m_nodes_max = nodes;
  m_nodesP = static_cast<Csignature_node *>(XMALLOC((uint32_t)(sizeof(Csignature_node) * (size_t)nodes)));
  m_dictionaryPP = static_cast<Csignature_node **>(XMALLOC((uint32_t)(sizeof(Csignature_node *) * (size_t)nodes)));
}

void Csignature::attempt(const char *nameP) {
  m_nodes_endP = m_nodesP + m_nodes_max;
  m_headP = m_tailP = NULL;
  m_dictionary_lth = 0;
  m_depth = 0;
  m_atP = nameP;
  m_nodeP = NULL;
  Csignature_node *rootP = get_node();
  rootP->m_type = SIGNATURE_root;
  rootP->m_startP = nameP;
  rootP->m_endP = nameP;
  m_nodeP = rootP;
  mangled_name();
  assert(m_nodeP->m_type == SIGNATURE_root);
  rootP->m_endP = m_atP;
  rootP->reverse();
  if (m_atP != m_input_endP) fail();
}

const char *Csignature::signature(const char *nameP) {
  m_classname.invalidate();
  m_template.invalidate();
  m_function.invalidate();
  m_nodeP = NULL;
  size_t lth = strnlen(nameP, SIGNATURE_max_name + 1);
  if (lth > SIGNATURE_max_name) return NULL;
  m_input_endP = nameP + lth;
  if (!m_nodesP) grow_pool(first_pool);
  for (;;) {
    try {
      attempt(nameP);
      return m_atP;
    } catch (Csignature_expand &) {
      if (m_nodes_max >= SIGNATURE_max_nodes) break;
      grow_pool(m_nodes_max * 2);
    } catch (Csignature_error &) {
      break;
    }
  }
  // No tree, so no views of a name that did not parse.
  m_nodeP = NULL;
  return NULL;
}

char *Csignature::get_classname() { return m_nodeP ? m_classname.get_classname(m_nodeP) : NULL; }
char *Csignature::get_template() { return m_nodeP ? m_template.get_template(m_nodeP) : NULL; }
char *Csignature::get_function() { return m_nodeP ? m_function.get_function(m_nodeP) : NULL; }

// The wrapper and the initialisation function of a thread_local variable
// are functions, though they are named by the variable's name alone.
int Csignature::is_function(const char *nameP) {
  if (nameP[0] != '_' || nameP[1] != 'Z') return 0;
  if (!signature(nameP)) return 0;
  for (Csignature_node *nodeP = m_nodeP;;) {
    if (nodeP->m_type == SIGNATURE_special_name && nodeP->m_startP[0] == 'T' &&
        (nodeP->m_startP[1] == 'W' || nodeP->m_startP[1] == 'H'))
      return 1;
    if (nodeP->m_type == SIGNATURE_name) return 0;
    if (nodeP->m_type == SIGNATURE_bare_function_type) return 1;
    Csignature_node *childP = nodeP->m_childP;
    if (!childP) return 0;
    while (childP->m_siblingP) childP = childP->m_siblingP;
    nodeP = childP;
  }
}
