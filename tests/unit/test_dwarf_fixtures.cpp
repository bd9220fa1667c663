// The DWARF reader on the assembler text that this machine's GCC writes,
// checked against readelf's dump of the same text assembled with as: the
// loaded tree, every frame operand of every function, and the vtable slots.
#include "dwarf.h"

#include "../support/asm_input.h"

#include <gtest/gtest.h>
// string.h declares basename already; libiberty must not declare it again.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char *const fixtures[] = {"c_blocks",     "cpp_classes",  "m32_blocks",  "m32_classes", "tls_vars",
                                "m32_tls_vars", "c_visibility", "cpp_virtual", "key_bare",    "cpp_scopes",
                                "m32_virtual",  "cpp_frames",   "m32_frames",  "cpp_unnamed", "m32_unnamed"};

std::string fixture_path(const std::string &stem, const char *suffixP) {
  return std::string(QEL_FIXTURES) + "/dwarf/" + stem + suffixP;
}

// One entry as readelf prints it.
struct dieT {
  unsigned offset;
  int depth;
  std::string tag;
  std::map<std::string, std::string> attributes;
  int parent;
  std::vector<int> children;
};

struct Creadelf {
  std::vector<dieT> m_dies;
  std::map<unsigned, int> m_by_offset;

  bool read(const std::string &path) {
    FILE *fileP = fopen(path.c_str(), "r");
    if (!fileP) return false;
    char line[65536];
    std::vector<int> open;
    while (fgets(line, sizeof(line), fileP)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      unsigned depth, offset;
      int used = 0;
      if (sscanf(line, " <%u><%x>: Abbrev Number: %*u%n", &depth, &offset, &used) == 2 && used) {
        size_t tag = text.find("(DW_TAG_");
        if (tag == std::string::npos) continue;  // a null entry
        dieT die = {offset, (int)depth, text.substr(tag + 8, text.size() - tag - 9), {}, -1, {}};
        // readelf shortens two names of the standard.
        if (die.tag == "template_type_param" || die.tag == "template_value_param") die.tag += "eter";
        open.resize(depth);
        if (depth) {
          die.parent = open[depth - 1];
          m_dies[die.parent].children.push_back((int)m_dies.size());
        }
        open.push_back((int)m_dies.size());
        m_by_offset[offset] = (int)m_dies.size();
        m_dies.push_back(die);
        continue;
      }
      size_t at = text.find("DW_AT_");
      size_t colon = text.find(':', at);
      if (at == std::string::npos || colon == std::string::npos || m_dies.empty()) continue;
      std::string name = text.substr(at + 6, text.find_first_of(" :", at) - at - 6);
      std::string value = colon + 2 <= text.size() ? text.substr(colon + 2) : "";
      m_dies.back().attributes[name] = value;
    }
    fclose(fileP);
    return true;
  }

  const std::string *attribute(int die, const char *nameP) const {
    auto it = m_dies[die].attributes.find(nameP);
    return it == m_dies[die].attributes.end() ? nullptr : &it->second;
  }

  // A string value, without readelf's note of an indirect string.
  std::string text(int die, const char *nameP) const {
    const std::string *valueP = attribute(die, nameP);
    if (!valueP) return "";
    if (valueP->compare(0, 16, "(indirect string") == 0) return valueP->substr(valueP->find("): ") + 3);
    return *valueP;
  }

  int reference(int die, const char *nameP) const {
    const std::string *valueP = attribute(die, nameP);
    if (!valueP) return -1;
    auto it = m_by_offset.find((unsigned)strtoul(valueP->c_str() + 1, nullptr, 16));
    return it == m_by_offset.end() ? -1 : it->second;
  }

  // The operand of a location that is exactly one DW_OP_fbreg.
  bool fbreg(int die, int *offsetP) const {
    const std::string *valueP = attribute(die, "location");
    if (!valueP) return false;
    size_t at = valueP->find("(DW_OP_fbreg: ");
    if (at == std::string::npos || valueP->back() != ')') return false;
    std::string operand = valueP->substr(at + 14, valueP->size() - at - 15);
    if (operand.find(';') != std::string::npos) return false;
    *offsetP = atoi(operand.c_str());
    return true;
  }

  std::string linkage(int die) const {
    for (int hops = 0; die >= 0 && hops < 8; ++hops) {
      std::string name = text(die, "MIPS_linkage_name");
      if (!name.empty()) return name;
      die = reference(die, "specification");
    }
    return "";
  }

