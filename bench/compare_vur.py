#!/usr/bin/env python3
"""compare_vur.py BENCH_VUR [OPTION...] SOURCE...: compares the source
scanner's report on each SOURCE with the call graph that GCC writes for it
(-fcallgraph-info at -O0; gcc for C, g++ for C++ sources), both run with the
same OPTIONs (the scanner keeps only -I, -D and -U of them).

Names are compared as qualified names without parameter lists and without
template arguments (the scanner sees neither); a scanned word matches a GCC
name when its last part is the name's and its other parts stand in the name
in that order (the scanner sees only the words written: "get" for n::S::get,
"fmt::detail::f" for fmt::v9::detail::f). A call is the pair of the
function last reported by a "Function" line and the word of a "Calls" line,
as the report consumer records it.

Prints, over all sources, the share of GCC's defined functions and of its
direct caller/callee pairs that the scan reports, and the classes of what
it misses and of what it reports beyond GCC's graph, with examples.
BENCH_VUR is the bench_vur program of a build (build/bench/bench_vur)."""
import collections
import os
import re
import subprocess
import sys
import tempfile

CXX_SUFFIXES = ('.cc', '.cpp', '.cxx', '.c++', '.C')
NODE = re.compile(r'node: \{ title: "([^"]*)" label: "((?:[^"\\]|\\.)*)"( shape : ellipse)? \}')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
GENERATED = ('__static_initialization_and_destruction', '_GLOBAL__sub_I', '__cxx_global_var_init')


OPERATOR = re.compile(r'operator\s*(<<=|>>=|<=>|<<|>>|<=|>=|->\*?|<|>)')


def strip_groups(name, opening, closing):
    """The name without its (nested) groups between opening and closing."""
    out, depth = [], 0
    for c in name:
        if c == opening:
            depth += 1
        elif c == closing and depth:
            depth -= 1
        elif depth == 0:
            out.append(c)
    return ''.join(out)


def strip_templates(name):
    """The name without template argument lists; operator names keep theirs."""
    ops = []
    name = OPERATOR.sub(lambda m: ops.append(m.group(0)) or '\0%d\0' % (len(ops) - 1), name)
    return re.sub('\0(\\d+)\0', lambda m: ops[int(m.group(1))], strip_groups(name, '<', '>'))


def strip_parameters(name):
    """The name without the parameter lists of enclosing functions and lambdas."""
    return strip_groups(name.replace('operator()', '\1'), '(', ')').replace('\1', 'operator()')


def normal(name):
    """Qualified name without parameters, templates, ABI tags or clones."""
    name = re.sub(r'\[abi:[^\]]*\]', '', name)
    name = strip_parameters(name)
    name = re.sub(r'\.(constprop|isra|part|cold)\.\d+$', '', name)
    return strip_templates(name).strip()


def demangle(titles):
    symbols = [t.split(':', 1)[1] if ':' in t and not t.startswith('_Z') and '.' in t.split(':', 1)[0]
               else t for t in titles]
    out = subprocess.run(['c++filt', '-p'], input='\n'.join(symbols), capture_output=True,
                         text=True, check=True).stdout.split('\n')
    return {t: normal(d) for t, d in zip(titles, out)}


def gcc_graph(compiler, options, source, work):
    """(defined names, {name: label file}, set of (caller, callee)), or None."""
    obj = os.path.join(work, 'x.o')
    run = subprocess.run([compiler, '-O0', '-fcallgraph-info', '-c', '-o', obj] + options + [source],
                         capture_output=True, text=True)
    ci = obj[:-2] + '.ci'
    if run.returncode != 0 or not os.path.exists(ci):
        return None
    text = open(ci, errors='replace').read()
    nodes = NODE.findall(text)
    edges = EDGE.findall(text)
    titles = {t for t, _, _ in nodes} | {a for a, _ in edges} | {b for _, b in edges}
    names = demangle(sorted(titles))
    defined = {}
    for title, label, external in nodes:
        if not external and not any(g in title for g in GENERATED):
            defined[names[title]] = label.split('\\n')[-1]
    # Calls through pointers have no callee; a callee renamed by an asm
    # label keeps the mark '*'.
    pairs = {(names[a], names[b]) for a, b in edges
             if names[a] in defined and b != '__indirect_call'}
    return defined, pairs


