// Aliases of the run and their end-of-run fold onto their targets.
#include "alias.h"
#include "edge.h"
#include "function.h"
#include "variable.h"

#include <string.h>

#include <memory>
#include <unordered_map>
#include <vector>

// The keys view the owned copies of the names, so that a look-up by a view
// into a file buffer makes no copy.
static std::unordered_map<std::string_view, Centity *> g_aliases;
static std::vector<std::unique_ptr<char[]>> g_names;

void alias_define(std::string_view name, Centity *targetP) {
  if (g_aliases.count(name)) return;
  g_names.emplace_back(new char[name.size()]);
  memcpy(g_names.back().get(), name.data(), name.size());
  g_aliases.emplace(std::string_view(g_names.back().get(), name.size()), targetP);
}

Centity *alias_target(std::string_view name) {
  if (g_aliases.empty()) return nullptr;
  auto found = g_aliases.find(name);
  return found == g_aliases.end() ? nullptr : found->second;
}

// The target that a parentless member of an alias's name is folded onto.
// What was gathered before a reset stays as it was.
static Centity *fold_target(Cclassmember *memberP) {
  if (memberP->m_parentP || (memberP->m_flags & FLAG_stale)) return nullptr;
  Centity *targetP = alias_target(memberP->m_nameP);
  if (!targetP || targetP == memberP || targetP->type() != memberP->type()) return nullptr;
  return targetP;
}

static std::unordered_map<Centity *, Centity *> fold_members() {
  std::unordered_map<Centity *, Centity *> folded;
  for (Cfunction *headP : Cfunction::g_hash)
    for (Cfunction *functionP = headP; functionP; functionP = functionP->m_hashP)
      if (Centity *targetP = fold_target(functionP)) folded[functionP] = targetP;
  for (Cvariable *headP : Cvariable::g_hash)
    for (Cvariable *variableP = headP; variableP; variableP = variableP->m_hashP)
      if (Centity *targetP = fold_target(variableP)) folded[variableP] = targetP;
  // Parented, the folded members go neither to ":library:" nor ":globals:".
  for (auto &pair : folded) {
    pair.first->m_flags |= FLAG_hidden;
    pair.first->m_parentP = pair.second;
  }
  return folded;
}

static void fold_edges(const std::unordered_map<Centity *, Centity *> &folded) {
  std::vector<Cedge *> moving;
  for (Cedge *headP : Cedge::g_hash)
    for (Cedge *edgeP = headP; edgeP; edgeP = edgeP->m_hashP)
      if (folded.count(edgeP->m_toP)) moving.push_back(edgeP);
  for (Cedge *edgeP : moving) {
    Cclassmember *targetP = static_cast<Cclassmember *>(folded.at(edgeP->m_toP));
    Cedge *intoP = Cedge::locate(edgeP->m_fromP, targetP, edgeP->m_lineno, edgeP->m_fileP);
    intoP->m_freq += edgeP->m_freq;
    intoP->m_flags |= edgeP->m_flags;
  }
}

// The target of an address variable that names an alias or stands under a
// folded member, or null.
static Centity *address_target(const Cvariable *addressP, const std::unordered_map<Centity *, Centity *> &folded) {
  if (addressP->m_flags & FLAG_stale) return nullptr;
  if (!addressP->m_parentP) return alias_target(addressP->m_nameP);
  auto found = folded.find(addressP->m_parentP);
  return found == folded.end() ? nullptr : found->second;
}

// An address variable bears its target's name: one of an alias
// becomes the target's own address variable, made when the target has none,
// and the uses, the vtable mark and the slot are moved there with the
// relations of the folded members.
static void fold_addresses(std::unordered_map<Centity *, Centity *> *foldedP) {
  std::vector<std::pair<Cvariable *, Centity *>> moving;
  for (Cvariable *headP : Cvariable::g_addr_hash)
    for (Cvariable *addressP = headP; addressP; addressP = addressP->m_hashP)
      if (Centity *targetP = address_target(addressP, *foldedP)) moving.emplace_back(addressP, targetP);
  for (auto &pair : moving) {
    Cvariable *addressP = pair.first;
    Cvariable *intoP = Cvariable::locate_address(static_cast<Cclassmember *>(pair.second), FLAG_no_source);
    intoP->m_flags |= addressP->m_flags & FLAG_virtual;
    if (intoP->m_vtable == -1) intoP->m_vtable = addressP->m_vtable;
    addressP->m_parentP = pair.second;
    addressP->m_flags |= FLAG_hidden;
    (*foldedP)[addressP] = intoP;
  }
}

void fold_aliases() {
  if (g_aliases.empty()) return;
  std::unordered_map<Centity *, Centity *> folded = fold_members();
  fold_addresses(&folded);
  if (!folded.empty()) fold_edges(folded);
  g_aliases.clear();
  g_names.clear();
}
