"""Shared readers of the measures: qel's TA fact base, and GCC's own views of
the same compiles (the assembler text, -fcallgraph-info's .ci file and the
"Optimized Symbol table:" of -fdump-ipa-cgraph), each turned into pairs of
keys that both sides name alike.

A key is the assembler name of a global symbol, "UNIT:name" for a symbol
local to the unit (a static function or variable), and "FUNCTION-KEY:name"
for a parameter or local variable. UNIT is the full path of the compiled
source. Aliases made by .set or .weakref fold into their targets.
"""
import os
import re

# ---- qel's fact base ----

RELATION = re.compile(r'^\((\w+) (\S+) (\S+)\) \{(.*)\}$')
RECORD = re.compile(r'^([A-Z]\S*) \{(.*)\}$')
ATTRIBUTE = re.compile(r'(\w+)=("((?:[^"\\]|\\.)*)"|\S+)')


def attributes(text):
    found = {}
    for m in ATTRIBUTE.finditer(text):
        found[m.group(1)] = m.group(3) if m.group(3) is not None else m.group(2)
    return found


def args_words(text):
    """The words of a source's args=(...) record."""
    m = re.search(r'args=\((.*)\)', text)
    if not m:
        return []
    return [re.sub(r'\\(.)', r'\1', w) for w in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1))]


class Facts:
    def __init__(self, path):
        self.code = {}      # identifier -> class code
        self.parent = {}    # identifier -> parent identifier
        self.record = {}    # identifier -> attributes
        self.unit = {}      # source identifier -> full path of the source
        self.relations = []  # (code, from, to, attributes)
        with open(path, encoding="utf-8", errors="replace") as handle:
            for line in handle:
                line = line.rstrip("\n")
                if line.startswith("$INSTANCE "):
                    _, ident, code = line.split()
                    self.code[ident] = code
                elif line.startswith("contain "):
                    _, parent, child = line.split()
                    self.parent[child] = parent
                elif line.startswith("("):
                    m = RELATION.match(line)
                    if m:
                        self.relations.append((m.group(1), m.group(2), m.group(3), attributes(m.group(4))))
                else:
                    m = RECORD.match(line)
                    if m and m.group(1) in self.code:
                        self.record[m.group(1)] = attributes(m.group(2))
                        if m.group(1).startswith("S"):
                            words = args_words(m.group(2))
                            if len(words) >= 2:
                                self.unit[m.group(1)] = os.path.normpath(os.path.join(words[0], words[-1]))
        self._keys = {}

    def name(self, ident):
        record = self.record.get(ident, {})
        name = record.get("mangle") or record.get("label") or ident
        return name[1:] if name.startswith("&") and self.code.get(ident) in ("FA", "VA") else name

    def unit_of(self, ident):
        seen = 0
        while ident in self.parent and not ident.startswith("S") and seen < 100:
            ident = self.parent[ident]
            seen += 1
        return self.unit.get(ident, ident)

    def key(self, ident):
        if ident in self._keys:
            return self._keys[ident]
        code = self.code.get(ident, "?")
        if code in ("FA", "VA"):
            key = self.key(self.parent[ident]) if ident in self.parent else self.name(ident)
        elif code in ("PV", "LV"):
            key = self.key(self.parent.get(ident, "?")) + ":" + self.name(ident)
        elif code in ("LF", "SV", "FV"):
            key = self.unit_of(ident) + ":" + self.name(ident)
        else:
            key = self.name(ident)
        self._keys[ident] = key
        return key

    def is_function(self, ident):
        return ident.startswith("F")


# ---- GCC's views of one compile ----

def asm_symbols(path):
    """(defined, global, aliases) of one assembler file: the symbols it
    defines with .type, those made global or weak, and alias -> target."""
    defined, public, aliases = {}, set(), {}
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            words = line.split(None, 1)
            if len(words) != 2:
                continue
            head, rest = words[0], words[1].strip()
            if head in (".globl", ".weak", ".global"):
                public.add(rest)
            elif head == ".type":
                parts = [p.strip() for p in rest.split(",")]
                if len(parts) == 2:
                    defined[parts[0]] = parts[1]
            elif head in (".comm",):
                defined[rest.split(",")[0].strip()] = "@object"
                public.add(rest.split(",")[0].strip())
            elif head in (".set", ".weakref"):
                parts = [p.strip() for p in rest.split(",")]
                if len(parts) == 2:
                    aliases[parts[0]] = parts[1]
    # .local before .comm makes the symbol local again
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            words = line.split()
            if len(words) == 2 and words[0] == ".local":
                public.discard(words[1])
    return defined, public, aliases


def fold(name, *alias_maps):
    """The target of a chain of aliases, looked up in each map in turn."""
    for _ in range(10):
        target = next((m[name] for m in alias_maps if name in m), None)
        if not target or target == name:
            break
        name = target
    return name