  // The scopes and name of a declaration as the demangler writes them, an
  // unnamed namespace as "{anonymous}", for entries without a linkage name.
  std::string qualified(int die) const {
    for (int hops = 0; die >= 0 && hops < 8 && text(die, "name").empty(); ++hops)
      die = attribute(die, "specification") ? reference(die, "specification") : reference(die, "abstract_origin");
    if (die < 0) return "";
    std::string name = text(die, "name");
    for (int scope = m_dies[die].parent; scope > 0; scope = m_dies[scope].parent) {
      const std::string &tag = m_dies[scope].tag;
      if (tag != "namespace" && tag != "structure_type" && tag != "class_type") continue;
      std::string scope_name = text(scope, "name");
      name = (scope_name.empty() ? "{anonymous}" : scope_name) + "::" + name;
    }
    return name;
  }

  std::string name(int die) const {
    std::string own = text(die, "name");
    if (!own.empty()) return own;
    int origin = reference(die, "abstract_origin");
    return origin >= 0 ? text(origin, "name") : "";
  }

  // The bytes of a variable's type: through typedefs and qualifiers to a
  // byte size, an array's element times its bounds; 0 when none is given.
  long size_of_type(int type, int hops = 0) const {
    if (type < 0 || hops > 32) return 0;
    const dieT &die = m_dies[type];
    if (const std::string *sizeP = attribute(type, "byte_size")) return atol(sizeP->c_str());
    if (die.tag == "array_type") {
      long size = size_of_type(reference(type, "type"), hops + 1);
      for (int child : die.children) {
        const std::string *boundP = attribute(child, "upper_bound");
        size *= boundP ? atol(boundP->c_str()) + 1 : 0;
      }
      return size;
    }
    if (die.tag == "typedef" || die.tag == "const_type" || die.tag == "volatile_type")
      return size_of_type(reference(type, "type"), hops + 1);
    return 0;
  }

  long size_of(int die) const {
    int origin = reference(die, "abstract_origin");
    return size_of_type(attribute(die, "type") || origin < 0 ? reference(die, "type") : reference(origin, "type"));
  }
};

// The addresses of the object's symbols, by nm.
std::map<std::string, unsigned long> read_nm(const std::string &path) {
  std::map<std::string, unsigned long> addresses;
  FILE *fileP = fopen(path.c_str(), "r");
  if (!fileP) return addresses;
  char name[4096];
  unsigned long address;
  while (fscanf(fileP, "%lx %*s %4095s", &address, name) == 2) addresses[name] = address;
  fclose(fileP);
  return addresses;
}

struct loadedT {
  Casm_input input;
  Creadelf readelf;
  std::map<std::string, unsigned long> nm;
};

void load_fixture(const std::string &stem, loadedT *loadedP) {
  ASSERT_TRUE(loadedP->input.read_file(fixture_path(stem, ".s"))) << stem;
  ASSERT_TRUE(loadedP->readelf.read(fixture_path(stem, ".info"))) << stem;
  loadedP->nm = read_nm(fixture_path(stem, ".nm"));
  ASSERT_FALSE(loadedP->nm.empty()) << stem;
  Casm_input &input = loadedP->input;
  ASSERT_TRUE(input.m_abbrevP && input.m_infoP && input.m_strP) << stem;
  g_dwarf.load(input.labels(), input.m_abbrevP, input.m_infoP, input.m_strP);
  ASSERT_NE(g_dwarf.m_nodeP, nullptr) << stem;
}

void flatten(dwarf_nodeT *nodeP, int depth, std::vector<std::pair<dwarf_nodeT *, int>> *listP) {
  for (; nodeP; nodeP = nodeP->next_siblingP) {
    listP->push_back({nodeP, depth});
    flatten(nodeP->first_childP, depth + 1, listP);
  }
}

dwarf_attrT *attribute_of(dwarf_nodeT *nodeP, dw_atE name) {
  for (int i = 0; i < nodeP->attributes; ++i)
    if (nodeP->attributesP[i].name == name) return &nodeP->attributesP[i];
  return nullptr;
}

