#!/usr/bin/env python3
"""Writes assets/scenes/office.json, the office scene, from the layout below.

The scene is data the game code reaches by name, layer and reference; this
script keeps its hundreds of objects readable. Run it after changing the
layout: python3 tools/make_office.py
"""
import json
import os
import re

FLOOR = -4.3  # top of the office floor

LAYERS = {
    0: "Default", 7: "proximity", 8: "floor", 9: "staff", 10: "player", 11: "questionseat", 12: "strike",
    13: "door", 15: "talkoff", 16: "chair", 17: "thrown", 18: "callover", 19: "restseat", 20: "field",
    21: "decor", 22: "staffvolume", 23: "ui",
}

# Layer pairs that never meet.
IGNORE = [
    ["ui", n] for n in LAYERS.values() if n != "ui"
] + [["ui", "ui"], ["decor", "decor"], ["proximity", "proximity"], ["strike", "strike"],
     ["callover", "callover"], ["proximity", "strike"], ["proximity", "callover"], ["strike", "callover"],
     ["proximity", "player"], ["strike", "player"], ["callover", "player"], ["staffvolume", "staffvolume"],
     ["staffvolume", "staff"], ["staffvolume", "field"], ["staffvolume", "decor"], ["staff", "staff"],
     ["staffvolume", "floor"], ["proximity", "staff"], ["strike", "staff"], ["callover", "staff"]] + [
     ["door", n] for n in ("proximity", "strike", "callover", "staffvolume", "floor", "field", "decor", "door")]