class Unit:
    """One compile: its source path and the symbols of its assembler text."""

    def __init__(self, source, asm_path):
        self.source = source
        self.defined, self.public, self.aliases = asm_symbols(asm_path)
        # C function statics are written NAME.N; qel names them NAME.
        self.numbered = {re.sub(r'\.\d+$', '', n) for n in self.defined
                         if n not in self.public and re.search(r'\.\d+$', n)}

    def key(self, name, global_aliases):
        # GCC writes a name given by an asm label ("*fopen64") with a star
        # in its dumps; the assembler text has it bare.
        name = fold(name.lstrip("*"), self.aliases, global_aliases)
        if (name in self.defined and name not in self.public) or name in self.numbered:
            return self.source + ":" + re.sub(r'\.\d+$', '', name)
        return name


CI_EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')


def ci_title(title):
    # Titles of symbols that are not plain public ones carry "FILE:" before
    # the assembler name; assembler names hold no ':'.
    return title.rsplit(":", 1)[-1]


def ci_edges(path):
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            m = CI_EDGE.match(line)
            if m:
                yield ci_title(m.group(1)), ci_title(m.group(2))


NODE = re.compile(r'^(\S+)/(\d+) \(')
REFERENCE = re.compile(r'(\S+)/\d+ \((read|write|addr|alias)\)')
POLYMORPHIC = re.compile(r'Polymorphic indirect call of type (.*) token:(\d+)')


def cgraph_symbols(path):
    """Node name -> {"type", "refs": [(target, kind)], "polymorphic": [(type, token)]}
    from the "Optimized Symbol table:" block of a -fdump-ipa-cgraph dump."""
    nodes = {}
    current = None
    inside = False
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            if line.startswith("Optimized Symbol table:"):
                inside = True
                continue
            if not inside:
                continue
            if line.startswith("Trivially needed") or line.startswith("Final Symbol table"):
                break
            m = NODE.match(line)
            if m:
                current = {"type": "", "refs": [], "polymorphic": []}
                nodes[m.group(1)] = current
                continue
            if current is None:
                continue
            text = line.strip()
            if text.startswith("Type:"):
                current["type"] = text[5:].strip()
            elif text.startswith("References:"):
                current["refs"] = REFERENCE.findall(text)
            elif text.startswith("Polymorphic indirect call"):
                m = POLYMORPHIC.search(text)
                if m:
                    current["polymorphic"].append((m.group(1), int(m.group(2))))
    return nodes


def ratio(part, whole):
    return 100.0 * part / whole if whole else 100.0


def report(title, expected, found, out, examples=10):
    """Prints recall and precision of found against expected (two sets) and
    the first examples of each difference."""
    common = expected & found
    out.write("%-34s oracle %6d  qel %6d  recall %6.2f%%  precision %6.2f%%\n" % (
        title, len(expected), len(found), ratio(len(common), len(expected)), ratio(len(common), len(found))))
    return sorted(expected - found), sorted(found - expected)


DIE = re.compile(r'^ <(\d+)><[0-9a-f]+>: Abbrev Number: (\d+)(?: \(DW_TAG_(\w+)\))?')
DIE_ATTRIBUTE = re.compile(r'^\s+<[0-9a-f]+>\s+DW_AT_(\w+)\s*:\s*(.*)$')
SCOPES = ("namespace", "structure_type", "class_type", "union_type")


def dwarf_slots(readelf_text):
    """(qualified class name, slot) -> linkage name, from the methods that
    DWARF gives a DW_AT_vtable_elem_location. GCC's unified destructor (D4)
    stands for the complete-object destructor (D1) at its slot and the
    deleting one (D0) at the next; a virtual D4 without a slot is kept as
    (class, "destructor")."""
    slots = {}
    scope = []   # (depth, name or None)
    die = None

    def close(d):
        if d and d["tag"] == "subprogram" and "linkage" in d and ("slot" in d or d.get("virtual")):
            names = [n for _, n in scope if n is not None and _ < d["depth"]]
            cls = "::".join(names)
            if "slot" not in d:
                if "D4E" in d["linkage"]:
                    slots[(cls, "destructor")] = d["linkage"]
            elif "D4E" in d["linkage"]:
                slots[(cls, d["slot"])] = d["linkage"].replace("D4E", "D1E")
                slots[(cls, d["slot"] + 1)] = d["linkage"].replace("D4E", "D0E")
            else:
                slots[(cls, d["slot"])] = d["linkage"]
        if d and d["tag"] in SCOPES:
            scope.append((d["depth"], d.get("name", "(anonymous namespace)" if d["tag"] == "namespace" else None)))

    for line in readelf_text.splitlines():
        m = DIE.match(line)
        if m:
            close(die)
            depth = int(m.group(1))
            while scope and scope[-1][0] >= depth:
                scope.pop()
            die = {"depth": depth, "tag": m.group(3) or ""}
            continue
        m = DIE_ATTRIBUTE.match(line)
        if not m or die is None:
            continue
        key, value = m.group(1), m.group(2).strip()
        if key == "name":
            die["name"] = value.rsplit(": ", 1)[-1] if value.startswith("(") else value
        elif key in ("linkage_name", "MIPS_linkage_name"):
            die["linkage"] = value.rsplit(": ", 1)[-1]
        elif key == "virtuality":
            die["virtual"] = True
        elif key == "vtable_elem_location":
            n = re.search(r'DW_OP_constu: (\d+)', value)
            if n:
                die["slot"] = int(n.group(1))
    close(die)
    return slots