TEST(DwarfFixtures, TreeAgreesWithReadelf) {
  for (const char *stemP : fixtures) {
    loadedT loaded;
    load_fixture(stemP, &loaded);
    std::vector<std::pair<dwarf_nodeT *, int>> nodes;
    flatten(g_dwarf.m_nodeP, 0, &nodes);
    const Creadelf &readelf = loaded.readelf;
    ASSERT_EQ(nodes.size(), readelf.m_dies.size()) << stemP;
    int fbregs = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      dwarf_nodeT *nodeP = nodes[i].first;
      const dieT &die = readelf.m_dies[i];
      ASSERT_EQ(nodeP->offset, die.offset) << stemP << " entry " << i;
      EXPECT_EQ(nodes[i].second, die.depth) << stemP << " at " << die.offset;
      // Vendor tags have no name in the reader's table.
      std::string tag = die.tag.compare(0, 4, "GNU_") ? die.tag : "0x0000" + std::string(get_tag_name(nodeP->tag) + 6);
      EXPECT_EQ(get_tag_name(nodeP->tag), tag) << stemP << " at " << die.offset;
      if (tag != die.tag) {
        EXPECT_GE(nodeP->tag, 0x4080u) << stemP << " at " << die.offset;
      }
      dwarf_attrT *nameP = attribute_of(nodeP, DW_AT_name);
      const char *textP = nameP ? g_dwarf.get_attribute_string(nameP) : nullptr;
      EXPECT_EQ(textP ? textP : "", readelf.text((int)i, "name")) << stemP << " at " << die.offset;
      dwarf_attrT *linkageP = attribute_of(nodeP, DW_AT_signature);
      textP = linkageP ? g_dwarf.get_attribute_string(linkageP) : nullptr;
      EXPECT_EQ(textP ? textP : "", readelf.text((int)i, "MIPS_linkage_name")) << stemP;
      int expected;
      if (!readelf.fbreg((int)i, &expected)) continue;
      ++fbregs;
      locationT location = {0, LOCATION_variable, 0, -1, -1, -1, nullptr, 0, 0};
      load_frame_offset(attribute_of(nodeP, DW_AT_location), &location);
      EXPECT_EQ(location.frame_offset, expected) << stemP << " at " << die.offset;
    }
    EXPECT_GT(fbregs, 5) << stemP;
  }
}

// What readelf says a frame offset of a function denotes: the names of the
// parameters and locals at that offset in the function's own entries.
struct frameT {
  std::map<int, std::vector<std::string>> names;
  std::map<std::string, int> offsets;
  int adjust;
  // Each variable's first byte and size.
  std::vector<std::pair<std::pair<int, long>, std::string>> spans;
};

// The names at the offset, else of the variables whose bytes hold it.
const std::vector<std::string> *names_at(const frameT &frame, int offset, std::vector<std::string> *insideP) {
  auto it = frame.names.find(offset);
  if (it != frame.names.end()) return &it->second;
  for (auto &span : frame.spans)
    if (offset > span.first.first && offset < span.first.first + span.first.second) insideP->push_back(span.second);
  return insideP->empty() ? nullptr : insideP;
}

void collect_frame(const Creadelf &readelf, int die, frameT *frameP) {
  for (int child : readelf.m_dies[die].children) {
    const std::string &tag = readelf.m_dies[child].tag;
    int offset;
    if ((tag == "formal_parameter" || tag == "variable") && readelf.fbreg(child, &offset)) {
      frameP->names[offset].push_back(readelf.name(child));
      frameP->offsets[readelf.name(child)] = offset;
      frameP->spans.push_back({{offset, readelf.size_of(child)}, readelf.name(child)});
    } else if (tag == "lexical_block") {
      collect_frame(readelf, child, frameP);
    }
  }
}

// A demangled name without its parameters, an unnamed namespace as "{anonymous}".
std::string without_parameters(const std::string &mangled) {
  char *plainP = cplus_demangle(mangled.c_str(), DMGL_PARAMS | DMGL_ANSI | DMGL_GNU_V3);
  std::string plain = plainP ? plainP : "";
  free(plainP);
  const std::string anonymous = "(anonymous namespace)";
  for (size_t at; (at = plain.find(anonymous)) != std::string::npos;)
    plain.replace(at, anonymous.size(), "{anonymous}");
  return plain.substr(0, plain.find('('));
}

// Whether a subprogram entry stands inside another one's.
bool is_nested(const Creadelf &readelf, int die) {
  for (int scope = readelf.m_dies[die].parent; scope > 0; scope = readelf.m_dies[scope].parent)
    if (readelf.m_dies[scope].tag == "subprogram") return true;
  return false;
}

