#!/usr/bin/env python3
# Wires the player ball's looks and the game's effects into Play.json (in
# place; running it again changes nothing) and writes their assets to
# content/assets/ball/ball.json.   python3 content/scenes/wire_ball.py
#
# Owns: the children of the `Ball` object and its trail; the effect
# references of its PlayerBall (the tuning values are left as they are);
# the top-level "PlusOne" label template and "Wind" effect; the "Confetti"
# under the main camera (so a win's confetti is thrown in front of the
# camera, level after level); and, on the GameplayManager, the fields plusOneTemplate, confetti
# and globalWind.
import json, math, os, struct, sys, zlib

sys.dont_write_bytecode = True  # no cache folder among the content files
from wiring_files import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = os.path.join(HERE, "Play.json")
ASSETS = os.path.join(HERE, "..", "assets", "ball", "ball.json")
TEXTURE = os.path.join(HERE, "..", "textures", "confetti.png")


def png(width, height, rgba):
    """A PNG file's bytes for 8-bit RGBA rows (no filtering)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def confetti_texture():
    """A white paper square with a clear one-pixel rim, so the filtered
    edge stays crisp at any size; slightly shaded to read as paper."""
    n = 16
    px = []
    for y in range(n):
        for x in range(n):
            inside = 0 < x < n - 1 and 0 < y < n - 1
            shade = 255 - (x + y) * 2
            px += [shade, shade, shade, 255 if inside else 0]
    return png(n, n, px)


def comp(cls, fields=None, enabled=None):
    c = {"class": cls, "fields": fields or {}}
    if enabled is not None: c["enabled"] = enabled
    return c


def r6(x): return round(x, 5) + 0.0


# --- meshes ------------------------------------------------------------------------

def icosphere(subdivisions):
    """Unit-radius icosphere as a list of triangles (each three 3-vectors)."""
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
         (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6),
         (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10),
         (8, 6, 7), (9, 8, 1)]
    def norm(p):
        l = math.sqrt(sum(c * c for c in p))
        return tuple(c / l for c in p)
    tris = [tuple(norm(v[i]) for i in tri) for tri in f]
    for _ in range(subdivisions):
        out = []
        for a, b, c in tris:
            ab, bc, ca = (norm(tuple((x + y) / 2 for x, y in zip(p, q))) for p, q in ((a, b), (b, c), (c, a)))
            out += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        tris = out
    return tris


def flat_mesh(mid, tris, radius=0.5):
    """A flat-shaded mesh asset: every face has its own three vertices.
    The triangles are wound for the engine's front faces (clockwise seen
    from outside) and face outwards."""
    verts, normals, idx = [], [], []
    for a, b, c in tris:
        a, b, c = ([r6(x * radius) for x in p] for p in (a, b, c))
        e1 = [b[i] - a[i] for i in range(3)]
        e2 = [c[i] - a[i] for i in range(3)]
        n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        centre = [(a[i] + b[i] + c[i]) / 3 for i in range(3)]
        if sum(n[i] * centre[i] for i in range(3)) < 0:  # make the normal point outwards
            b, c = c, b
            n = [-x for x in n]
        l = math.sqrt(sum(x * x for x in n)) or 1
        n = [r6(x / l) for x in n]
        base = len(verts)
        # Clockwise as seen from outside (along -n): a, c, b.
        verts += [a, c, b]
        normals += [n, n, n]
        idx += [base, base + 1, base + 2]
    return {"id": mid, "class": "Mesh", "fields": {"vertices": verts, "normals": normals, "triangles": idx}}


def centroid(tri): return [sum(p[i] for p in tri) / 3 for i in range(3)]


SPHERE = icosphere(2)
# The stripe is a band round the ball's x-y great circle: the ball turns
# about x as it rolls, so the band tumbles and the rolling shows.
STRIPE = [t for t in SPHERE if abs(centroid(t)[2]) < 0.17]
BODY = [t for t in SPHERE if abs(centroid(t)[2]) >= 0.17]
# A shard: a squat irregular wedge, about a fifth of the ball across.
SHARD = [((0, 0.5, 0), (0.45, -0.3, 0.3), (-0.45, -0.3, 0.3)), ((0, 0.5, 0), (-0.45, -0.3, 0.3), (0, -0.25, -0.5)),
         ((0, 0.5, 0), (0, -0.25, -0.5), (0.45, -0.3, 0.3)), ((0.45, -0.3, 0.3), (0, -0.25, -0.5), (-0.45, -0.3, 0.3))]


# --- assets ------------------------------------------------------------------------

def material(mid, shader, color, extra=None):
    f = {"shader": shader, "colors": [{"name": "_Color", "value": color}]}
    f.update(extra or {})
    return {"id": mid, "class": "Material", "fields": f}


def clip(cid, length, curves):
    return {"id": cid, "class": "AnimationClip", "fields": {"length": length, "loop": False, "curves": [
        {"path": p, "property": prop, "curve": c} for p, prop, c in curves]}}


def assets():
    pop = [[0, 0.3], [0.12, 1.25], [0.25, 1], [1.3, 1], [1.8, 0]]
    rise = [[0, 0], [1.8, 2.2]]
    return {"assets": [
        flat_mesh("ball.lowPolyMesh", BODY),
        flat_mesh("ball.stripeMesh", STRIPE),
        flat_mesh("ball.shardMesh", SHARD, 1.0),
        material("ball.body", "lit", "#2F7FF0"),
        material("ball.stripe", "lit", "#FFFFFF"),
        # A soft dark dot (the particle shader's default texture) on the road.
        material("ball.shadow", "particle", "#14203C80"),
        material("ball.perfect", "lit", "#FFC21A"),
        material("ball.trail", "trail", "#FFFFFF", {"blend": "Alpha"}),
        material("ball.spark", "particle", "#FFFFFF", {"blend": "Alpha"}),
        material("ball.puff", "particle", "#FFFFFF", {"blend": "Alpha"}),
        {"id": "fx.confettiTex", "class": "Texture", "fields": {"path": "textures/confetti.png", "filter": "Linear",
                                                                 "wrap": "Clamp"}},
        material("fx.confetti", "particle", "#FFFFFF",
                 {"blend": "Alpha", "textures": [{"name": "_MainTex", "value": {"asset": "fx.confettiTex"}}]}),
        material("fx.wind", "particle", "#FFFFFF", {"blend": "Alpha"}),
        # The size number rises and pops; the plus-value label rises and
        # fades out by shrinking before it is destroyed.
        clip("ball.numberUpRise", 1.8, [("Text", "localPosition.y", rise)] +
             [("Text", "localScale." + a, pop) for a in "xyz"]),
        clip("fx.plusOneRise", 1.0, [("Text", "localPosition.y", [[0, 0], [1.0, 1.2]])] +
             [("Text", "localScale." + a, [[0, 0.4], [0.08, 1.15], [0.16, 1], [0.7, 1], [1.0, 0]]) for a in "xyz"]),
        {"id": "shakePick", "class": "ShakeTransformEventData",
         "fields": {"amplitude": 0.08, "frequency": 12, "duration": 0.2}},
    ]}


# --- effects -----------------------------------------------------------------------

def gradient(colors, alphas):
    return {"colors": [{"time": t, "color": c} for t, c in colors], "alphas": [{"time": t, "alpha": a} for t, a in alphas]}


def particles(mat, **f):
    base = {"material": {"asset": mat}, "looping": False, "playOnAwake": True, "rateOverTime": 0,
            "simulationSpace": "World"}
    base.update(f)
    return comp("ParticleSystem", base)


def effect(name, oid, ps, position=(0, 0, 0), rotation=None):
    o = {"name": name, "id": oid, "active": False, "position": list(position), "components": [ps]}
    if rotation: o["rotation"] = list(rotation)
    return o


FADE = [(0, 1), (0.6, 0.8), (1, 0)]


def ball_children():
    pieces = []
    # Shards laid on the ball's surface, each turned its own way, in the
    # ball's two colours. Their colliders overlap their neighbours', so
    # once shown the solver pushes them apart: the ball bursts even where
    # every piece is thrown with the same velocity.
    for i, d in enumerate(icosphere(0)[::2]):
        c = centroid(d)
        l = math.sqrt(sum(x * x for x in c))
        pos = [r6(x / l * 0.3) for x in c]
        pieces.append({"name": "Piece%02d" % i, "layer": "TransparentFX", "position": pos,
                       "rotation": [(i * 47) % 360, (i * 83) % 360, (i * 29) % 360], "scale": 0.32, "components": [
                           comp("Rigidbody", {"mass": 0.05, "drag": 0.2, "angularDrag": 0.5}),
                           comp("BoxCollider", {"size": [1.6, 1.6, 1.6]}),
                           comp("MeshRenderer", {"mesh": {"asset": "ball.shardMesh"},
                                                 "material": {"asset": "ball.stripe" if i % 3 == 1 else "ball.body"}})]})
    hit = lambda count, speed, size, colors, life: particles(
        "ball.spark", shape="Sphere", shapeRadius=0.4, startSpeed=speed, startSize=size, startLifetime=life,
        gravityModifier=0.6, bursts=[{"time": 0, "count": count}], maxParticles=count,
        colorOverLifetime=gradient(colors, FADE), sizeOverLifetime=[[0, 1], [1, 0.3]])
    return [
        {"name": "Visual", "id": "ballVisual", "children": [
            {"name": "BallLowPoly", "components": [
                comp("MeshRenderer", {"mesh": {"asset": "ball.lowPolyMesh"}, "material": {"asset": "ball.body"}})]},
            {"name": "Stripe", "components": [
                comp("MeshRenderer", {"mesh": {"asset": "ball.stripeMesh"}, "material": {"asset": "ball.stripe"}})]}]},
        # The trail runs low behind the ball, a pale streak over the road.
        {"name": "Trail", "id": "ballTrail", "position": [0, -0.38, 0], "components": [
            comp("TrailRenderer", {"time": 0.35, "startWidth": 0.75, "endWidth": 0.05, "minVertexDistance": 0.15,
                                   "material": {"asset": "ball.trail"},
                                   "colorGradient": gradient([(0, "#FFFFFF"), (1, "#BFE3FF")],
                                                             [(0, 0.55), (1, 0)])})]},
        {"name": "Shattered", "id": "ballDestroyed", "active": False, "children": pieces},
        # Gold sparks stream off a perfect ball.
        effect("PerfectEffect", "perfectEffect", particles(
            "ball.spark", looping=True, shape="Sphere", shapeRadius=0.55, startSpeed=0.8, startSize=0.3,
            startLifetime=0.55, rateOverTime=70, maxParticles=100,
            colorOverLifetime=gradient([(0, "#FFE58A"), (1, "#FF9A1A")], FADE), sizeOverLifetime=[[0, 1], [1, 0.2]])),
        effect("HitEffect", "hitEffect", hit(70, 9, 0.42, [(0, "#FFF4A8"), (0.35, "#FFB020"), (1, "#FF5A14")], 0.7)),
        effect("PerfectHitEffect", "perfectHitEffect", hit(130, 13, 0.6, [(0, "#FFE14F"), (0.4, "#FFA21A"), (1, "#FF3C00")], 0.9)),
        # The growth puff is cloned under the ball: local, so it rides along.
        effect("SizeIncreaseEffect", "sizeIncreaseEffect", particles(
            "ball.puff", shape="Sphere", shapeRadius=0.55, startSpeed=2.8, startSize=0.55, startLifetime=0.5,
            simulationSpace="Local", bursts=[{"time": 0, "count": 34}], maxParticles=34,
            colorOverLifetime=gradient([(0, "#FFFFFF"), (1, "#7CFF4F")], [(0, 1), (0.5, 0.8), (1, 0)]),
            sizeOverLifetime=[[0, 0.5], [1, 1.3]])),
        # The ball's size step above it; the number that rises on each step
        # is cloned from its child (and then rides with the camera rig).
        {"name": "SizeNumber", "id": "sizeNumber", "position": [0, 1.05, 0], "components": [
            # Dark: it shows over the pale road and sky of every scheme.
            comp("TextMesh", {"text": "1", "fontSize": 10, "characterSize": 0.55, "color": "#1B2A4E"}),
            comp("UIDynamicLabel", {"data": {"asset": "size"}, "prefix": {"constantValue": ""},
                                    "postfix": {"constantValue": ""}})],
         "children": [
             # The ball's blob shadow on the road, here so that it goes with
             # the number when the ball breaks.
             {"name": "Shadow", "position": [0, -1.54, 0], "rotation": [90, 0, 0], "scale": 1.25, "components": [
                 comp("MeshRenderer", {"primitive": "Quad", "material": {"asset": "ball.shadow"}})]},{"name": "NumberUp", "id": "numberUp", "active": False, "position": [0.55, 0.1, 0], "components": [
             comp("Animator", {"defaultState": "Rise", "states": [{"name": "Rise", "clip": {"asset": "ball.numberUpRise"}}]})],
             "children": [{"name": "Text", "components": [
                 comp("TextMesh", {"text": "+1", "fontSize": 10, "characterSize": 0.85, "color": "#7CFF4F"})]}]}]},
    ]


def aim(d):
    """The rotation (a quaternion [x, y, z, w]) that turns +Z to `d`."""
    l = math.sqrt(sum(c * c for c in d))
    d = [c / l for c in d]
    axis = [-d[1], d[0], 0.0]  # +Z x d
    s = math.sqrt(axis[0] ** 2 + axis[1] ** 2)
    angle = math.acos(max(-1.0, min(1.0, d[2])))
    if s < 1e-9: return [0, 0, 0, 1]
    k = math.sin(angle / 2) / s
    return [r6(axis[0] * k), r6(axis[1] * k), 0, r6(math.cos(angle / 2))]


def confetti():
    colors = ["#FF4F6D", "#FFD23F", "#3AA8F2", "#62E06B", "#B05AE8", "#FF8A3D"]
    # Two cannons at the bottom corners shoot spinning paper up and inwards.
    parts = []
    for i, side in enumerate((-1, 1)):
        parts.append({"name": "Cannon%d" % i, "position": [side * 3.0, 0, 0], "rotation": aim([-side * 0.42, 1, 0.1]),
                      "components": [
            particles("fx.confetti", shape="Cone", shapeAngle=20, shapeRadius=0.3, startSpeed=10.5, startSize=0.22,
                      startLifetime=3.2, gravityModifier=0.42, startColors=colors, startRotation=180,
                      rotationSpeed=420, bursts=[{"time": 0, "count": 70}, {"time": 0.25, "count": 40}], duration=1,
                      maxParticles=110, colorOverLifetime=gradient([(0, "#FFFFFF")], [(0, 1), (0.85, 1), (1, 0)]))]})
    return {"name": "Confetti", "id": "confetti", "active": False, "position": [0, -4.8, 9], "children": parts}


def wind():
    # Streaks blowing down the whole road towards the camera, from past the
    # piñata; the game flow moves the emitter on with the levels and speeds
    # its clock up with the level's progress.
    return {"name": "Wind", "id": "globalWind", "position": [0, 4, 100], "rotation": [0, 180, 0], "components": [
        particles("fx.wind", looping=True, playOnAwake=False, prewarm=True, shape="Cone", shapeRadius=5.5,
                  shapeAngle=1.5, startSpeed=22, startSize=0.13, startLifetime=11, rateOverTime=60,
                  maxParticles=700, duration=11,
                  colorOverLifetime=gradient([(0, "#FFFFFF")], [(0, 0), (0.05, 0.75), (0.95, 0.75), (1, 0)]))]}


def plus_one():
    return {"name": "PlusOne", "id": "plusOneTemplate", "active": False, "components": [
        comp("Animator", {"defaultState": "Rise", "states": [{"name": "Rise", "clip": {"asset": "fx.plusOneRise"}}]})],
        "children": [{"name": "Text", "components": [
            comp("TextMesh", {"text": "+1", "fontSize": 10, "characterSize": 0.7, "color": "#FFE14F"})]}]}


def put_child(parent, node):
    kids = parent.setdefault("children", [])
    for i, k in enumerate(kids):
        if k.get("name") == node["name"]:
            kids[i] = node
            return
    kids.append(node)


def main():
    try:
        with open(SCENE) as f: scene = json.load(f)
    except OSError as e:
        sys.exit("wire_ball.py: cannot read scenes/Play.json: %s (nothing was written)" % e.strerror)
    except ValueError as e:
        sys.exit("wire_ball.py: scenes/Play.json: not JSON: %s (nothing was written)" % e)
    objs = scene["objects"]
    by = {o["name"]: o for o in objs}

    ball = by["Ball"]
    ball["children"] = ball_children()
    ball["components"] = [c for c in ball["components"] if c["class"] != "TrailRenderer"]
    for c in ball["components"]:
        if c["class"] == "PlayerBall":
            c["fields"].update({
                "ballVisual": {"object": "ballVisual"}, "ballDestroyed": {"object": "ballDestroyed"},
                "perfectEffect": {"object": "perfectEffect"}, "numberUp": {"object": "numberUp"},
                "hitEffect": {"object": "hitEffect"}, "perfectHitEffect": {"object": "perfectHitEffect"},
                "sizeIncreaseEffect": {"object": "sizeIncreaseEffect"},
                "trail": {"object": "ballTrail", "class": "TrailRenderer"},
                "perfectMaterial": {"asset": "ball.perfect"}, "shakePick": {"asset": "shakePick"}})

    # Kept beside the other top-level objects, before the canvas.
    objs[:] = [o for o in objs if o["name"] not in ("PlusOne", "Wind")]
    at = next((i for i, o in enumerate(objs) if o["name"] == "Canvas"), len(objs))
    objs[at:at] = [plus_one(), wind()]

    def find_camera(o):
        for k in o.get("children", []):
            if k.get("tag") == "MainCamera":
                return k
            found = find_camera(k)
            if found:
                return found
        return None
    # The camera may sit below the rig's shake child.
    camera = find_camera(by["Rig"])
    put_child(camera, confetti())

    gm = next(c for c in by["Flow"]["components"] if c["class"] == "GameplayManager")
    gm["fields"].update({"plusOneTemplate": {"object": "plusOneTemplate"}, "confetti": {"object": "confetti"},
                         "globalWind": {"object": "globalWind", "class": "ParticleSystem"}})

    notes = scene.get("writtenBy") if isinstance(scene.get("writtenBy"), dict) else {}
    notes["content/scenes/wire_ball.py"] = ("the Ball's children and trail, its PlayerBall effect references, PlusOne, "
                                            "Wind, the camera's Confetti, GameplayManager plusOneTemplate, confetti "
                                            "and globalWind")
    scene = {"writtenBy": notes, **{k: v for k, v in scene.items() if k != "writtenBy"}}
    write_if_changed(SCENE, json.dumps(scene, indent=1))
    os.makedirs(os.path.dirname(ASSETS), exist_ok=True)
    write_if_changed(ASSETS, json.dumps({"writtenBy": "content/scenes/wire_ball.py: run it again rather than edit this file",
                                         **assets()}, separators=(",", ":")) + "\n")
    write_if_changed(TEXTURE, confetti_texture())


if __name__ == "__main__":
    try:
        main()
    except (KeyError, IndexError, TypeError, AttributeError, StopIteration) as e:
        sys.exit("wire_ball.py: scenes/Play.json does not have the shape the script wires (%s: %s); nothing was "
                 "written" % (type(e).__name__, e))