def game_name_and_version():
    """The label's text, from the top CMakeLists.txt: the game's name and version are kept there alone."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    version = re.search(r"^project\(office_boss VERSION ([0-9.]+)", text, re.M)
    name = re.search(r'^set\(OB_GAME_NAME "([^"]+)"\)', text, re.M)
    if not version or not name:
        raise SystemExit("make_office.py: CMakeLists.txt gives no project VERSION or OB_GAME_NAME")
    return name.group(1) + " " + version.group(1)


# ---------------------------------------------------------------- building blocks

def obj(name, pos=(0, 0, 0), rot=None, comps=None, children=None, layer=None, tag=None, active=None,
        scale=None):
    o = {"name": name, "position": [round(v, 4) for v in pos]}
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if layer is not None:
        o["layer"] = layer
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def shape(kind, size, color, center=(0, 0, 0)):
    return {"type": "Shape", "shape": kind, "size": list(size), "center": list(center), "color": list(color)}


def box_col(size, center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider", "size": list(size), "center": list(center)}
    if trigger:
        c["isTrigger"] = True
    return c


def sphere_col(radius, center=(0, 0, 0), trigger=False):
    c = {"type": "SphereCollider", "radius": radius, "center": list(center)}
    if trigger:
        c["isTrigger"] = True
    return c


def capsule_col(radius, height, center=(0, 0, 0), trigger=False):
    c = {"type": "CapsuleCollider", "radius": radius, "height": height, "center": list(center)}
    if trigger:
        c["isTrigger"] = True
    return c


def body(mass=1.0, kinematic=False, gravity=True, freeze=False):
    b = {"type": "Rigidbody", "mass": mass, "isKinematic": kinematic, "useGravity": gravity}
    if freeze:
        b.update({"freezeRotationX": True, "freezeRotationY": True, "freezeRotationZ": True})
    return b


def solid_box(name, center, size, color, layer="field", rot=None):
    """A static block standing in the office (walls, furniture)."""
    return obj(name, center, rot=rot, layer=layer, comps=[shape("box", size, color), box_col(size)])


def bind(target, comp, method, args=None):
    b = {"target": target, "component": comp, "method": method}
    if args is not None:
        b["args"] = args
    return b


# ---------------------------------------------------------------- characters

SKIN = (0.98, 0.82, 0.68)
HAIR_DARK = (0.18, 0.12, 0.08)


def strike_volume(name, pos, radius):
    return obj(name, pos, layer=12, comps=[sphere_col(radius, trigger=True), body(1, kinematic=True, gravity=False)])


def figure(look, prefix="", strike=False):
    """A jointed primitive rig: pelvis, torso, neck and head, arms, legs.

    `look` gives the colours: top, bottom, shoes, skin, hair, and optional extras."""
    top, bottom, shoes = look["top"], look["bottom"], look.get("shoes", (0.15, 0.15, 0.15))
    skin, hair = look.get("skin", SKIN), look.get("hair", HAIR_DARK)
    sleeve = look.get("sleeve", top)
    leg_lower = look.get("legLower", bottom)

    def arm(side, sx):
        reach = [strike_volume("SwingStrike", (0, -1.6, 0), 0.15)] if strike and side == "R" else []
        return obj("upperArm" + side, (sx * 0.25, 0.47, 0), comps=[shape("capsule", (0.11, 0.32, 0.11), sleeve, (0, -0.15, 0))],
                   children=[obj("lowerArm" + side, (0, -0.31, 0), comps=[
                       shape("capsule", (0.095, 0.3, 0.095), look.get("forearm", sleeve), (0, -0.13, 0)),
                       shape("sphere", (0.09, 0.09, 0.09), skin, (0, -0.3, 0))])] + reach)

    def leg(side, sx):
        return obj("upperLeg" + side, (sx * 0.1, -0.02, 0), comps=[shape("capsule", (0.15, 0.46, 0.15), bottom, (0, -0.22, 0))],
                   children=[obj("lowerLeg" + side, (0, -0.45, 0), comps=[
                       shape("capsule", (0.12, 0.44, 0.12), leg_lower, (0, -0.2, 0)),
                       shape("box", (0.12, 0.07, 0.24), shoes, (0, -0.43, 0.05))],
                       children=[strike_volume("Strike", (0, -0.43, 0.2), 0.12)] if strike and side == "R" else None)])

    head_parts = [shape("sphere", (0.25, 0.27, 0.25), skin, (0, 0.12, 0)),
                  shape("sphere", (0.27, 0.16, 0.27), hair, (0, 0.21, -0.01)),
                  shape("box", (0.035, 0.035, 0.02), (0.1, 0.08, 0.08), (-0.05, 0.13, 0.12)),
                  shape("box", (0.035, 0.035, 0.02), (0.1, 0.08, 0.08), (0.05, 0.13, 0.12))]
    if look.get("longHair"):
        head_parts.append(shape("box", (0.27, 0.3, 0.1), hair, (0, 0.05, -0.11)))
    if look.get("tie"):
        tie = shape("box", (0.05, 0.28, 0.02), look["tie"], (0, 0.28, 0.115))
    else:
        tie = None
    torso_parts = [shape("box", (0.4, 0.52, 0.22), top, (0, 0.26, 0))]
    if tie:
        torso_parts.append(tie)
    if look.get("belly"):
        torso_parts.append(shape("sphere", (0.36, 0.3, 0.26), top, (0, 0.12, 0.03)))
    return obj(prefix + "pelvis", (0, 0.95, 0), comps=[shape("box", (0.36, 0.18, 0.2), bottom)], children=[
        obj("torso", (0, 0.06, 0), comps=torso_parts, children=[
            obj("neck", (0, 0.53, 0), comps=[shape("cylinder", (0.09, 0.06, 0.09), skin, (0, 0.02, 0))], children=[
                obj("head", (0, 0.05, 0), comps=head_parts)]),
            arm("L", -1), arm("R", 1)]),
        leg("L", -1), leg("R", 1)])


def outfit(name, look, ctrl, active, flags):
    """One look of a boss: its own rig with its own controller, and the limbs that strike."""
    return obj(name, active=active, comps=[
        {"type": "Rig"},
        {"type": "Animator", "controller": ctrl, "parameters": flags},
    ], children=[figure(look, strike=True)])


BOSS_FLAGS = ["wait", "run", "sit", "at", "wepon", "oi", "job"]
STAFF_FLAGS = ["sit", "wait", "walk", "unazu"]

AXES = [  # name, blade colour, handle colour
    ("axe", (0.55, 0.38, 0.2), (0.45, 0.3, 0.15)),
    ("axe1", (0.85, 0.85, 0.9), (0.35, 0.2, 0.1)),
    ("axe2", (0.6, 0.1, 0.1), (0.2, 0.2, 0.2)),
    ("axe3", (0.9, 0.75, 0.1), (0.5, 0.05, 0.3)),
]


def axe_model(blade, handle):
    return [shape("cylinder", (0.05, 0.8, 0.05), handle, (0, 0.0, 0)),
            shape("box", (0.28, 0.22, 0.04), blade, (0.1, 0.33, 0))]


def boss(name, looks, pos, rot, active):
    """A boss character: body, volumes, hand, outfits and controllers."""
    outfit_objs = [outfit(n, look, n + "Ctrl", a, BOSS_FLAGS) for n, look, a in looks]
    # Far enough ahead that a carried item (up to 0.55 m across) clears the boss's capsule: let go,
    # it drops or flies off without being pushed out of the boss first.
    hand = obj("Hand", (0.32, 1.0, 0.62), children=[
        obj("wep" if i == 0 else "wep%d" % i, (0, 0.1, 0), rot=(0, 0, 0), comps=axe_model(b, h))
        for i, (_, b, h) in enumerate(AXES)])
    volumes = [
        # Staff stop inside this, about 2 m in front of the boss and 1 m behind it, before they bump into it.
        # Its object stands on the floor (the sphere is raised by its centre): a walker that stops
        # turns to look at it, and must not tip back out of it.
        obj("Proximity", (0, 0, 0.5), layer=7, comps=[sphere_col(1.0, (0, 0.9, 0), trigger=True), body(1, kinematic=True, gravity=False)]),
        # A call reaches the staff around the boss.
        obj("CallOver", (0, 0.9, 0), layer=18, comps=[sphere_col(9.0, trigger=True), body(1, kinematic=True, gravity=False)]),
    ]
    return obj(name, pos, rot=rot, layer=10, tag="Player", active=active, comps=[
        body(60, kinematic=True, freeze=True),
        capsule_col(0.3, 1.75, (0, 0.875, 0)),
        # Staff walk around the boss as around each other.
        {"type": "NavObstacle", "radius": 0.3},
        {"type": "Animator", "controller": name + "Body", "parameters": BOSS_FLAGS},
    ], children=[obj("neckpoint", (0, 1.55, 0)), hand] + volumes + outfit_objs)


TAICHI_LOOKS = [
    ("Tble", {"top": (0.16, 0.2, 0.36), "bottom": (0.16, 0.2, 0.36), "tie": (0.75, 0.1, 0.1), "sleeve": (0.16, 0.2, 0.36), "belly": True}, True),
    ("Tcasu1", {"top": (0.9, 0.9, 0.85), "bottom": (0.3, 0.35, 0.5)}, False),
    ("Tcasu2", {"top": (0.95, 0.55, 0.2), "bottom": (0.35, 0.32, 0.28), "forearm": SKIN, "belly": True}, False),
    ("Thada", {"top": SKIN, "bottom": (0.95, 0.95, 0.95), "legLower": SKIN, "sleeve": SKIN, "belly": True}, False),
]
HONOKA_LOOKS = [
    ("blazer", {"top": (0.2, 0.22, 0.4), "bottom": (0.3, 0.3, 0.35), "tie": (0.8, 0.2, 0.3), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN}, True),
    ("sch", {"top": (0.95, 0.95, 0.95), "bottom": (0.15, 0.2, 0.45), "tie": (0.85, 0.1, 0.2), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN}, False),
    ("bul", {"top": (0.95, 0.95, 0.95), "bottom": (0.1, 0.15, 0.5), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN, "forearm": SKIN}, False),
    ("leo", {"top": (0.15, 0.15, 0.2), "bottom": (0.15, 0.15, 0.2), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN, "sleeve": SKIN}, False),
    ("bat", {"top": (0.95, 0.85, 0.9), "bottom": (0.95, 0.85, 0.9), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN}, False),
    ("swim", {"top": (0.1, 0.45, 0.8), "bottom": (0.1, 0.45, 0.8), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN, "sleeve": SKIN}, False),
    ("hada", {"top": (0.95, 0.7, 0.75), "bottom": (0.95, 0.7, 0.75), "longHair": True, "hair": (0.35, 0.2, 0.1), "legLower": SKIN, "sleeve": SKIN}, False),
    ("cas", {"top": (0.95, 0.8, 0.3), "bottom": (0.4, 0.55, 0.75), "longHair": True, "hair": (0.35, 0.2, 0.1), "forearm": SKIN}, False),
]
SIBU_LOOK = [("suit", {"top": (0.25, 0.25, 0.25), "bottom": (0.25, 0.25, 0.25), "tie": (0.1, 0.3, 0.6), "hair": (0.6, 0.6, 0.6)}, True)]

HONOKA_CTRL = {"blazer": "bleani", "sch": "schani", "bul": "bulani", "leo": "leoani", "bat": "batani",
               "swim": "swiani", "hada": "hadakaanim", "cas": "casuanim"}
TAICHI_CTRL = {"Tble": "Tbleanim", "Tcasu1": "Tcasu1anim", "Tcasu2": "Tcasu2anim", "Thada": "Thadaanim"}

STAFF_LOOKS = [
    {"top": (0.9, 0.9, 0.95), "bottom": (0.2, 0.2, 0.25), "tie": (0.2, 0.4, 0.7)},
    {"top": (0.6, 0.75, 0.9), "bottom": (0.25, 0.25, 0.3), "longHair": True, "hair": (0.1, 0.05, 0.02)},
    {"top": (0.85, 0.85, 0.8), "bottom": (0.35, 0.3, 0.25), "tie": (0.3, 0.6, 0.3)},
    {"top": (0.9, 0.7, 0.75), "bottom": (0.2, 0.2, 0.3), "longHair": True, "hair": (0.45, 0.25, 0.1)},
    {"top": (0.75, 0.85, 0.7), "bottom": (0.3, 0.3, 0.35), "hair": (0.05, 0.05, 0.05)},
    {"top": (0.95, 0.95, 0.95), "bottom": (0.15, 0.15, 0.2), "tie": (0.6, 0.1, 0.4), "belly": True},
    {"top": (0.7, 0.7, 0.9), "bottom": (0.2, 0.25, 0.2), "longHair": True, "hair": (0.25, 0.15, 0.05)},
]
WALKER_LOOKS = [
    {"top": (0.3, 0.5, 0.3), "bottom": (0.25, 0.2, 0.15)},
    {"top": (0.85, 0.4, 0.4), "bottom": (0.2, 0.2, 0.3), "longHair": True},
    {"top": (0.4, 0.4, 0.5), "bottom": (0.4, 0.4, 0.5), "tie": (0.9, 0.8, 0.2)},
    {"top": (0.95, 0.9, 0.6), "bottom": (0.3, 0.25, 0.4), "longHair": True, "hair": (0.6, 0.4, 0.2)},
]


def ragdoll(name, look):
    """Seven bodies joined at the hips, shoulders and neck; they tumble and settle."""
    top, bottom = look["top"], look["bottom"]
    skin = look.get("skin", SKIN)
    hair = look.get("hair", HAIR_DARK)

    def part(n, pos, size, color, mass, kind="box", extra=None):
        comps = [shape(kind, size, color), box_col(size), {"type": "Rigidbody", "mass": mass, "drag": 0.05, "angularDrag": 0.3}, {"type": "rig"}]
        if extra:
            comps += extra
        return obj(n, pos, layer="decor", comps=comps)

    def cone(connected, anchor, swing=45, twist=20):
        return {"type": "ConeTwistJoint", "connectedBody": connected, "anchor": list(anchor), "axis": [0, 1, 0],
                "swingAxis": [1, 0, 0], "swingLimit1": swing, "swingLimit2": swing, "twistLimit": twist}

    def hinge(connected, anchor, low=-5, high=120):
        return {"type": "HingeJoint", "connectedBody": connected, "anchor": list(anchor), "axis": [1, 0, 0],
                "useLimits": True, "lowLimit": low, "highLimit": high}
    # Positions are relative to the ragdoll root (at the character's feet).
    parts = [
        part("pelvis", (0, 0.95, 0), (0.36, 0.2, 0.22), bottom, 12),
        part("chest", (0, 1.3, 0), (0.4, 0.48, 0.24), top, 15, extra=[cone(name + "/pelvis", (0, -0.24, 0), 30, 15)]),
        part("head", (0, 1.72, 0), (0.25, 0.27, 0.25), skin, 5, kind="sphere", extra=[cone(name + "/chest", (0, -0.15, 0), 35, 25)]),
        part("armL", (-0.3, 1.25, 0), (0.11, 0.6, 0.11), top, 3, kind="capsule", extra=[cone(name + "/chest", (0, 0.28, 0), 70, 20)]),
        part("armR", (0.3, 1.25, 0), (0.11, 0.6, 0.11), top, 3, kind="capsule", extra=[cone(name + "/chest", (0, 0.28, 0), 70, 20)]),
        part("legL", (-0.1, 0.45, 0), (0.15, 0.85, 0.15), bottom, 8, kind="capsule", extra=[hinge(name + "/pelvis", (0, 0.42, 0), -100, 30)]),
        part("legR", (0.1, 0.45, 0), (0.15, 0.85, 0.15), bottom, 8, kind="capsule", extra=[hinge(name + "/pelvis", (0, 0.42, 0), -100, 30)]),
    ]
    parts[2]["components"].insert(1, shape("sphere", (0.27, 0.16, 0.27), hair, (0, 0.09, -0.01)))
    return obj(name, (0, 0, 0), comps=[{"type": "rig"}], children=parts)


def staff_body(name, look, flags_active_sit):
    """The shared parts of a desk employee and a walker: rig, controller, agent, volume."""
    return [
        {"type": "Rig"},
        {"type": "Animator", "controller": name + "Ctrl", "parameters": STAFF_FLAGS},
        {"type": "NavAgent", "speed": 2.2, "acceleration": 8, "angularSpeed": 360, "stoppingDistance": 0.3,
         "radius": 0.3, "height": 1.7},
        body(55, kinematic=True, gravity=False),
        capsule_col(0.28, 1.7, (0, 0.85, 0)),
    ]


def staff_volume():
    """The trigger volume through which calls, strikes, chairs and the boss reach a staff member.

    No body of its own: it is part of the staff member's kinematic body, so that its contacts
    reach the staff member's component. From 0.55 m up: the boss's running feet pass below it,
    a kick reaches it."""
    return obj("Volume", (0, 0.9, 0), layer="staffvolume", comps=[sphere_col(0.35, trigger=True)])


# ---------------------------------------------------------------- the office

WALL = (0.92, 0.9, 0.85)
WALL_ACCENT = (0.55, 0.68, 0.78)
FLOOR_COL = (0.62, 0.6, 0.56)
CARPET = (0.42, 0.5, 0.58)
DESK = (0.78, 0.66, 0.5)
DESK_TOP = (0.85, 0.78, 0.66)
METAL = (0.55, 0.57, 0.6)
CHAIR = (0.2, 0.22, 0.28)
SOFA = (0.55, 0.25, 0.22)

# Ceiling height. The day camera looks down from 2 m above the boss's head (3.6 m above the
# floor); the ceiling stands above that, and on "field" it pulls a steeper orbit in below it.
H = 4.2
LAYER_UI = 23


def wall(name, x0, z0, x1, z1, thick=0.25, color=WALL):
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    sx, sz = max(abs(x1 - x0), thick), max(abs(z1 - z0), thick)
    return solid_box(name, (cx, FLOOR + H / 2, cz), (sx, H, sz), color)


def desk(name, x, z, facing):
    """A desk with a monitor; `facing` +1 means the sitter looks toward +Z."""
    parts = [shape("box", (1.6, 0.06, 0.8), DESK_TOP, (0, 0.72, 0)),
             shape("box", (0.06, 0.72, 0.76), DESK, (-0.76, 0.36, 0)),
             shape("box", (0.06, 0.72, 0.76), DESK, (0.76, 0.36, 0)),
             shape("box", (1.5, 0.5, 0.04), DESK, (0, 0.45, facing * 0.36)),
             shape("box", (0.55, 0.35, 0.04), (0.1, 0.1, 0.12), (0, 0.98, facing * 0.2)),
             shape("box", (0.08, 0.2, 0.08), (0.2, 0.2, 0.2), (0, 0.82, facing * 0.22)),
             shape("box", (0.45, 0.02, 0.16), (0.25, 0.25, 0.28), (0, 0.76, -facing * 0.12))]
    return obj(name, (x, FLOOR, z), layer="field", comps=parts + [box_col((1.6, 0.78, 0.8), (0, 0.39, 0))])


def chair_obj(name, pos, heading, layer=16, chair_value=0, color=CHAIR, extra=None):
    """A wheeled office chair: carriable, kinematic until the berserk boss knocks it."""
    comps = [
        shape("box", (0.5, 0.08, 0.5), color, (0, 0.48, 0)),
        shape("box", (0.5, 0.55, 0.07), color, (0, 0.8, -0.23)),
        shape("cylinder", (0.06, 0.4, 0.06), METAL, (0, 0.25, 0)),
        shape("box", (0.6, 0.05, 0.08), METAL, (0, 0.04, 0)),
        shape("box", (0.08, 0.05, 0.6), METAL, (0, 0.04, 0)),
        box_col((0.55, 0.55, 0.55), (0, 0.5, 0)),
        body(8, kinematic=True),
        {"type": "joy", "chair": chair_value},
    ]
    if extra:
        comps += extra
    return obj(name, (pos[0], FLOOR, pos[1]), rot=(0, heading, 0), layer=layer, comps=comps)


def room():
    objs = []
    # Floor: the main office (x -12..12), the back room (x -30..-12).
    # Not on layer 0: the boss would take the floor it stands on for an item to pick up.
    objs.append(obj("Floor", (-9, FLOOR - 0.1, -1), layer="floor", comps=[
        shape("box", (42, 0.2, 28), FLOOR_COL), box_col((42, 0.2, 28))]))
    objs.append(obj("Carpet", (0, FLOOR + 0.005, -6), comps=[shape("box", (18, 0.01, 10), CARPET)]))
    ceiling = shape("box", (42, 0.2, 28), (0.96, 0.96, 0.94))
    ceiling["castShadows"] = False  # the sun lights the office as if through skylights
    objs.append(obj("Ceiling", (-9, FLOOR + H + 0.1, -1), layer="field", comps=[ceiling, box_col((42, 0.2, 28))]))
    # Outer walls.
    objs += [wall("WallNorth", -30, 13, 12, 13), wall("WallSouth", -30, -15, 12, -15),
             wall("WallEast", 12, -15, 12, 13, color=WALL_ACCENT), wall("WallWest", -30, -15, -30, 13)]
    # Partition between the office and the back room, with a doorway at z -1..1.
    objs += [wall("PartitionA", -12, -15, -12, -1), wall("PartitionB", -12, 1, -12, 13)]
    # Windows along the north wall (decoration in front of it).
    for i, x in enumerate(range(-8, 12, 5)):
        objs.append(obj("Window%d" % i, (x, FLOOR + 1.8, 12.86), comps=[shape("box", (3.0, 1.4, 0.02), (0.7, 0.85, 0.95))]))
    # Pillars.
    for i, (x, z) in enumerate([(-6, 0), (6, 0), (-20, -5), (-20, 6)]):
        objs.append(solid_box("Pillar%d" % i, (x, FLOOR + H / 2, z), (0.6, H, 0.6), (0.85, 0.84, 0.8)))
    # A low partition behind the boss's corner.
    objs.append(solid_box("BossScreen", (6.5, FLOOR + 0.7, 8.0), (3.0, 1.4, 0.1), WALL_ACCENT))
    # Lights.
    objs.append(obj("Sun", (0, 10, 0), rot=(50, 30, 0), comps=[{"type": "Light", "color": [1, 0.97, 0.9], "intensity": 1.0}]))
    return objs


# Desk employees: name, desk position, facing (+1 looks toward +Z), look index. Each desk stands in
# a cubicle open to the aisle between the rows, the desks 4 m apart: an employee on its way walks
# out into the aisle and through the wide gaps between cubicles, never past another chair (any
# chair it brushes sits a walking employee down).
EMPLOYEES = [
    ("enemy1", -6.0, -5.0, 1, 0), ("enemy2", -2.0, -5.0, 1, 1),
    ("e1", 2.0, -5.0, 1, 2), ("e2", 6.0, -5.0, 1, 3),
    ("e3", -6.0, -9.6, -1, 4), ("e4", -2.0, -9.6, -1, 5), ("e5", 2.0, -9.6, -1, 6),
]


def employees():
    objs = []
    for name, x, z, facing, look in EMPLOYEES:
        seat_z = z - facing * 0.85
        heading = 0 if facing > 0 else 180
        objs.append(desk(name + "Desk", x, z, facing))
        objs.append(chair_obj(name + "Chair", (x, seat_z), heading, chair_value=1))
        # The seat marker: where the employee sits and walks back to.
        seat = obj(name + "Seat", (x, FLOOR, seat_z), rot=(0, heading, 0))
        objs.append(seat)
        emp = obj(name, (x, FLOOR, seat_z), rot=(0, heading, 0), layer="staff", comps=staff_body(name, STAFF_LOOKS[look], True) + [{
            "type": "enemy", "neck": name + "/pelvis/torso/neck", "ragdoll": "rag_" + name, "target": "taichi",
            "mychar": name + "Seat", "TargetNeck": "taichi/neckpoint", "ca": "Main Camera", "Pl": "taichi"}],
            children=[figure(STAFF_LOOKS[look]), staff_volume()])
        objs.append(emp)
        # A low screen on either side of the desk, from its front edge to 0.6 m behind the chair:
        # the chair is reached from the aisle behind it, and no path passes beside it.
        front, back = z + facing * 0.4, seat_z - facing * 0.6
        for side, dx in (("L", -0.85), ("R", 0.85)):
            objs.append(solid_box(name + "Screen" + side, (x + dx, FLOOR + 0.6, (front + back) / 2),
                                  (0.08, 1.2, abs(front - back)), WALL_ACCENT))
    return objs


def props():
    objs = []
    # The boss's desk with its question seat.
    objs.append(desk("BossDesk", 8.0, 5.5, -1))
    objs.append(obj("BossDeskPlate", (8.0, FLOOR + 0.8, 5.3), comps=[shape("box", (0.4, 0.1, 0.06), (0.8, 0.7, 0.2))]))
    objs.append(chair_obj("QuestionSeat", (8.0, 6.4), 180, layer=11, chair_value=1, color=(0.45, 0.1, 0.1)))
    objs.append(chair_obj("QuestionSeat2", (-4.0, 8.5), 90, layer=11, chair_value=1, color=(0.45, 0.1, 0.1)))
    objs.append(desk("MeetingTable", -2.5, 8.5, 1))
    # The sofa corner with its rest seats.
    objs.append(obj("SofaCorner", (-9.0, FLOOR, 9.0), comps=[shape("box", (3.4, 0.02, 2.6), (0.7, 0.6, 0.45), (0, 0.01, 0))]))
    for i, (x, z, h) in enumerate([(-9.8, 10.8, 180), (-8.2, 10.8, 180)]):
        objs.append(obj("RestSeat%d" % i, (x, FLOOR, z), rot=(0, h, 0), layer=19, comps=[
            shape("box", (1.4, 0.42, 0.8), SOFA, (0, 0.21, 0)), shape("box", (1.4, 0.5, 0.18), SOFA, (0, 0.62, 0.32)),
            box_col((1.4, 0.5, 0.8), (0, 0.25, 0)), body(30, kinematic=True), {"type": "joy", "chair": 1}]))
    objs.append(solid_box("SofaTable", (-9.0, FLOOR + 0.22, 9.0), (1.2, 0.44, 0.6), (0.4, 0.3, 0.2)))
    # The walkers' places.
    objs.append(obj("jihan", (10.8, FLOOR, 10.5), rot=(0, 270, 0), layer="field", comps=[
        shape("box", (1.0, 1.9, 0.8), (0.85, 0.15, 0.15), (0, 0.95, 0)), shape("box", (0.7, 0.9, 0.02), (0.9, 0.95, 1.0), (0, 1.2, 0.41)),
        box_col((1.0, 1.9, 0.8), (0, 0.95, 0))]))
    objs.append(obj("Trashcan2", (10.8, FLOOR, 8.8), layer="field", comps=[
        shape("cylinder", (0.45, 0.7, 0.45), (0.3, 0.45, 0.35), (0, 0.35, 0)), box_col((0.45, 0.7, 0.45), (0, 0.35, 0))]))
    spots = [(-8, -12), (-4, -12.5), (2, -12), (8, -11), (9, -3), (4, 3), (-3, 3), (-9, 4), (-10, -3), (3, 10)]
    for i, (x, z) in enumerate(spots):
        objs.append(obj("q%d" % (i + 1), (x, FLOOR, z)))
    objs.append(obj("uujin", (-7, FLOOR, 0.5)))
    # Carriable things on layer 0.
    items = [("Box", (0.4, 0.3, 0.4), (0.75, 0.6, 0.4), 3), ("Box2", (0.5, 0.4, 0.4), (0.7, 0.55, 0.35), 4),
             ("Binder", (0.08, 0.32, 0.26), (0.2, 0.35, 0.75), 0.8), ("Binder2", (0.08, 0.32, 0.26), (0.8, 0.2, 0.2), 0.8),
             ("Plant", (0.35, 0.8, 0.35), (0.25, 0.55, 0.25), 4), ("Printer", (0.5, 0.3, 0.4), (0.9, 0.9, 0.88), 6)]
    places = [(3.5, 1.5), (4.5, -1.5), (5.5, 2.5), (-2, 0.5), (9.5, 1.5), (2.0, -2.5)]
    for (n, size, col, mass), (x, z) in zip(items, places):
        objs.append(obj(n, (x, FLOOR + size[1] / 2 + 0.01, z), layer=0, comps=[
            shape("box" if n != "Plant" else "cylinder", size, col), box_col(size), body(mass)]))
    # Doors: a trigger volume in the doorway opens and closes the panel.
    objs.append(obj("Door", (-12, FLOOR, 0), layer="door", comps=[
        box_col((1.2, 2.2, 2.0), (0, 1.1, 0), trigger=True),
        {"type": "Rig", "hinge": "Door/Panel"},
        {"type": "Animator", "controller": "DoorCtrl", "parameters": ["open", "close"]},
        {"type": "Door", "anim": "Door"}],
        children=[obj("Panel", (0, 0, -1.0), comps=[shape("box", (0.06, 2.2, 1.9), (0.6, 0.45, 0.3), (0, 1.1, 0.95))])]))
    # Leaving these volumes (the entrance, the back room) hides the talk button.
    objs.append(obj("TalkOffZone", (-21, FLOOR + 1, -1), layer=15, comps=[box_col((17, 2, 27), trigger=True)]))
    # The axe rack in the back room.
    objs.append(solid_box("AxeRack", (-27.6, FLOOR + 0.6, -6), (0.3, 1.2, 8.0), (0.4, 0.28, 0.18)))
    # The axes themselves: carriable, start-up puts them at the rack or at their display spots.
    # Hidden at load: the title opens on taichi, and the carousel shows an axe only on its own entry.
    for name, blade, handle in AXES:
        objs.append(obj(name, (4.76, 7.0, 2.83), rot=(0, 90, 0), layer=0, active=False, comps=axe_model(blade, handle) + [
            box_col((0.3, 0.8, 0.1)), body(2, kinematic=True, gravity=False)]))
    return objs


def title_stage():
    """Where the title view looks: a raised stage with the shown character and axe."""
    return [obj("TitleStage", (4.76, 5.8, 4.2), layer="floor", comps=[
                shape("cylinder", (2.2, 0.3, 2.2), (0.9, 0.85, 0.6)), box_col((2.2, 0.3, 2.2))]),
            # Wide and deep enough to fill the title view on any screen shape.
            obj("TitleBackdrop", (4.76, 8.0, 6.0), comps=[shape("box", (30, 12, 0.1), (0.98, 0.9, 0.7))]),
            obj("TitleFloor", (4.76, 5.6, 1.0), comps=[shape("box", (30, 0.1, 10), (0.72, 0.62, 0.5))]),
            # A purchase lights the stage up for a moment: a translucent golden column around what stands on it.
            obj("StageGlow", (4.76, 7.3, 4.2), active=False,
                comps=[dict(shape("cylinder", (2.0, 3.0, 2.0), (1, 0.7, 0.1)), alpha=0.5, castShadows=False)])]


# ---------------------------------------------------------------- the user interface

LEFT = (0, 0.5)  # pivot at the middle of the left edge


class Key(str):
    """A text of the game's tables: the label carries the key and the Japanese text (the reference)."""