// The entries of a function: by its names, and a nested one (a lambda, a
// local class's method, which DWARF names by no linkage name) by the
// address of its code, which nm gives; address -1: none known.
frameT function_frame(const Creadelf &readelf, const std::string &function, bool m32, long address = -1) {
  frameT frame = {{}, {}, 0, {}};
  bool mangled = function.compare(0, 2, "_Z") == 0;
  std::string plain = mangled ? without_parameters(function) : function;
  for (size_t i = 0; i < readelf.m_dies.size(); ++i) {
    if (readelf.m_dies[i].tag != "subprogram" || readelf.attribute((int)i, "declaration")) continue;
    std::string linkage = mangled ? readelf.linkage((int)i) : "";
    bool same = mangled ? linkage == function || (linkage.empty() && readelf.qualified((int)i) == plain)
                        : readelf.text((int)i, "name") == function;
    const std::string *lowP = readelf.attribute((int)i, "low_pc");
    if (!same && lowP && is_nested(readelf, (int)i))
      same = address >= 0 && strtol(lowP->c_str(), nullptr, 16) == address;
    if (!same) continue;
    const std::string *baseP = readelf.attribute((int)i, "frame_base");
    if (baseP && baseP->find("DW_OP_call_frame_cfa") != std::string::npos) frame.adjust = m32 ? 8 : 16;
    collect_frame(readelf, (int)i, &frame);
  }
  return frame;
}

// The frame operand (digits and register) that begins at P, or "".
std::string frame_operand(const char *startP, const char *P) {
  const char *beginP = P;
  while (beginP > startP && beginP[-1] >= '0' && beginP[-1] <= '9') --beginP;
  if (beginP == P) return "";
  if (beginP > startP && beginP[-1] == '-') --beginP;
  if (beginP > startP && beginP[-1] != ' ' && beginP[-1] != ',') return "";
  return std::string(beginP, P + 6);
}

char *plain_name(const std::string &name) {
  return cplus_demangle(name.c_str(), DMGL_PARAMS | DMGL_ANSI | DMGL_GNU_V3);
}

TEST(DwarfFixtures, EveryFrameOperandAgreesWithReadelf) {
  int local_entities = 0, answered_inside = 0;
  for (const char *stemP : fixtures) {
    loadedT loaded;
    load_fixture(stemP, &loaded);
    bool m32 = strncmp(stemP, "m32", 3) == 0;
    const char *registerP = m32 ? "(%ebp)" : "(%rbp)";
    int answered = 0;
    for (size_t f = 0; f < loaded.input.m_functions.size(); ++f) {
      const asm_functionT &function = loaded.input.m_functions[f];
      auto symbol = loaded.nm.find(function.name);
      frameT frame =
          function_frame(loaded.readelf, function.name, m32, symbol == loaded.nm.end() ? -1 : (long)symbol->second);
      if (symbol != loaded.nm.end() && !frame.names.empty() && function.name.compare(0, 3, "_ZZ") == 0)
        ++local_entities;
      char *plainP = plain_name(function.name);
      Cfunction *keyP = reinterpret_cast<Cfunction *>(&loaded.input.m_functions[f]);
      for (size_t s = function.first_statement; s < function.end_statement; ++s) {
        const asm_statementT &statement = loaded.input.m_statements[s];
        if (*statement.firstP == '.') continue;
        const char *endP = strchr(statement.firstP, '\n');
        for (const char *P = statement.firstP; (P = strstr(P, registerP)) && P < endP; ++P) {
          std::string operand = frame_operand(statement.firstP, P);
          if (operand.empty()) continue;
          int offset = atoi(operand.c_str()) - frame.adjust;
          locationT *locationP = g_dwarf.resolve_names(keyP, const_cast<char *>(function.name.c_str()), plainP,
                                                       statement.lineno, operand.c_str());
          std::vector<std::string> inside;
          const std::vector<std::string> *namesP = names_at(frame, offset, &inside);
          std::string where = std::string(stemP) + " " + function.name + " " + operand;
          if (!namesP) {
            EXPECT_EQ(locationP, nullptr) << where;
            continue;
          }
          ASSERT_NE(locationP, nullptr) << where;
          ++answered;
          answered_inside += !inside.empty();
          EXPECT_NE(std::find(namesP->begin(), namesP->end(), locationP->nameP ? locationP->nameP : ""), namesP->end())
              << where << " answered " << (locationP->nameP ? locationP->nameP : "NULL");
        }
      }
      free(plainP);
    }
    EXPECT_GT(answered, 10) << stemP;
  }
  // The lambdas and local classes' methods of cpp_scopes and cpp_frames, in
  // 64-bit and 32-bit code.
  EXPECT_GE(local_entities, 8);
  // Members and elements of structures and arrays passed or held by value.
  EXPECT_GE(answered_inside, 10);
}

