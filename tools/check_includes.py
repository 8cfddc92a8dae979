#!/usr/bin/env python3
"""Checks the include graph of the source tree: check_includes.py [ROOT]

The layers, from the top: app -> {desktop, driver, web} -> game -> platform. A file
includes headers of its own layer or of lower layers only; the three front ends
do not include each other. Inside platform/, the modules (its folders) form no
cycle. Prints each violation as FILE: includes HEADER (why), or the modules of a
cycle with the includes that close it, and exits with 1 when there is any.
"""
import os
import re
import sys

RANK = {"platform": 0, "game": 1, "desktop": 2, "driver": 2, "web": 2, "app": 3}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def sources(root):
    for top in RANK:
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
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


def check(root):
    problems = []
    module_edges = {}  # (from, to) -> first file that makes it
    for rel, full in sources(root):
        src = layer_of(rel)
        for inc in includes(full):
            dst = layer_of(inc)
            if dst is None:
                continue  # a system or generated header
            if dst != src and RANK[dst] >= RANK[src]:
                why = "a front end includes another" if RANK[dst] == RANK[src] else f"{src} is below {dst}"
                problems.append(f"{rel}: includes {inc} ({why})")
            a, b = module_of(rel), module_of(inc)
            if a and b and a != b:
                module_edges.setdefault((a, b), rel)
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
    print("include graph: the layers hold and platform/ has no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