_TEXTS = None


def tx(key):
    global _TEXTS
    if _TEXTS is None:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "text", "ja.json"),
                  encoding="utf-8") as f:
            _TEXTS = json.load(f)
    if key not in _TEXTS:
        raise SystemExit("make_office.py: no text under the key %r in assets/text/ja.json" % key)
    return Key(key)


def label(name, text, size, font=24, color=(0.1, 0.1, 0.1, 1), align="center", pos=(0, 0, 0), active=None,
          grid=False, pivot=None, backing=None, blocks=False, wrap=True):
    rect = {"type": "RectTransform", "size": list(size)}
    if pivot is not None:
        rect["pivot"] = list(pivot)
    comps = [rect]
    if backing is not None:
        # A plate behind the text; it lets touches through to the controls beneath unless it blocks.
        comps.append({"type": "Image", "color": list(backing), "raycastTarget": blocks})
    shown = {"text": _TEXTS[text], "key": str(text)} if isinstance(text, Key) else {"text": text}
    comps.append({"type": "Text", **shown, "fontSize": font, "color": list(color), "alignment": align,
                  **({} if wrap else {"wrap": False})})
    if grid:
        comps.append({"type": "BuutonTransform"})
    return obj(name, pos, layer="ui", active=active, comps=comps)


def button(name, text, size, calls, pos=(0, 0, 0), color=(0.95, 0.95, 0.95, 0.92), font=22, active=None,
           grid=True, text_color=(0.1, 0.1, 0.1, 1)):
    comps = [{"type": "RectTransform", "size": list(size)}, {"type": "Image", "color": list(color)},
             {"type": "Button", "onClick": calls}]
    if grid:
        comps.append({"type": "BuutonTransform"})
    return obj(name, pos, layer="ui", active=active, comps=comps,
               children=[label("Text", text, size, font, text_color)])