// Every function entry of a vtable against the method that resolve_vfunction
// names for the slot, from a pointer parameter of the class.
struct vtable_caseT {
  const char *stemP;
  const char *functionP;
  const char *parameterP;
  const char *vtableP;
};

std::vector<std::string> vtable_entries(const Casm_input &input, const std::string &vtable) {
  std::vector<std::string> entries;
  int lineno = -1;
  for (const labelT &label : input.m_labels)
    if (label.labelP && vtable.compare(0, std::string::npos, label.labelP, label.label_lth) == 0) lineno = label.lineno;
  // After the label: the offset entry, the typeinfo entry, then the functions.
  int skip = 2;
  for (const asm_statementT &statement : input.m_statements) {
    if (statement.lineno <= lineno || skip-- > 0) continue;
    const char *P = statement.firstP;
    if (strncmp(P, ".quad ", 6) != 0 && strncmp(P, ".long ", 6) != 0) break;
    entries.push_back(std::string(P + 6, strchr(P, '\n')));
  }
  return entries;
}

// The statement of the first instruction of a function that holds the operand.
int operand_lineno(const Casm_input &input, const std::string &function, const std::string &operand) {
  for (const asm_functionT &f : input.m_functions) {
    if (f.name != function) continue;
    for (size_t s = f.first_statement; s < f.end_statement; ++s) {
      const char *P = input.m_statements[s].firstP;
      const char *endP = strchr(P, '\n');
      const char *foundP = strstr(P, (" " + operand).c_str());
      if (foundP && foundP < endP) return input.m_statements[s].lineno;
    }
  }
  return -1;
}

// The class's own methods with a slot, by readelf; its virtual destructor,
// declared by its unified D4 name, stands in the vtable as D1 and D0.
std::map<std::string, bool> slotted_methods(const Creadelf &readelf, int classDie, bool destructor = true) {
  std::map<std::string, bool> methods;
  for (int child : readelf.m_dies[classDie].children) {
    if (readelf.m_dies[child].tag != "subprogram") continue;
    std::string linkage = readelf.linkage(child);
    if (readelf.attribute(child, "vtable_elem_location")) methods[linkage] = true;
    size_t lth = linkage.size();
    if (destructor && readelf.attribute(child, "virtuality") && lth > 4 && linkage.compare(lth - 4, 4, "D4Ev") == 0) {
      methods[linkage.substr(0, lth - 3) + "1Ev"] = true;
      methods[linkage.substr(0, lth - 3) + "0Ev"] = true;
    }
  }
  return methods;
}

// The class of the first inheritance entry, by readelf, or -1.
int first_base(const Creadelf &readelf, int classDie) {
  for (int child : readelf.m_dies[classDie].children)
    if (readelf.m_dies[child].tag == "inheritance") return readelf.reference(child, "type");
  return -1;
}

// A parameter's record in a function, asked at its first use.
locationT *parameter_record(loadedT *loadedP, const char *functionP, const char *nameP, bool m32) {
  frameT frame = function_frame(loadedP->readelf, functionP, m32);
  if (!frame.offsets.count(nameP)) return nullptr;
  std::string operand = std::to_string(frame.offsets[nameP] + frame.adjust) + (m32 ? "(%ebp)" : "(%rbp)");
  char *plainP = plain_name(functionP);
  locationT *locationP =
      g_dwarf.resolve_names(reinterpret_cast<Cfunction *>(loadedP), const_cast<char *>(functionP), plainP,
                            operand_lineno(loadedP->input, functionP, operand), operand.c_str());
  free(plainP);
  return locationP;
}

