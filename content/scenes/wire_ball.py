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
import json, math, os

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = os.path.join(HERE, "Play.json")
ASSETS = os.path.join(HERE, "..", "assets", "ball", "ball.json")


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


SPHERE = icosphere(1)
# The stripe is a band round the ball's x-y great circle: the ball turns
# about x as it rolls, so the band tumbles and the rolling shows.
STRIPE = [t for t in SPHERE if abs(centroid(t)[2]) < 0.22]
BODY = [t for t in SPHERE if abs(centroid(t)[2]) >= 0.22]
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
        material("ball.body", "lit", "#F4F4F8"),
        material("ball.stripe", "lit", "#2E9BF0"),
        material("ball.perfect", "lit", "#FFC21A"),
        material("ball.trail", "trail", "#FFFFFF", {"blend": "Alpha"}),
        material("ball.spark", "particle", "#FFFFFF", {"blend": "Additive"}),
        material("ball.puff", "particle", "#FFFFFF", {"blend": "Alpha"}),
        material("fx.confetti", "particle", "#FFFFFF", {"blend": "Alpha"}),
        material("fx.wind", "particle", "#FFFFFF", {"blend": "Alpha"}),
        # The size number rises and pops; the plus-value label rises and
        # fades out by shrinking before it is destroyed.
        clip("ball.numberUpRise", 1.8, [("Text", "localPosition.y", rise)] +
             [("Text", "localScale." + a, pop) for a in "xyz"]),
        clip("fx.plusOneRise", 1.6, [("Text", "localPosition.y", [[0, 0], [1.6, 1.6]])] +
             [("Text", "localScale." + a, [[0, 0.4], [0.1, 1.2], [0.2, 1], [1.1, 1], [1.6, 0]]) for a in "xyz"]),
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
    # Shards laid on the ball's surface, each turned its own way.
    for i, d in enumerate(icosphere(0)[::2]):
        c = centroid(d)
        l = math.sqrt(sum(x * x for x in c))
        pos = [r6(x / l * 0.28) for x in c]
        pieces.append({"name": "Piece%02d" % i, "layer": "TransparentFX", "position": pos,
                       "rotation": [(i * 47) % 360, (i * 83) % 360, (i * 29) % 360], "scale": 0.32, "components": [
                           comp("Rigidbody", {"mass": 0.05, "drag": 0.2, "angularDrag": 0.5}),
                           comp("BoxCollider", {"size": [0.6, 0.6, 0.6]}),
                           comp("MeshRenderer", {"mesh": {"asset": "ball.shardMesh"}, "material": {"asset": "ball.body"}})]})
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
            "ball.spark", looping=True, shape="Sphere", shapeRadius=0.55, startSpeed=0.6, startSize=0.22,
            startLifetime=0.6, rateOverTime=45, maxParticles=80,
            colorOverLifetime=gradient([(0, "#FFE58A"), (1, "#FF9A1A")], FADE), sizeOverLifetime=[[0, 1], [1, 0.2]])),
        effect("HitEffect", "hitEffect", hit(48, 7, 0.45, [(0, "#FFFFFF"), (1, "#FFD27A")], 0.8)),
        effect("PerfectHitEffect", "perfectHitEffect", hit(110, 11, 0.6, [(0, "#FFF3B0"), (1, "#FF8A00")], 1.0)),
        # The growth puff is cloned under the ball: local, so it rides along.
        effect("SizeIncreaseEffect", "sizeIncreaseEffect", particles(
            "ball.puff", shape="Sphere", shapeRadius=0.5, startSpeed=2.4, startSize=0.5, startLifetime=0.45,
            simulationSpace="Local", bursts=[{"time": 0, "count": 26}], maxParticles=26,
            colorOverLifetime=gradient([(0, "#FFFFFF"), (1, "#9BF07A")], [(0, 0.9), (1, 0)]),
            sizeOverLifetime=[[0, 0.6], [1, 1.4]])),
        # The ball's size step above it; the number that rises on each step
        # is cloned from its child (and then rides with the camera rig).
        {"name": "SizeNumber", "id": "sizeNumber", "position": [0, 1.05, 0], "components": [
            comp("TextMesh", {"text": "1", "fontSize": 10, "characterSize": 0.55, "color": "#FFFFFF"}),
            comp("UIDynamicLabel", {"data": {"asset": "size"}, "prefix": {"constantValue": ""},
                                    "postfix": {"constantValue": ""}})],
         "children": [{"name": "NumberUp", "id": "numberUp", "active": False, "position": [0.55, 0.1, 0], "components": [
             comp("Animator", {"defaultState": "Rise", "states": [{"name": "Rise", "clip": {"asset": "ball.numberUpRise"}}]})],
             "children": [{"name": "Text", "components": [
                 comp("TextMesh", {"text": "+1", "fontSize": 10, "characterSize": 0.85, "color": "#7CFF4F"})]}]}]},
    ]


