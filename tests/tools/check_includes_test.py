#!/usr/bin/env python3
"""The include-graph checker on a small tree with one fault of each kind."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import check_includes  # noqa: E402

problems, left = check_includes.check(os.path.join(here, "..", "fixtures", "include_graph"))
want = [
    "game/a.h: includes driver/b.h (game is below driver)",
    "desktop/w.cpp: includes driver/d.h (a front end includes another)",
    "driver/d.cpp: includes desktop/w.h (a front end includes another)",
    "platform modules in a cycle: x, y; edges: x -> y (platform/x/x.cpp); y -> x (platform/y/y.cpp)",
]
# The world's cycle with a subsystem is the known one: listed, not a fault.
want_left = ["scene -> physics (platform/scene/world.cpp)"]
ok = problems == want and left == want_left
if not ok:
    print("problems:", *problems, sep="\n  ")
    print("unfinished:", *left, sep="\n  ")
print("ok" if ok else "FAILED")
sys.exit(0 if ok else 1)