TEST(DwarfFixtures, VtableSlotsAgreeWithTheVtables) {
  const vtable_caseT cases[] = {
      {"cpp_classes", "_Z7measurePKN6shapes5ShapeEPNS_6SquareE", "shapeP", "_ZTVN6shapes5ShapeE"},
      {"cpp_classes", "_Z7measurePKN6shapes5ShapeEPNS_6SquareE", "squareP", "_ZTVN6shapes6SquareE"},
      {"cpp_classes", "_ZN6shapes6Square8diagonalEi", "this", "_ZTVN6shapes6SquareE"},
      {"m32_classes", "_Z3useP7Counter", "counterP", "_ZTV7Counter"},
      {"cpp_virtual", "_ZN3zoo6keeper4feedERNS_6AnimalEi", "animal", "_ZTVN3zoo6AnimalE"},
      {"cpp_virtual", "_ZN12_GLOBAL__N_117through_referenceERN3zoo4BirdEi", "bird", "_ZTVN3zoo4BirdE"},
      {"cpp_virtual", "_ZN12_GLOBAL__N_114through_rvalueEON3zoo6AnimalE", "animal", "_ZTVN3zoo6AnimalE"},
      {"cpp_virtual", "_Z7releasePN3zoo6AnimalE", "animalP", "_ZTVN3zoo6AnimalE"},
      {"m32_virtual", "_ZN12_GLOBAL__N_117through_referenceERN3zoo4BirdEi", "bird", "_ZTVN3zoo4BirdE"},
      {"m32_virtual", "_Z7releasePN3zoo6AnimalE", "animalP", "_ZTVN3zoo6AnimalE"},
  };
  for (const vtable_caseT &c : cases) {
    loadedT loaded;
    load_fixture(c.stemP, &loaded);
    bool m32 = strncmp(c.stemP, "m32", 3) == 0;
    locationT *locationP = parameter_record(&loaded, c.functionP, c.parameterP, m32);
    ASSERT_NE(locationP, nullptr) << c.parameterP;
    ASSERT_STREQ(locationP->nameP, c.parameterP);
    // The class entry is where the parameter's type chain ends in readelf.
    int die = loaded.readelf.m_by_offset.at((unsigned)locationP->typeinfo);
    while (loaded.readelf.m_dies[die].tag != "class_type" && loaded.readelf.m_dies[die].tag != "structure_type")
      die = loaded.readelf.reference(die, "type");
    std::map<std::string, bool> methods = slotted_methods(loaded.readelf, die);
    // Slots that the class does not declare again hold its first base's.
    for (int base = first_base(loaded.readelf, die); base >= 0; base = first_base(loaded.readelf, base))
      for (auto &method : slotted_methods(loaded.readelf, base, false)) methods.insert(method);
    std::vector<std::string> entries = vtable_entries(loaded.input, c.vtableP);
    ASSERT_GE(entries.size(), 4u) << c.vtableP;
    int found = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
      unsigned offset = (unsigned)k * (m32 ? 4 : 8);
      const char *answerP = g_dwarf.resolve_vfunction(locationP, offset);
      std::string where = std::string(c.vtableP) + " slot " + std::to_string(k);
      if (methods.count(entries[k])) {
        ++found;
        EXPECT_STREQ(answerP, entries[k].c_str()) << where;
        EXPECT_STREQ(g_dwarf.resolve_vfunction(locationP, offset + 1), entries[k].c_str()) << where;
      } else {
        EXPECT_EQ(answerP, nullptr) << where << " gave " << answerP;
      }
    }
    EXPECT_GE(found, 2) << c.vtableP;
  }
}

// The name by which DWARF declares a destructor variant (D4), or the name.
std::string unified(const std::string &linkage) {
  size_t lth = linkage.size();
  if (lth > 4 && linkage.compare(lth - 4, 4, "D1Ev") && linkage.compare(lth - 4, 4, "D0Ev")) return linkage;
  return lth > 4 ? linkage.substr(0, lth - 3) + "4Ev" : linkage;
}

// The functions whose code a definition of a method without a linkage name
// starts (itself or through its abstract origin), by nm's addresses.
std::set<std::string> defined_without_linkage(const loadedT &loaded) {
  const Creadelf &readelf = loaded.readelf;
  std::set<unsigned long> starts;
  for (size_t i = 0; i < readelf.m_dies.size(); ++i) {
    const std::string *lowP = readelf.attribute((int)i, "low_pc");
    if (readelf.m_dies[i].tag != "subprogram" || !lowP) continue;
    int origin = readelf.reference((int)i, "abstract_origin");
    int declaration = readelf.reference(origin >= 0 ? origin : (int)i, "specification");
    if (declaration >= 0 && readelf.attribute(declaration, "vtable_elem_location") &&
        readelf.linkage(declaration).empty())
      starts.insert(strtoul(lowP->c_str(), nullptr, 16));
  }
  std::set<std::string> functions;
  for (const auto &symbol : loaded.nm)
    if (starts.count(symbol.second)) functions.insert(symbol.first);
  return functions;
}