def confetti():
    colors = ["#FF4F6D", "#FFD23F", "#3AA8F2", "#62E06B", "#B05AE8"]
    # Five emitters of one colour each: a particle has one start colour.
    parts = []
    for i, c in enumerate(colors):
        x = (i - 2) * 1.6
        parts.append({"name": "Burst%d" % i, "position": [x, 0, (i % 2) * 0.8], "rotation": [-90, 0, 0], "components": [
            particles("fx.confetti", shape="Cone", shapeAngle=28, shapeRadius=0.4, startSpeed=11, startSize=0.32,
                      startLifetime=2.6, gravityModifier=0.55, startColor=c,
                      bursts=[{"time": 0, "count": 45}, {"time": 0.35, "count": 25}], duration=1,
                      maxParticles=90, colorOverLifetime=gradient([(0, "#FFFFFF")], [(0, 1), (0.8, 1), (1, 0)]))]})
    return {"name": "Confetti", "id": "confetti", "active": False, "position": [0, -4.5, 9], "children": parts}


def wind():
    # Streaks blowing down the whole road towards the camera, from past the
    # piñata; the game flow moves the emitter on with the levels and speeds
    # its clock up with the level's progress.
    return {"name": "Wind", "id": "globalWind", "position": [0, 4, 100], "rotation": [0, 180, 0], "components": [
        particles("fx.wind", looping=True, playOnAwake=False, prewarm=True, shape="Cone", shapeRadius=5.5,
                  shapeAngle=1.5, startSpeed=22, startSize=0.1, startLifetime=10, rateOverTime=45,
                  maxParticles=500, duration=10,
                  colorOverLifetime=gradient([(0, "#FFFFFF")], [(0, 0), (0.05, 0.6), (0.95, 0.6), (1, 0)]))]}


def plus_one():
    return {"name": "PlusOne", "id": "plusOneTemplate", "active": False, "components": [
        comp("Animator", {"defaultState": "Rise", "states": [{"name": "Rise", "clip": {"asset": "fx.plusOneRise"}}]})],
        "children": [{"name": "Text", "components": [
            comp("TextMesh", {"text": "+1", "fontSize": 10, "characterSize": 1.0, "color": "#FFE14F"})]}]}


def put_child(parent, node):
    kids = parent.setdefault("children", [])
    for i, k in enumerate(kids):
        if k.get("name") == node["name"]:
            kids[i] = node
            return
    kids.append(node)


def main():
    with open(SCENE) as f: scene = json.load(f)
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

    camera = next(k for k in by["Rig"]["children"] if k.get("tag") == "MainCamera")
    put_child(camera, confetti())

    gm = next(c for c in by["Flow"]["components"] if c["class"] == "GameplayManager")
    gm["fields"].update({"plusOneTemplate": {"object": "plusOneTemplate"}, "confetti": {"object": "confetti"},
                         "globalWind": {"object": "globalWind", "class": "ParticleSystem"}})

    with open(SCENE, "w") as f:
        json.dump(scene, f, indent=1)
    os.makedirs(os.path.dirname(ASSETS), exist_ok=True)
    with open(ASSETS, "w") as f:
        json.dump(assets(), f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