def scan(bench, options, source):
    run = subprocess.run([bench, 'report'] + options + [source], capture_output=True, text=True,
                         errors='replace')
    # functions: word -> (source, whether it came right after another
    # Function line, as the initializers of a constructor do)
    functions, pairs, current, src, previous = {}, set(), None, '', ''
    for line in run.stdout.split('\n'):
        if line.startswith('Source '):
            src = line[7:]
        elif line.startswith('Function '):
            current = line[9:]
            functions.setdefault(current, (src, previous == 'Function'))
        elif line.startswith('Calls ') and current is not None:
            pairs.add((current, line[6:]))
        if not line.startswith(('Source ', 'Line ')):
            previous = line.split(' ', 1)[0]
    return functions, pairs


LINES = {}


def source_line(place):
    """The text of the line that GCC's 'file:line:column' names."""
    parts = place.rsplit(':', 2)
    if len(parts) != 3 or not parts[1].isdigit():
        return ''
    if parts[0] not in LINES:
        try:
            LINES[parts[0]] = open(parts[0], errors='replace').read().split('\n')
        except OSError:
            LINES[parts[0]] = []
    lines = LINES[parts[0]]
    number = int(parts[1])
    return lines[number - 1] if 0 < number <= len(lines) else ''


def last(name):
    return name.rsplit('::', 1)[-1]


def matches(word, name):
    """The word's last part is the name's, and its other parts stand in the
    name in that order (the source leaves out inline namespaces such as
    fmt::v9); a leading "::" (as after "C<T>::f") adds none."""
    parts = word[2:].split('::') if word.startswith('::') else word.split('::')
    names = name.split('::')
    if parts[-1] != names[-1]:
        return False
    rest = iter(names[:-1])
    return all(part in rest for part in parts[:-1])


def name_class(name):
    tail = last(name)
    if '{lambda' in name or '<lambda' in name:
        return 'lambda'
    if tail.startswith('~'):
        return 'destructor'
    if tail.startswith('operator'):
        return 'operator'
    if '::' in name and name.rsplit('::', 2)[-2] == tail:
        return 'constructor'
    if '(anonymous namespace)' in name:
        return 'in an anonymous namespace'
    return 'other'


class Tally:
    def __init__(self):
        self.counts = collections.Counter()
        self.classes = collections.defaultdict(collections.Counter)
        self.examples = collections.defaultdict(list)

    def add(self, kind, cls, example):
        self.classes[kind][cls] += 1
        if len(self.examples[(kind, cls)]) < 4:
            self.examples[(kind, cls)].append(example)