// Every function entry of every vtable that a fixture emits, asked through
// a pointer to its class: the answer is the entry itself, destructors and
// inherited methods included, wherever DWARF carries the entry's name or the
// unit defines the method.
TEST(DwarfFixtures, EveryVtableEntryIsAnswered) {
  int asked = 0, named = 0, by_code = 0;
  for (const char *stemP : fixtures) {
    loadedT loaded;
    load_fixture(stemP, &loaded);
    const Creadelf &readelf = loaded.readelf;
    std::set<std::string> linkages;
    for (size_t i = 0; i < readelf.m_dies.size(); ++i) linkages.insert(readelf.text((int)i, "MIPS_linkage_name"));
    std::set<std::string> defined = defined_without_linkage(loaded);
    for (const labelT &label : loaded.input.m_labels) {
      if (!label.labelP || strncmp(label.labelP, "_ZTV", 4) != 0) continue;
      std::string vtable(label.labelP, (size_t)label.label_lth);
      // "vtable for " and the class as the demangler writes it.
      std::string name = without_parameters(vtable).substr(11);
      int pointer = -1;
      for (size_t i = 0; i < readelf.m_dies.size() && pointer < 0; ++i) {
        int target = readelf.m_dies[i].tag == "pointer_type" ? readelf.reference((int)i, "type") : -1;
        if (target >= 0 && !readelf.attribute(target, "declaration") && readelf.qualified(target) == name)
          pointer = (int)i;
      }
      ASSERT_GE(pointer, 0) << stemP << ": no pointer to " << name;
      locationT location = {0, LOCATION_variable, 0, -1, -1, -8, nullptr, readelf.m_dies[pointer].offset, 0};
      std::vector<std::string> entries = vtable_entries(loaded.input, vtable);
      // The primary vtable ends where a secondary one's offset or typeinfo begins.
      for (size_t k = 0;
           k < entries.size() && entries[k].compare(0, 2, "_Z") == 0 && entries[k].compare(0, 4, "_ZTI") != 0;
           ++k, ++asked) {
        const char *answerP = g_dwarf.resolve_vfunction(&location, (unsigned)(k * g_dwarf.m_header.address_size));
        // What has internal linkage has no linkage name in DWARF: a method is
        // named by its definition's code, a destructor, without a slot, not at all.
        std::string expected = linkages.count(unified(entries[k])) || defined.count(entries[k]) ? entries[k] : "(none)";
        EXPECT_STREQ(answerP ? answerP : "(none)", expected.c_str()) << stemP << " " << vtable << " slot " << k;
        named += expected != "(none)";
        by_code += defined.count(entries[k]) != 0;
      }
    }
  }
  EXPECT_GE(named, 30);
  // The methods of the classes in unnamed namespaces of cpp_scopes and
  // cpp_unnamed, in 64-bit and 32-bit code.
  EXPECT_GE(by_code, 12);
  EXPECT_GT(asked, named);
}

