#!/usr/bin/env python3
"""Lists the include cycles among the units of a source tree.

include_cycles.py [SRC]   (default: the src/ beside this script's folder)

A unit is the .cpp and the .h of one name (qel_ta, qelo/qelo); unit A uses
unit B when a file of A includes B's header with #include "...", looked up
beside the including file first, then under SRC. For every group of units
that reach each other it prints the group and each include inside it with
the shortest way back to the including unit; it exits 1 when there is any
such group, 0 when the dependencies all point one way.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SUFFIXES = (".cpp", ".c", ".h")


def unit_files(src):
    files = []
    for folder, _, names in os.walk(src):
        files += [os.path.relpath(os.path.join(folder, name), src) for name in names if name.endswith(SUFFIXES)]
    return sorted(files)


def unit_of(path):
    return os.path.splitext(path)[0]


def included(src, path):
    """The files of SRC that PATH includes, as paths under SRC."""
    with open(os.path.join(src, path), encoding="utf-8", errors="replace") as text:
        targets = INCLUDE.findall(text.read())
    found = []
    for target in targets:
        for base in (os.path.dirname(path), ""):
            candidate = os.path.normpath(os.path.join(base, target))
            if os.path.isfile(os.path.join(src, candidate)):
                found.append(candidate)
                break
    return found


def include_graph(src):
    """unit -> {used unit: [(including file, included file)]}"""
    graph = {}
    for path in unit_files(src):
        uses = graph.setdefault(unit_of(path), {})
        for target in included(src, path):
            if unit_of(target) != unit_of(path):
                uses.setdefault(unit_of(target), []).append((path, target))
    return graph


def strong_groups(graph):
    """Tarjan's groups of mutually reachable units, those of two or more."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for used in graph.get(unit, {}):
            if used not in index:
                visit(used)
                low[unit] = min(low[unit], low[used])
            elif used in on_stack:
                low[unit] = min(low[unit], index[used])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return sorted(groups)


def way_back(graph, group, start, goal):
    """The shortest chain of uses inside the group from START to GOAL."""
    came_from = {start: None}
    queue = [start]
    for unit in queue:
        if unit == goal:
            break
        for used in sorted(graph[unit]):
            if used in group and used not in came_from:
                came_from[used] = unit
                queue.append(used)
    chain = [goal]
    while came_from[chain[-1]] is not None:
        chain.append(came_from[chain[-1]])
    return list(reversed(chain))


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    graph = include_graph(src)
    groups = strong_groups(graph)
    for group in groups:
        print("units that include each other: " + " ".join(group))
        for unit in group:
            for used in sorted(graph[unit]):
                if used in group:
                    back = " -> ".join(way_back(graph, group, used, unit))
                    for path, target in graph[unit][used]:
                        print("  %s includes %s, and back: %s" % (path, target, back))
    if not groups:
        print("no include cycles")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
