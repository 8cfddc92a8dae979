#!/usr/bin/env python3
"""Writes scene seeds cut from the office scene into DIR: the whole file is too large to
mutate quickly, so the fuzzer starts from its prefabs (the staff, walkers and items, checked
at load) and from its objects that refer to no other object (the room and the furniture).
Then the depth limits, with the office's own objects: a room object nested as deep as objects
may go and one level past it, a prefab past it, and a value nested past its limit."""
import json
import sys

office, out = sys.argv[1], sys.argv[2]
doc = json.load(open(office, encoding="utf-8"))
head = {k: doc[k] for k in ("layers", "ignore") if k in doc}


def refers(obj):
    for c in obj.get("components", []):
        if any(isinstance(v, str) or (isinstance(v, list) and any(isinstance(x, str) for x in v))
               for k, v in c.items() if k != "type"):
            return True
    return any(refers(ch) for ch in obj.get("children", []))


cuts = {
    "office_prefabs.json": dict(head, objects=[], prefabs=doc.get("prefabs", [])),
    "office_room.json": dict(head, objects=[o for o in doc["objects"] if not refers(o)]),
}
MAX_OBJECT_DEPTH, MAX_VALUE_DEPTH = 256, 32  # platform/scene/scene_file.h


def nested(obj, levels):
    """`levels` copies of a childless `obj`, each the only child of the one before."""
    leaf = {k: v for k, v in obj.items() if k != "children"}
    out = dict(leaf, name=f"{leaf['name']}{levels - 1}")
    for i in range(levels - 2, -1, -1):
        out = dict(leaf, name=f"{leaf['name']}{i}", children=[out])
    return out


room = next(o for o in doc["objects"] if not refers(o))
prefab = min(doc["prefabs"], key=lambda p: len(json.dumps({k: v for k, v in p.items() if k != "children"})))
deep_value = [0]
for _ in range(MAX_VALUE_DEPTH):
    deep_value = [deep_value]
cuts.update({
    "depth_at_limit.json": dict(head, objects=[nested(room, MAX_OBJECT_DEPTH)]),
    "depth_past_limit.json": dict(head, objects=[nested(room, MAX_OBJECT_DEPTH + 1)]),
    "depth_prefab_past_limit.json": dict(head, objects=[], prefabs=[nested(prefab, MAX_OBJECT_DEPTH + 1)]),
    "depth_value_past_limit.json": dict(head, objects=[dict(room, children=[], components=[
        {"type": "Rigidbody", "mass": deep_value}])]),
})
for name, cut in cuts.items():
    with open(f"{out}/{name}", "w", encoding="utf-8") as f:
        json.dump(cut, f, ensure_ascii=False, separators=(",", ":"))