// A unit that does not define a class's key function writes no vtable for
// it; with -femit-class-debug-always it still declares the class's members,
// so every slot is answered as readelf gives it, and the destructor's two
// after the methods declared before it. Without the option the class is a
// bare declaration and nothing is answered.
TEST(DwarfFixtures, ClassWithoutItsKeyFunction) {
  const char *functionP = "_ZN12_GLOBAL__N_110ask_remoteEP6Remotei";
  const char *const slots[] = {"_ZN6Remote3keyEi", "_ZN6Remote5otherEi", "_ZN6RemoteD1Ev", "_ZN6RemoteD0Ev"};
  for (const char *stemP : {"cpp_virtual", "key_bare"}) {
    loadedT loaded;
    load_fixture(stemP, &loaded);
    bool bare = strcmp(stemP, "key_bare") == 0;
    int remote = -1;
    for (size_t i = 0; i < loaded.readelf.m_dies.size(); ++i)
      if (loaded.readelf.m_dies[i].tag == "structure_type" && loaded.readelf.text((int)i, "name") == "Remote")
        remote = (int)i;
    ASSERT_GE(remote, 0) << stemP;
    EXPECT_EQ(loaded.readelf.attribute(remote, "declaration") != nullptr, bare) << stemP;
    std::map<std::string, bool> methods = slotted_methods(loaded.readelf, remote);
    EXPECT_EQ(methods.size(), bare ? 0u : 4u) << stemP;
    locationT *locationP = parameter_record(&loaded, functionP, "remoteP", false);
    ASSERT_NE(locationP, nullptr) << stemP;
    for (unsigned slot = 0; slot < 4; ++slot) {
      const char *answerP = g_dwarf.resolve_vfunction(locationP, slot * 8);
      EXPECT_STREQ(answerP ? answerP : "(none)", bare ? "(none)" : slots[slot]) << stemP << " slot " << slot;
      if (!bare) {
        EXPECT_TRUE(methods.count(slots[slot])) << slots[slot];
      }
    }
  }
}

// Constructors are concrete instances whose parameters name only their
// origin: this and the other parameters are still answered by name.
TEST(DwarfFixtures, ConstructorParametersAreNamed) {
  loadedT loaded;
  load_fixture("cpp_classes", &loaded);
  const char *ctorP = "_ZN6shapes6SquareC2Eii";
  frameT frame = function_frame(loaded.readelf, ctorP, false);
  ASSERT_TRUE(frame.offsets.count("this") && frame.offsets.count("extra") && frame.offsets.count("twice"));
  char *plainP = plain_name(ctorP);
  for (const char *nameP : {"this", "side", "extra", "twice"}) {
    std::string operand = std::to_string(frame.offsets[nameP] + frame.adjust) + "(%rbp)";
    int lineno = operand_lineno(loaded.input, ctorP, operand);
    locationT *locationP = g_dwarf.resolve_names(reinterpret_cast<Cfunction *>(&loaded), const_cast<char *>(ctorP),
                                                 plainP, lineno, operand.c_str());
    ASSERT_NE(locationP, nullptr) << nameP;
    EXPECT_STREQ(locationP->nameP, nameP);
    EXPECT_EQ(locationP->type, strcmp(nameP, "twice") ? LOCATION_parameter : LOCATION_variable) << nameP;
    EXPECT_NE(locationP->typeinfo, 0u) << nameP;
  }
  free(plainP);
}

// A block local named like a parameter is another record: the answers tell
// the two apart by their kind, their entry and the local's block.
TEST(DwarfFixtures, ABlockLocalNamedLikeAParameter) {
  for (const char *stemP : {"cpp_frames", "m32_frames"}) {
    loadedT loaded;
    load_fixture(stemP, &loaded);
    const char *functionP = "_Z6shadowi";
    const char *registerP = strncmp(stemP, "m32", 3) == 0 ? "(%ebp)" : "(%rbp)";
    char *plainP = plain_name(functionP);
    std::map<location_typeE, std::set<urefT>> entries;
    for (const asm_functionT &function : loaded.input.m_functions) {
      if (function.name != functionP) continue;
      for (size_t s = function.first_statement; s < function.end_statement; ++s) {
        const asm_statementT &statement = loaded.input.m_statements[s];
        const char *P = strstr(statement.firstP, registerP);
        std::string operand = P && P < strchr(statement.firstP, '\n') ? frame_operand(statement.firstP, P) : "";
        if (operand.empty()) continue;
        locationT *locationP =
            g_dwarf.resolve_names(reinterpret_cast<Cfunction *>(&loaded), const_cast<char *>(functionP), plainP,
                                  statement.lineno, operand.c_str());
        if (!locationP || !locationP->nameP || strcmp(locationP->nameP, "nsub") != 0) continue;
        entries[locationP->type].insert(locationP->name_ref);
        EXPECT_EQ(locationP->from_address == -1, locationP->type == LOCATION_parameter) << stemP << " " << operand;
      }
    }
    free(plainP);
    ASSERT_EQ(entries[LOCATION_parameter].size(), 1u) << stemP;
    ASSERT_EQ(entries[LOCATION_variable].size(), 1u) << stemP;
    EXPECT_NE(*entries[LOCATION_parameter].begin(), *entries[LOCATION_variable].begin()) << stemP;
  }
}

}  // namespace