EACH = ["taichi", "honoka", "sibu"]


def each(method, args=None):
    return [bind(c, "player", method, args) for c in EACH]


def slider(name, lo, hi, value, calls, pos=(0, 0, 0), size=(220, 26), text="", grid=True, pivot=(0.5, 0.5),
           interactable=True):
    control = {"type": "Slider", "minValue": lo, "maxValue": hi, "value": value, "onValueChanged": calls}
    if not interactable:
        control["interactable"] = False
    comps = [{"type": "RectTransform", "size": list(size), "pivot": list(pivot)}, control]
    if grid:
        comps.append({"type": "BuutonTransform"})
    caption = ((0.5 - pivot[0]) * size[0], 24, 0)
    return obj(name, pos, layer="ui", comps=comps, children=[label("Text", text, (size[0], 24), 18, pos=caption)])


def total_label(name, text, active=None):
    # A total on the title; its change pops beside it (on a plate: the backdrop varies) and rises away.
    o = label(name, text, (240, 40), 26, align="middleLeft", active=active, grid=True, pivot=LEFT)
    o["children"] = [label("plus", "", (100, 34), 24, color=(1, 1, 1, 1), pos=(300, 0, 0), active=False,
                           backing=(0, 0, 0, 0.6))]
    return o


def cheer():
    # The purchase's banner over the stage; no grid point: anchored above the stage on any screen.
    banner = label("banner", "", (560, 48), 28, color=(0.35, 0.2, 0, 1), active=False, backing=(1, 0.92, 0.55, 0.95))
    banner["components"][0].update({"anchored": True, "anchor": [0.5, 0.72]})
    return obj("Cheer", (0, 0, 0), layer="ui", comps=[
        {"type": "Cheer", "banner": "Canvas/Cheer/banner", "glow": "StageGlow", "popGold": "Canvas/goldtext/plus",
         "popSinrai": "Canvas/sinraitext/plus", "popNinki": "Canvas/ninkitext/plus"}], children=[banner])