def compare(bench, options, source, tally, work):
    compiler = 'g++' if source.endswith(CXX_SUFFIXES) else 'gcc'
    graph = gcc_graph(compiler, options, source, work)
    if graph is None:
        print('%s: does not compile, passed over' % source)
        return
    defined, gcc_pairs = graph
    functions, vur_pairs = scan(bench, options, source)
    by_tail = collections.defaultdict(list)
    for word in functions:
        by_tail[last(word)].append(word)
    pair_tails = collections.defaultdict(list)
    for caller, callee in vur_pairs:
        pair_tails[(last(caller), last(callee))].append((caller, callee))

    matched_words = set()
    for name, place in defined.items():
        words = [w for w in by_tail.get(last(name), []) if matches(w, name)]
        tally.counts['functions'] += 1
        if words:
            tally.counts['functions found'] += 1
            matched_words.update(words)
        elif re.search(r'\(\s*\*\s*' + re.escape(last(name)) + r'\b', source_line(place)):
            tally.add('missed function', 'returns a function pointer', name)
        else:
            tally.add('missed function', name_class(name), name)
    gcc_tails = collections.Counter(last(n) for n in defined)
    for word, (src, follows) in functions.items():
        if word in matched_words:
            continue
        tally.counts['functions added'] += 1
        in_source = src and os.path.realpath(src) == os.path.realpath(source)
        if in_source and follows and word not in gcc_tails:
            cls = 'in the source, right after another Function line (an initializer of a constructor)'
        elif in_source:
            cls = 'defined in the source, not in the graph'
        else:
            cls = 'defined in a header, not in the graph (not used there)'
        tally.add('added function', cls, word)

    matched_pairs = set()
    called_tails = {last(c) for _, c in vur_pairs}
    callees = {b for _, b in gcc_pairs}
    for caller, callee in gcc_pairs:
        tally.counts['pairs'] += 1
        found = [p for p in pair_tails.get((last(caller), last(callee)), [])
                 if matches(p[0], caller) and matches(p[1], callee)]
        if found:
            tally.counts['pairs found'] += 1
            matched_pairs.update(found)
            continue
        reported = any(w for w in by_tail.get(last(caller), []) if matches(w, caller))
        if not reported:
            cls = 'caller not reported as a function (%s)' % name_class(caller)
        elif callee.startswith('*'):
            cls = 'callee renamed by an asm label'
        elif name_class(callee) != 'other':
            cls = 'callee is a ' + name_class(callee)
        elif re.match(r'_[_A-Z]', callee) or callee in ('memcpy', 'memset', 'abort'):
            cls = 'callee added by the compiler or a builtin'
        elif last(callee) in called_tails:
            cls = 'call not reported here, the callee elsewhere (template arguments, another function current)'
        else:
            cls = 'callee reported as a call nowhere (template arguments, implicit calls)'
        tally.add('missed pair', cls, '%s -> %s' % (caller, callee))
    callee_tails = {last(c) for c in callees} | set(gcc_tails)
    defined_by_tail = collections.defaultdict(list)
    for name in defined:
        defined_by_tail[last(name)].append(name)
    for caller, callee in vur_pairs - matched_pairs:
        if not any(matches(caller, n) for n in defined_by_tail.get(last(caller), [])):
            continue  # the caller is not in GCC's graph; counted with the functions
        tally.counts['pairs added'] += 1
        if callee in ('memcpy', 'memset', 'memmove', 'memcmp', 'strlen'):
            cls = 'call expanded inline by the compiler'
        elif last(callee) in callee_tails:
            cls = 'callee known to GCC elsewhere'
        else:
            cls = 'callee unknown to GCC (a pointer field, a builtin or no function)'
        tally.add('added pair', cls, '%s -> %s' % (caller, callee))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bench = sys.argv[1]
    options = [w for w in sys.argv[2:] if w.startswith('-')]
    sources = [os.path.abspath(w) for w in sys.argv[2:] if not w.startswith('-')]
    tally = Tally()
    with tempfile.TemporaryDirectory() as work:
        for source in sources:
            compare(bench, options, source, tally, work)
    c = tally.counts
    share = lambda a, b: 100.0 * a / b if b else 0.0
    print('defined functions: %d, reported %d (%.2f%%); scan reports %d more not in the graph'
          % (c['functions'], c['functions found'], share(c['functions found'], c['functions']),
             c['functions added']))
    print('caller/callee pairs: %d, reported %d (%.2f%%); scan reports %d more from functions in the graph'
          % (c['pairs'], c['pairs found'], share(c['pairs found'], c['pairs']), c['pairs added']))
    for kind in ('missed function', 'added function', 'missed pair', 'added pair'):
        for cls, n in tally.classes[kind].most_common():
            print('  %s, %s: %d (e.g. %s)' % (kind, cls, n, '; '.join(tally.examples[(kind, cls)])))


if __name__ == '__main__':
    main()
