#!/usr/bin/env python3
"""Writes scene seeds cut from the office scene into DIR: the whole file is too large to
mutate quickly, so the fuzzer starts from its prefabs (the staff, walkers and items, checked
at load) and from its objects that refer to no other object (the room and the furniture)."""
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
for name, cut in cuts.items():
    with open(f"{out}/{name}", "w", encoding="utf-8") as f:
        json.dump(cut, f, ensure_ascii=False, separators=(",", ":"))