def guide(mc):
    # The first day's hints, on a plate in the free band at the foot of a 1280x720 screen, between the
    # joystick and the action button; no grid point: anchored there on any screen.
    plate = obj("plate", (-40, 60, 0), layer="ui", active=False, comps=[
        {"type": "RectTransform", "size": [560, 64], "anchored": True, "anchor": [0.5, 0]},
        {"type": "Image", "color": [0.1, 0.2, 0.35, 0.92], "raycastTarget": False}], children=[
        label("hint", "", (470, 60), 19, color=(1, 1, 1, 1), pos=(-40, 0, 0)),
        button("skip", tx("guide.skip"), (64, 48), [bind("Canvas/Guide", "Guide", "Skip")], pos=(240, 0, 0), grid=False, font=18)])
    return obj("Guide", (0, 0, 0), layer="ui", comps=[
        {"type": "Guide", "manager": mc, "plate": "Canvas/Guide/plate", "resetBt": "Canvas/Setting/guideagain"}],
        children=[plate])


def berserk_sign(mc):
    red = [0.9, 0.1, 0.15]

    def plate(name, size, anchor, color):
        # Far longer than any screen, so the border reaches every edge.
        return obj(name, (0, 0, 0), layer="ui", comps=[
            {"type": "RectTransform", "size": list(size), "anchored": True, "anchor": list(anchor)},
            {"type": "Image", "color": color, "raycastTarget": False}])

    badge = label("badge", tx("berserk.badge"), (180, 40), 22, color=(1, 1, 1, 1), backing=red + [0.9])
    badge["components"][0].update({"anchored": True, "anchor": [0, 1]})
    badge["position"] = [186, -200, 0]
    sign = obj("sign", (0, 0, 0), layer="ui", active=False, children=[
        plate("tint", (8000, 8000), (0.5, 0.5), red + [0.08]),
        plate("top", (8000, 24), (0.5, 1), red + [0.75]),
        plate("bottom", (8000, 24), (0.5, 0), red + [0.75]),
        plate("left", (24, 8000), (0, 0.5), red + [0.75]),
        plate("right", (24, 8000), (1, 0.5), red + [0.75]),
        badge])
    return obj("Berserk", (0, 0, 0), layer="ui", comps=[{"type": "BerserkSign", "manager": mc, "sign": "Canvas/Berserk/sign"}],
               children=[sign])


