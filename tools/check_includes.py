#!/usr/bin/env python3
"""Checks the include graph of the source tree: check_includes.py [ROOT]

The layers, from the top: app -> {desktop, driver, web} -> game -> platform. A file
includes headers of its own layer or of lower layers only; the three front ends
do not include each other. Inside platform/, the modules (its folders) form no
cycle, and only the scene, the engine that composes the subsystems and the state
hash that reads all of them know the world (platform/scene/world.h): every other
module sees it through its Scene. Prints each violation as FILE: includes HEADER
(why), or the modules of a cycle with the includes that close it, and exits with 1
when there is any.
"""
import os
import re
import sys

RANK = {"platform": 0, "game": 1, "desktop": 2, "driver": 2, "web": 2, "app": 3}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
WORLD = "platform/scene/world.h"
WORLD_KNOWERS = {"scene", "engine", "state"}


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def sources(root):
    for top in RANK:
        base = os.path.join(root, top)
        for dirpath, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(dirpath, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def includes(full):
    with open(full, encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def module_of(path):
    parts = path.split("/")
    return parts[1] if parts[0] == "platform" and len(parts) > 2 else None


def cycles(edges):
    """The strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    nodes = sorted({a for a, _ in edges} | {b for _, b in edges})
    succ = {n: sorted(b for a, b in edges if a == n) for n in nodes}

    def visit(n):
        index[n] = low[n] = len(index)
        stack.append(n)
        on.add(n)
        for m in succ[n]:
            if m not in index:
                visit(m)
                low[n] = min(low[n], low[m])
            elif m in on:
                low[n] = min(low[n], index[m])
        if low[n] == index[n]:
            comp = []
            while True:
                m = stack.pop()
                on.discard(m)
                comp.append(m)
                if m == n:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for n in nodes:
        if n not in index:
            visit(n)
    return out


def reaches(start, graph, target):
    """Whether the tree's header `start` is `target` or includes it, directly or not."""
    seen, todo = set(), [start]
    while todo:
        h = todo.pop()
        if h == target:
            return True
        if h not in seen:
            seen.add(h)
            todo.extend(graph.get(h, ()))
    return False


def check(root):
    problems = []
    module_edges = {}  # (from, to) -> first file that makes it
    graph = {rel: includes(full) for rel, full in sources(root)}
    for rel, incs in graph.items():
        src = layer_of(rel)
        mod = module_of(rel)
        for inc in incs:
            dst = layer_of(inc)
            if dst is None:
                continue  # a system or generated header
            if dst != src and RANK[dst] >= RANK[src]:
                why = "a front end includes another" if RANK[dst] == RANK[src] else f"{src} is below {dst}"
                problems.append(f"{rel}: includes {inc} ({why})")
            b = module_of(inc)
            if mod and b and mod != b:
                module_edges.setdefault((mod, b), rel)
            # Blamed where the world comes in: the include of it, or of a header of a module that knows
            # it and brings it along (another module's header that does is blamed on its own).
            if mod and mod not in WORLD_KNOWERS and (b in WORLD_KNOWERS) and reaches(inc, graph, WORLD):
                how = "" if inc == WORLD else f", which brings in {WORLD}"
                problems.append(f"{rel}: includes {inc}{how} (only {', '.join(sorted(WORLD_KNOWERS))} know the world)")
    for comp in cycles(set(module_edges)):
        members = set(comp)
        through = sorted(f"{a} -> {b} ({f})" for (a, b), f in module_edges.items() if a in members and b in members)
        problems.append("platform modules in a cycle: " + ", ".join(comp) + "; edges: " + "; ".join(through))
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layer rule")
        return 1
    print("include graph: the layers hold, platform/ has no cycle and its subsystems do not know the world")
    return 0


if __name__ == "__main__":
    sys.exit(main())
