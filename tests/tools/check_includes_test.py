#!/usr/bin/env python3
"""The include-graph checker on a small tree with one fault of each kind."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import check_includes  # noqa: E402

problems = check_includes.check(os.path.join(here, "..", "fixtures", "include_graph"))
# The subsystems that see the world only through its Scene (audio) or not at all pass, as does
# the state hash that reads the whole world; a scene header that brings the world along does not.
want = [
    "platform/anim/anim.cpp: includes platform/scene/visuals.h, which brings in platform/scene/world.h "
    "(only engine, scene, state know the world)",
    "platform/physics/physics.cpp: includes platform/scene/world.h (only engine, scene, state know the world)",
    "game/a.h: includes driver/b.h (game is below driver)",
    "desktop/w.cpp: includes driver/d.h (a front end includes another)",
    "driver/d.cpp: includes desktop/w.h (a front end includes another)",
    "platform modules in a cycle: physics, scene; edges: physics -> scene (platform/physics/physics.cpp); "
    "scene -> physics (platform/scene/world.cpp)",
    "platform modules in a cycle: x, y; edges: x -> y (platform/x/x.cpp); y -> x (platform/y/y.cpp)",
]
ok = problems == want
if not ok:
    print("problems:", *problems, sep="\n  ")
print("ok" if ok else "FAILED")
sys.exit(0 if ok else 1)