def exit_button():
    # The pause button hangs below the exit button, so that it is shown with it for the day.
    b = button("ExitBt", tx("day.leave"), (140, 60), each("kekka"), font=20, color=(0.8, 0.85, 1, 0.95))
    b["children"].append(button("PauseBt", tx("pause.button"), (120, 56), [bind("Canvas/Pause", "pause", "Pause")], pos=(0, -72, 0),
                                grid=False, font=18))
    return b


def options_slider():
    # The UI size in percent; its `options` component also serves the panel's other screen options.
    s = slider("uisize", 75, 250, 100, [bind("Canvas/Setting/uisize", "options", "SetUiSize")], pos=(190, 75, 0),
               text=tx("settings.uiSize"), grid=False)
    s["components"].append({"type": "options", "uisize": "Canvas/Setting/uisize", "blurBt": "Canvas/Setting/pauseblur",
                            "quitAsk": "Canvas/QuitAsk"})
    return s


# The controls panel's rows, in the game's order of actions (game/key_bindings.h): two columns of seven.
KEY_ACTIONS = ["walkforward", "walkback", "walkleft", "walkright", "confirm", "back", "pause",
               "attack", "pickup", "berserk", "talk", "answer1", "answer2", "answer3"]


def keys_panel():
    # Over the settings panel that opens it; no grid point: anchored at the centre.
    opener = "Canvas/Setting/keys"
    children = [label("Title", tx("keys.title"), (500, 40), 26, pos=(0, 215, 0))]
    for column in (0, 1):
        x = -225 + 440 * column
        children.append(label("keyhead%d" % column, tx("keys.key"), (100, 26), 16, pos=(x + 50, 176, 0)))
        children.append(label("padhead%d" % column, tx("keys.pad"), (110, 26), 16, pos=(x + 160, 176, 0)))
    for i, action in enumerate(KEY_ACTIONS):
        x, y = -225 + 440 * (i // 7), 140 - 44 * (i % 7)
        children.append(obj(action, (x, y, 0), layer="ui", comps=[{"type": "RectTransform", "size": [420, 40]}], children=[
            label("name", tx("keys." + action), (190, 38), 17, align="middleLeft", pos=(-110, 0, 0)),
            button("key", "", (100, 38), [bind(opener, "keybinds", "PickKey", [i])], pos=(50, 0, 0), grid=False, font=17),
            pad_button(i, opener)]))
    children += [
        label("status", tx("keys.hint"), (800, 30), 18, color=(0.2, 0.25, 0.45, 1), pos=(0, -170, 0)),
        button("keysreset", tx("keys.reset"), (220, 48), [bind(opener, "keybinds", "Reset")], pos=(-130, -215, 0), grid=False,
               font=18),
        button("keysclose", tx("keys.close"), (180, 48), [bind(opener, "keybinds", "Close")], pos=(130, -215, 0), grid=False,
               font=20, color=(1, 0.85, 0.3, 0.97))]
    return obj("Keys", (0, 0, 0), layer="ui", active=False, comps=[
        {"type": "RectTransform", "size": [880, 500], "anchored": True, "anchor": [0.5, 0.5]},
        {"type": "Image", "color": [0.97, 0.97, 0.95, 1]}, {"type": "BuutonTransform"}], children=children)


def pad_button(i, opener):
    b = button("pad", "", (110, 38), [bind(opener, "keybinds", "PickPad", [i])], pos=(160, 0, 0), grid=False, font=15)
    if KEY_ACTIONS[i].startswith("walk"):
        # The pad walks with its left stick: the row says so and takes no binding.
        b["components"][2]["interactable"] = False
    return b


def keys_button():
    b = button("keys", tx("settings.keys"), (200, 44), [bind("Canvas/Setting/keys", "keybinds", "Open")], pos=(190, -160, 0),
               grid=False, font=18)
    b["components"].append({"type": "keybinds", "panel": "Canvas/Keys", "status": "Canvas/Keys/status"})
    return b


def turn_prompt():
    # On a phone held upright: the grid was laid out for a wide screen. Over everything, until
    # dismissed or the phone turns; no grid point: anchored at the centre.
    prompt = obj("prompt", (0, 0, 0), layer="ui", active=False, comps=[
        {"type": "RectTransform", "size": [520, 240], "anchored": True, "anchor": [0.5, 0.5]},
        {"type": "Image", "color": [0.12, 0.14, 0.18, 1]}, {"type": "BuutonTransform"}], children=[
        label("Text", tx("rotate.text"), (480, 110), 26, color=(1, 1, 1, 1), pos=(0, 40, 0)),
        button("dismiss", tx("rotate.dismiss"), (220, 64), [bind("Canvas/Turn", "turnprompt", "Dismiss")], pos=(0, -65, 0),
               grid=False, font=22, color=(1, 0.85, 0.3, 0.97))])
    return obj("Turn", (0, 0, 0), layer="ui", comps=[{"type": "turnprompt", "prompt": "Canvas/Turn/prompt"}],
               children=[prompt])


def corner(o):
    # Held at the lower-left corner of the safe area (the screen's, unless a cut-out takes it).
    o["components"][0].update({"anchored": True, "anchor": [0, 0]})
    return o


def save_notice():
    o = label("hozon", "", (640, 24), 16, color=(0.75, 0.1, 0.1, 1), align="lowerLeft", pos=(190, 4, 0), pivot=(0, 0))
    o["components"].append({"type": "SaveNotice"})
    return corner(o)


def canvas():
    mc = "Main Camera"
    ctrls = [
        obj("Fixed Joystick", (150, 150, 0), layer="ui", active=True, comps=[
            {"type": "RectTransform", "size": [200, 200]}, {"type": "Joystick"}, {"type": "BuutonTransform"}]),
        # Title controls.
        button("playbt", tx("title.start"), (260, 120), [bind(mc, "camera", "play")], font=20, color=(1, 0.85, 0.3, 0.95)),
        button("playerchange Up", "▶", (90, 90), [bind(mc, "camera", "chup")], font=40),
        button("playerchange Down", "◀", (90, 90), [bind(mc, "camera", "chdown")], font=40),
        # The scoreboard and the question label have grid points of their own.
        total_label("goldtext", tx("score.sales.start"), active=True),
        total_label("sinraitext", tx("score.trust.start")),
        total_label("ninkitext", tx("score.popularity.start")),
        button("watchads", tx("title.watchads"), (150, 80), [bind(mc, "camera", "watchAds")], font=18, color=(0.6, 0.9, 0.6, 0.95)),
        button("privacy", tx("title.privacy"), (128, 50), [bind(mc, "camera", "PrivacyPolisy")], font=16),
        button("othergames", tx("title.otherGames"), (128, 50), [bind(mc, "camera", "OtherGame")], font=16),
        button("Review", tx("title.review"), (150, 60), [bind(mc, "camera", "ReviewGames")], font=18),
        button("InfoBt", tx("title.info"), (110, 60), [bind(mc, "camera", "infopush")], font=20),
        button("SettingBt", tx("title.settings"), (110, 60), [bind(mc, "camera", "Set"), bind(mc, "camera", "pun")], font=20),
        # The promotion panel has no grid point: anchored left of the title stage on any screen.
        # It stays up into the day until closed, so it comes before the day's controls (an open
        # question's answers draw over it and take the taps) and before the settings panel and
        # the board, which draw over it too.
        obj("senden", (0, 0, 0), layer="ui", comps=[
            {"type": "RectTransform", "size": [420, 220], "anchored": True, "anchor": [0.22, 0.58]},
            {"type": "Image", "color": [0.3, 0.5, 0.8, 1]}, {"type": "BuutonTransform"}], children=[
            label("Text", tx("promo.text"), (400, 100), 22, color=(1, 1, 1, 1), pos=(0, 45, 0)),
            button("sendengo", tx("promo.go"), (160, 60), [bind(mc, "camera", "SendenGo")], pos=(-95, -60, 0), grid=False, font=20),
            button("sendenexit", tx("promo.close"), (160, 60), [bind(mc, "camera", "SendenExit")], pos=(95, -60, 0), grid=False, font=20)]),
        cheer(),
        # Berserk mode's sign, under the day's controls: a red tint and border over the view and
        # a badge below the meters, for as long as the mode lasts.
        berserk_sign(mc),
        # Day controls.
        button("Attack", tx("action.call"), (120, 120), each("kick"), font=26, color=(1, 0.6, 0.5, 0.95)),
        button("LayUpBt", tx("item.pickup"), (110, 110), each("LayUp"), font=24, active=False),
        button("HakyoBt", tx("mode.berserk"), (110, 90), each("HakyoBtPush"), font=20, color=(0.9, 0.4, 0.7, 0.95)),
        button("TalkBt", tx("day.talk"), (120, 80), each("mondaii", [1]), font=22),
        exit_button(),
        # The question blocks the controls beneath its plate, and only those.
        label("situgi", "", (720, 110), 28, color=(0.05, 0.05, 0.05, 1), grid=True, backing=(1, 1, 1, 0.92), blocks=True),
        # Narrow enough that the lowest answer clears the action button (its left edge is at 919
        # on a 1280x720 screen); the longest answer, 18 characters, still fits on one line.
        button("a1", "", (540, 70), each("A1"), font=22),
        button("a2", "", (540, 70), each("A2"), font=22),
        button("a3", "", (540, 70), each("A3"), font=22),
        guide(mc),
        # The day's meters: read-only bars the game fills.
        slider("Slider", 0, 200, 0, [], text=tx("day.sales.start"), size=(180, 26), pivot=LEFT, interactable=False),
        slider("Slider1", 0, 100, 50, [], text=tx("day.trust.start"), size=(180, 26), pivot=LEFT, interactable=False),
        slider("Slider2", 0, 100, 50, [], text=tx("day.stress.start"), size=(180, 26), pivot=LEFT, interactable=False),
        # The version in the lower-left corner: no grid point either, and none needed.
        corner(label("version", game_name_and_version(), (180, 24), 14, color=(0.2, 0.2, 0.2, 0.8), align="lowerLeft",
                     pos=(6, 4, 0), grid=True, pivot=(0, 0))),
        # Beside the version: says when saves wait for another program or are off for the run; empty otherwise.
        save_notice(),
        # The pause of a day, under the settings panel that it opens; no grid point: anchored at the centre.
        obj("Pause", (0, 0, 0), layer="ui", active=False, comps=[
            {"type": "RectTransform", "size": [460, 260], "anchored": True, "anchor": [0.5, 0.5]}, {"type": "Image", "color": [0.12, 0.14, 0.18, 1]},
            {"type": "BuutonTransform"}, {"type": "pause", "manager": mc}], children=[
            label("Title", tx("pause.title"), (400, 60), 40, color=(1, 1, 1, 1), pos=(0, 60, 0)),
            button("resume", tx("pause.resume"), (170, 64), [bind("Canvas/Pause", "pause", "Resume")], pos=(-100, -60, 0), grid=False,
                   font=24, color=(1, 0.85, 0.3, 0.97)),
            button("pausesettings", tx("pause.settings"), (170, 64), [bind(mc, "camera", "Set"), bind(mc, "camera", "pun")],
                   pos=(100, -60, 0), grid=False, font=24, color=(0.95, 0.95, 0.95, 0.97))]),
        # Two columns: the game's settings on the left, the screen's on the right.
        obj("Setting", (640, 360, 0), layer="ui", comps=[
            {"type": "RectTransform", "size": [760, 380]}, {"type": "Image", "color": [0.97, 0.97, 0.95, 1]},
            {"type": "BuutonTransform"}], children=[
            label("Title", tx("settings.title"), (400, 40), 28, pos=(0, 135, 0)),
            slider("bgms", -80, 0, 0, [bind(mc, "camera", "SetBGM")], pos=(-190, 75, 0), text=tx("settings.bgm"), grid=False),
            slider("ses", -80, 0, 0, [bind(mc, "camera", "SetSE")], pos=(-190, 10, 0), text=tx("settings.se"), grid=False),
            slider("walksli", 1, 8, 3, each("WalkSpeed"), pos=(-190, -55, 0), text=tx("settings.walk"), grid=False),
            slider("deathsli", 1, 30, 8, each("DeathTimee"), pos=(-190, -120, 0), text=tx("settings.vanish"), grid=False),
            options_slider(),
            button("pauseblur", tx("settings.blurOn"), (300, 50), [bind("Canvas/Setting/uisize", "options", "TogglePauseOnBlur")],
                   pos=(190, -10, 0), grid=False, font=18),
            button("Language", tx("settings.language"), (150, 34), [bind("Languages", "languages", "Next")],
                   pos=(295, 135, 0), grid=False, font=16),
            button("quit", tx("settings.quit"), (160, 50), [bind("Canvas/Setting/uisize", "options", "AskQuit")], pos=(190, -95, 0),
                   grid=False, font=20, color=(0.95, 0.75, 0.75, 0.97)),
            keys_button(),
            # Shown once the first day's guide was played: the next day shows it again.
            button("guideagain", tx("settings.guideAgain"), (150, 36), [bind("Canvas/Guide", "Guide", "Reset")], pos=(-280, 135, 0),
                   grid=False, font=16, active=False)]),
        # Quitting asks first; it draws over the settings panel.
        obj("QuitAsk", (0, 0, 0), layer="ui", active=False, comps=[
            {"type": "RectTransform", "size": [420, 200], "anchored": True, "anchor": [0.5, 0.5]},
            {"type": "Image", "color": [0.12, 0.14, 0.18, 1]}, {"type": "BuutonTransform"}], children=[
            label("Text", tx("quit.ask"), (400, 60), 26, color=(1, 1, 1, 1), pos=(0, 45, 0)),
            button("quityes", tx("quit.yes"), (160, 60), [bind("Canvas/Setting/uisize", "options", "Quit")], pos=(-95, -45, 0),
                   grid=False, font=20, color=(0.95, 0.75, 0.75, 0.97)),
            button("quitno", tx("quit.no"), (160, 60), [bind("Canvas/Setting/uisize", "options", "CancelQuit")], pos=(95, -45, 0),
                   grid=False, font=20)]),
        keys_panel(),
        obj("Kekka", (640, 360, 0), layer="ui", comps=[
            {"type": "RectTransform", "size": [620, 420]}, {"type": "Image", "color": [1, 1, 0.96, 1]},
            {"type": "Button", "onClick": [bind(mc, "camera", "kekkapush")]}, {"type": "BuutonTransform"}], children=[
            label("Text", tx("info.text"),
                  (580, 380), 24),
            # The day's result only: a heading, the totals as booked beside the three gains (same
            # font and lines, so they line up; the gains take the board's label up to the totals'
            # column), a note when a total stopped at 0, and the way on.
            label("heading", tx("result.heading"), (580, 44), 30, pos=(0, 160, 0), active=False),
            label("totals", "", (180, 380), 24, color=(0.15, 0.35, 0.7, 1), align="middleLeft", pos=(190, 0, 0),
                  active=False, wrap=False),
            label("note", "", (580, 28), 18, color=(0.5, 0.3, 0.1, 1), pos=(0, -85, 0), active=False),
            button("next", tx("result.next"), (200, 56), [bind(mc, "camera", "kekkapush")], pos=(0, -160, 0), grid=False,
                   font=22, color=(1, 0.85, 0.3, 0.97), active=False)]),
        turn_prompt(),
    ]
    # The meters' captions change colour with each answer: a dark plate keeps red and green
    # readable over any part of the office behind them.
    for meter in ctrls:
        if meter["name"] in ("Slider", "Slider1", "Slider2"):
            meter["children"][0]["components"].insert(1, {"type": "Image", "color": [0, 0, 0, 0.55], "raycastTarget": False})
    return obj("Canvas", layer="ui", comps=[{"type": "Canvas"}], children=ctrls)


def manager():
    mc = {"type": "camera"}
    refs = {
        "taichi": "taichi", "honoka": "honoka", "sibu": "sibu",
        "enemy1": "enemy1", "enemy2": "enemy2", "e1": "e1", "e2": "e2", "e3": "e3", "e4": "e4", "e5": "e5",
        "man": "man", "man1": "man1", "man2": "man2", "man3": "man3",
        "axe": "axe", "axe1": "axe1", "axe2": "axe2", "axe3": "axe3",
        "playbt": "Canvas/playbt", "chamgebtup": "Canvas/playerchange Up", "changebtdown": "Canvas/playerchange Down",
        "watchads": "Canvas/watchads", "priv": "Canvas/privacy", "othe": "Canvas/othergames", "ReviewBt": "Canvas/Review",
        "infobt": "Canvas/InfoBt", "senden": "Canvas/senden", "SettingBar": "Canvas/Setting", "situgi": "Canvas/situgi",
        "score": "Canvas/goldtext", "score1": "Canvas/sinraitext", "score2": "Canvas/ninkitext",
        "atbt": "Canvas/Attack", "exitBt": "Canvas/ExitBt", "hackBt": "Canvas/HakyoBt", "kekkaboard": "Canvas/Kekka",
        "Audio": "Main Camera/Click", "AudioMixer": "Main Camera", "bgms": "Canvas/Setting/bgms", "ses": "Canvas/Setting/ses",
        "cheer": "Canvas/Cheer",
        "HumanCount": 0,
    }
    mc.update(refs)
    return obj("Main Camera", (4.76, 7.6, -0.6), rot=(8, 0, 0), tag="MainCamera", comps=[
        {"type": "Camera", "fieldOfView": 50},
        {"type": "AudioMixer", "parameters": ["BGM", "SE"]},
        mc,
        {"type": "NavMeshSettings", "walkableLayers": "floor"},
    ], children=[
        obj("Click", comps=[{"type": "AudioSource", "waveform": "sine", "frequency": 880, "endFrequency": 660,
                             "duration": 0.08, "volume": 0.5, "group": "SE"}]),
    ])


def player_comp(name, outfits, ctrl_names, anim_default, figures):
    """`figures`: the starting sales, trust and stress of the character's look at load (its carousel entry's)."""
    c = {"type": "player", "oidecol": name + "/CallOver", "neck": name + "/neckpoint",
         "wep": name + "/Hand/wep", "wep1": name + "/Hand/wep1", "wep2": name + "/Hand/wep2", "wep3": name + "/Hand/wep3",
         "manim": name, "anim": anim_default, "joystick": "Canvas/Fixed Joystick",
         "situgi": "Canvas/situgi", "an1": "Canvas/a1", "an2": "Canvas/a2", "an3": "Canvas/a3",
         "AtBt": "Canvas/Attack", "TalkBt": "Canvas/TalkBt", "HakBt": "Canvas/HakyoBt", "ItemBt": "Canvas/LayUpBt",
         "sei": "Canvas/Slider", "kib": "Canvas/Slider1", "yum": "Canvas/Slider2",
         "Hand": name + "/Hand", "walksli": "Canvas/Setting/walksli", "deathsli": "Canvas/Setting/deathsli",
         "ene": "enemy1", "ene2": "enemy2", "ca": "Main Camera",
         "PoiSei": figures[0], "PoiKib": figures[1], "PoiYum": figures[2]}
    for field, objname in outfits.items():
        c[field] = name + "/" + objname
    for field, objname in ctrl_names.items():
        c[field] = name + "/" + objname
    return c


def characters():
    taichi = boss("taichi", TAICHI_LOOKS, (4.76, 5.95, 4.2), (0, 180, 0), True)
    honoka = boss("honoka", HONOKA_LOOKS, (4.76, 5.95, 4.2), (0, 180, 0), True)
    sibu = boss("sibu", SIBU_LOOK, (4.76, 5.95, 4.2), (0, 180, 0), True)
    taichi["components"].append(player_comp("taichi", {"Tble": "Tble", "Tcasu1": "Tcasu1", "Tcasu2": "Tcasu2", "Thada": "Thada"},
                                            {v: k for k, v in TAICHI_CTRL.items()}, "taichi/Tble", (0, 50, 50)))
    honoka["components"].append(player_comp("honoka", {"blazer": "blazer", "sch": "sch", "bul": "bul", "leo": "leo",
                                                       "bat": "bat", "swim": "swim", "hada": "hada", "cas": "cas"},
                                            {v: k for k, v in HONOKA_CTRL.items()}, "honoka/blazer", (0, 60, 40)))
    sibu["components"].append(player_comp("sibu", {}, {}, "sibu/suit", (60, 80, 10)))
    return [taichi, honoka, sibu]


def prefabs():
    out = []
    for i, look in enumerate(WALKER_LOOKS):
        name = "man" if i == 0 else "man%d" % i
        out.append(obj(name, layer="staff", comps=staff_body(name, look, False) + [
            {"type": "HumanSc", "ragdoll": "rag_" + name}], children=[figure(look), staff_volume()]))
        out.append(ragdoll("rag_" + name, look))
    for name, x, z, facing, look in EMPLOYEES:
        out.append(ragdoll("rag_" + name, STAFF_LOOKS[look]))
    return out


def main():
    objects = [manager()] + characters() + room() + employees() + props() + title_stage() + [canvas()]
    # The music follows the manager's day; the settings panel's language button turns the languages.
    objects.append({"name": "Sound", "components": [{"type": "music", "manager": "Main Camera"}]})
    objects.append({"name": "Languages", "components": [{"type": "languages"}]})
    # The ad service stands last, so that a bare "situgi" names the main canvas's label.
    # Its own canvas is on the object itself, so that its label is "ADS/situgi".
    objects.append({"name": "ADS", "keep": True, "layer": LAYER_UI, "components": [{"type": "ads", "situgi": "ADS/situgi"},
                                                                              {"type": "Canvas", "sortOrder": 10}],
                    "children": [label("situgi", "", (720, 80), 28, color=(0.9, 0.1, 0.1, 1), pos=(640, 540, 0),
                                       active=False, grid=True, backing=(1, 1, 1, 0.75))]})
    scene = {"layers": {str(k): v for k, v in LAYERS.items()}, "ignore": IGNORE, "objects": objects, "prefabs": prefabs()}
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "assets", "scenes", "office.json")
    with open(out, "w", encoding="utf-8") as f:
        f.write(compact(scene))


def compact(scene):
    """The scene without spaces, each object and prefab on a line of its own: the game reads
    the file at every start, and blanks were most of its bytes and a seventh of the start-up."""
    def dumps(value):
        return json.dumps(value, ensure_ascii=False, separators=(",", ":"))

    def rows(values):
        return "[\n" + ",\n".join(dumps(v) for v in values) + "\n]"

    fields = [f"{dumps(key)}:{rows(value) if key in ('objects', 'prefabs') else dumps(value)}"
              for key, value in scene.items()]
    return "{" + ",\n".join(fields) + "}\n"


if __name__ == "__main__":
    main()
